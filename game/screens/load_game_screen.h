#pragma once
// The saved games of the current player in the adventure (the autosave and
// every used save slot), one button each. A choice is not loaded here: the
// screen leaves the load number with the session and sends the stack back to
// the main menu, which loads once it is on top. Opened from the game menu a
// choice is confirmed first; opened before play it loads at once.

#include <memory>
#include <string>
#include <vector>

#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class StringButton;
class TandelPropertyHolder;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class FaderPushScreenEffect;
class GameSession;
class MessageScreen;

// The text of save slot record `record` (from 0): for a used record the
// formatted "root/save_slot/@text" (long) or "root/save_slot/@sb" (short)
// with the difficulty, the game day and the local time of the save file;
// otherwise "root/save_slot/@empty_text".
std::wstring save_slot_text(GameSession& session, int record, bool long_form);
// The slot screens' background: the "common" picture `image` (none when
// empty or missing), the screen taking its size.
void show_slot_background(tandel::BasicScreen& screen, const std::string& image);
// Shows the "background" of `holder` and again whenever it changes.
void follow_slot_background(tandel::BasicScreen& screen, tandel::TandelPropertyHolder& holder);

class LoadGameScreen : public tandel::BasicScreen {
 public:
  explicit LoadGameScreen(GameSession& session);
  ~LoadGameScreen() override;

  // From now on a choice loads at once.
  void skip_confirmation() { load_without_confirmation_ = true; }

  void on_enter_top() override;
  void update() override;
  void on_escape() override;
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  // 0 the autosave, n >= 1 save slot n.
  void request_load(int load_number) { requested_load_ = load_number; }

  tandel::StringButton& back() const { return *back_; }
  tandel::TextSpotProp& title() const { return *title_; }
  tandel::TextSpotProp& no_slots_text() const { return *no_slots_text_; }
  bool no_slots_shown() const { return no_slots_shown_; }
  const std::vector<std::shared_ptr<tandel::StringButton>>& slot_buttons() const {
    return slot_buttons_;
  }
  const std::vector<std::shared_ptr<tandel::TextSpotProp>>& slot_texts() const {
    return slot_texts_;
  }
  // The load number each slot button requests, in button order.
  const std::vector<int>& slot_loads() const { return slot_loads_; }
  MessageScreen* confirmation() const { return confirmation_.get(); }

 private:
  void build_slot_buttons_();
  void add_slot_(const std::string& name, const std::wstring& label, const std::wstring& text,
                 int load_number);
  void load_(int load_number);

  GameSession& session_;
  int requested_load_ = -1;
  int load_awaiting_confirmation_ = -1;
  bool load_without_confirmation_ = false;
  bool no_slots_shown_ = false;
  std::unique_ptr<tandel::TextSpotProp> no_slots_text_;
  std::unique_ptr<tandel::TextSpotProp> title_;
  std::unique_ptr<tandel::StringButton> back_;
  std::vector<std::shared_ptr<tandel::StringButton>> slot_buttons_;
  std::vector<std::shared_ptr<tandel::TextSpotProp>> slot_texts_;
  std::vector<int> slot_loads_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
  std::shared_ptr<MessageScreen> confirmation_;
};

}  // namespace orvan::velmora
