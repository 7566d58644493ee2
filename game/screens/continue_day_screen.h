#pragma once
// Closes a farm day, whose visit has ended already: one button (and Escape
// or Enter) pops this screen together with the game screen below it.

#include <cstdint>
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

class ContinueDayScreen : public tandel::BasicScreen {
 public:
  explicit ContinueDayScreen(GameSession& session);
  ~ContinueDayScreen() override;

  void update() override;
  void on_escape() override { request_close(); }
  void on_enter() override { request_close(); }
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  void request_close() { close_requested_ = true; }

  bool close_requested() const { return close_requested_; }
  tandel::StringButton& close_button() const { return *close_button_; }

 private:
  std::unique_ptr<tandel::StringButton> close_button_;
  std::unique_ptr<tandel::TextSpotProp> text_;
  bool close_requested_ = false;
  bool closed_ = false;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  App* app_;
  // A shut-down while the screen shows leaves the farm too.
  int32_t shutdown_listener_id_ = -1;
};

}  // namespace orvan::velmora
