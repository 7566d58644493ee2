#pragma once
// The player's quest log: one block per quest taken, in a window that two
// buttons scroll by 25 pixels. Opening it stops the quest button's blinking.

#include <memory>

#include "game/screens/fader_push_screen_effect.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace orvan::tandel {
class TandelPropertyHolder;
class ImagePushButton;
class PropertyControlHolder;
class StringButton;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class Game;
class QuestScreenControl;

class QuestScreen : public tandel::BasicScreen {
 public:
  static constexpr int scroll_step = 25;

  // Takes key presses and select releases so that nothing below sees them.
  class InputHandler : public tandel::Control {
   public:
    InputHandler(tandel::Control& parent, App&) : tandel::Control(parent, "") {}
    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event&) override { return false; }
  };

  QuestScreen(App& app, Game& game);
  ~QuestScreen() override;

  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override { return &fade_; }
  // Escape and Enter close the log as its OK button does.
  void on_escape() override { on_ok(); }
  void on_enter() override { on_ok(); }

  void on_ok();
  void on_next();
  void on_prev();

  QuestScreenControl* list() const { return list_.get(); }
  tandel::Control* window() const { return window_.get(); }
  tandel::ImagePushButton& next() const { return *next_; }
  tandel::ImagePushButton& prev() const { return *prev_; }
  tandel::StringButton& ok() const { return *ok_; }

 private:
  void update_scroll_buttons_();

  std::unique_ptr<tandel::TextSpotProp> header_;
  std::unique_ptr<tandel::StringButton> ok_;
  std::shared_ptr<QuestScreenControl> list_;
  std::shared_ptr<InputHandler> input_;
  std::shared_ptr<tandel::Control> window_;
  std::unique_ptr<tandel::ImagePushButton> next_;
  std::unique_ptr<tandel::ImagePushButton> prev_;
  std::unique_ptr<tandel::PropertyControlHolder> next_holder_;
  std::unique_ptr<tandel::PropertyControlHolder> prev_holder_;
  FaderPushScreenEffect fade_;
  bool closed_ = false;
  std::unique_ptr<tandel::TandelPropertyHolder> background_;
};

}  // namespace orvan::velmora
