#pragma once
// The choice before play when the player has an autosaved game: a new game
// (after a yes to the question), continue the autosave, pick a saved game
// from the load screen (which loads at once), or return. The answer goes
// to the session's callback after the screen has popped itself; a game
// chosen in the load screen reports nothing (the stack goes back to the
// main menu, which loads it).

#include <functional>
#include <memory>

#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class StringButton;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;
class GameSession;
class LoadGameScreen;
class MessageScreen;
struct SessionScreens;

class NewOrContinueGameScreen : public tandel::BasicScreen {
 public:
  enum Result : int { new_game = 0, continue_game = 1, return_to_menu = 2 };
  using ResultCallback = std::function<void(int)>;

  NewOrContinueGameScreen(GameSession& session, ResultCallback on_result);
  ~NewOrContinueGameScreen() override;

  void on_new_game();
  void on_new_game_answer(int answer);
  void on_continue();
  void on_load();
  void on_return();

  void on_enter_top() override;
  void on_escape() override { on_return(); }
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  tandel::StringButton& new_game_button() const { return *new_game_; }
  tandel::StringButton& continue_button() const { return *continue_; }
  tandel::StringButton& load_button() const { return *load_; }
  tandel::StringButton& return_button() const { return *return_; }
  tandel::TextSpotProp& text() const { return *text_; }
  MessageScreen* new_game_question() const { return question_.get(); }
  LoadGameScreen* load_screen() const { return load_screen_.get(); }

 private:
  // Pops, then reports: whatever the session pushes comes after the pop.
  void finish_(int result);

  GameSession& session_;
  App& app_;
  ResultCallback on_result_;
  std::unique_ptr<tandel::StringButton> new_game_;
  std::unique_ptr<tandel::StringButton> continue_;
  std::unique_ptr<tandel::StringButton> load_;
  std::unique_ptr<tandel::StringButton> return_;
  std::unique_ptr<tandel::TextSpotProp> text_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  std::shared_ptr<MessageScreen> question_;
  bool new_game_confirmed_ = false;
  std::shared_ptr<LoadGameScreen> load_screen_;
};

// The session's new-or-continue hook: makes this screen for the session.
std::shared_ptr<tandel::BasicScreen> make_new_or_continue_game_screen(
    GameSession& session, std::function<void(int)> on_result);
// Puts that hook into the session's hooks, with the application's screen
// system as where the session pushes when no one said so yet.
void install_new_or_continue_game_screen(SessionScreens& screens);

}  // namespace orvan::velmora
