#pragma once
// The overlay shown while the game is paused: one centred text. A release
// of the left mouse button anywhere, or Space, clears the pause and closes
// it; every other key leaves the game paused.

#include <memory>

#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace orvan::tandel {
class TextSpot;
}

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;

class PauseScreen : public tandel::BasicScreen {
 public:
  class InputHandler : public tandel::Control {
   public:
    InputHandler(tandel::Control& parent, App& app);
    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;

   private:
    App* app_;
  };

  explicit PauseScreen(App& app);
  ~PauseScreen() override;

  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  tandel::TextSpot& text() const { return *text_; }

 private:
  std::unique_ptr<tandel::TextSpot> text_;
  std::shared_ptr<InputHandler> input_handler_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
};

}  // namespace orvan::velmora
