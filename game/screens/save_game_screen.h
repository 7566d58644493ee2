#pragma once
// Every save slot of the current player in the adventure, used or empty;
// the running game is saved into the chosen one. An empty slot is written
// at once, a used one after a yes to the overwrite question. The screen
// closes after every save attempt; `was_saved` tells the opener how it went.
// A failed save leaves the slot's old file as it was and shows the error.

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

class SaveGameScreen : public tandel::BasicScreen {
 public:
  explicit SaveGameScreen(GameSession& session);
  ~SaveGameScreen() override;

  // True when the last save attempt wrote the game and the slot list.
  bool was_saved() const { return saved_; }

  void on_enter_top() override;
  void update() override;
  void on_escape() override;
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  // Slot index from 0, as a slot button asks.
  void request_slot(int index) { requested_slot_ = index; }

  tandel::StringButton& back() const { return *back_; }
  tandel::TextSpotProp& title() const { return *title_; }
  const std::vector<std::shared_ptr<tandel::StringButton>>& slot_buttons() const {
    return slot_buttons_;
  }
  const std::vector<std::shared_ptr<tandel::TextSpotProp>>& slot_texts() const {
    return slot_texts_;
  }
  MessageScreen* confirmation() const { return confirmation_.get(); }
  MessageScreen* error_message() const { return error_.get(); }

 private:
  void build_slot_buttons_();
  // Saves and closes; after a failure the error is shown first.
  void save_(int index);

  GameSession& session_;
  int requested_slot_ = -1;
  int slot_awaiting_confirmation_ = -1;
  bool saved_ = false;
  std::unique_ptr<tandel::StringButton> back_;
  std::unique_ptr<tandel::TextSpotProp> title_;
  std::vector<std::shared_ptr<tandel::StringButton>> slot_buttons_;
  std::vector<std::shared_ptr<tandel::TextSpotProp>> slot_texts_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
  std::shared_ptr<MessageScreen> confirmation_;
  // The failed-save message; the screen closes once it is answered.
  std::shared_ptr<MessageScreen> error_;
};

}  // namespace orvan::velmora
