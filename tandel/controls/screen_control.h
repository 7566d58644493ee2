#pragma once
// The root control of a screen: every control of the screen lies under it.
// It draws the screen's background (a picture or an animated 3-D scene) and
// lets the screen draw over it. As the root of the top screen or of a modal
// screen it takes every event after the screen's own controls have seen it,
// which shuts the screens below out of the dispatch; on the top screen a
// left press, Enter or Escape no control took reaches the screen.

#include <memory>
#include <string>

#include "tandel/controls/control.h"

namespace Quib {
class Image;
}

namespace orvan::screens {
class Screen;
}

namespace orvan::tandel {

class BasicScreen;

class ScreenControl : public Control {
 public:
  // The root of a layer screen: geometry and background from the skin path.
  ScreenControl(const std::string& path, BasicScreen& screen);
  // A bare root of any screen: no skin, no background, no screen hooks.
  explicit ScreenControl(screens::Screen& screen);
  // Leaves the widget manager.
  ~ScreenControl() override;

  screens::Screen& screen() const { return *screen_; }
  // Null for a bare root.
  BasicScreen* basic_screen() const { return basic_screen_; }
  // The screen is the top of its system.
  bool screen_is_top() const;

  // Not owned.
  void set_background_image(Quib::Image* image);
  Quib::Image* background_image() const;
  bool has_background_animation() const;
  // Adds the time to the 3-D background when there is one.
  void update_background(float seconds);
  // True centres the control on the skin's screen size.
  void set_centered(bool centered);
  bool is_centered() const;

  EventInterest accepts_event(const events::Event&) override { return true; }
  EventTaken on_event(const events::Event& event) override;
  void draw(Quib::Graphics& g) override;
  void on_mouse_move(int x, int y) override;
  // The screen's own (BasicScreen::pointer_shape).
  int pointer_shape(math::Point2<int> point) const override;
  // The background and what the screen draws over it stay as they are under
  // a moving pointer; the screen's controls have looks of their own.
  bool look_follows_pointer() const override { return false; }

 private:
  struct Impl;
  void resolve_background_();
  screens::Screen* screen_;
  BasicScreen* basic_screen_ = nullptr;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::tandel
