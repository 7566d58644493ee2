#pragma once
// The base of every screen of the layer and the game: a skin path whose
// resources live as long as the screen, a root control that draws the
// background and routes Escape, Enter and clicks to the screen, a
// translucent full-screen shade shown under modal screens, and an optional
// push effect that animates the screen's appearance.

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/rect.h"
#include "libs/core/point2.h"
#include "tandel/screens/screen_system.h"

namespace Quib {
class Graphics;
}

namespace orvan::tandel {

class Control;
class PushScreenEffect;
class PushScreenEffectControl;
class ScreenSystem;
class StaticFillRect;

class BasicScreen : public screens::Screen {
 public:
  BasicScreen(ScreenSystem& system, const std::string& path);
  // The root is owned by the screen.
  BasicScreen(ScreenSystem& system, const std::string& path, std::unique_ptr<Control> root);
  ~BasicScreen() override;

  void on_activate() override;
  void on_deactivate() override;
  void on_enter_top() override;
  void update() override;

  virtual void before_show();
  virtual void after_show();
  virtual void before_hide();
  virtual void after_hide() {}
  virtual void on_escape() {}
  virtual void on_enter() {}
  virtual void on_click() {}
  virtual void draw_overlay(Quib::Graphics&) {}
  virtual void on_mouse_move(int, int) {}
  // The pointer's shape over the screen where none of its controls asks for
  // one (see Control::pointer_shape); none gives the arrow.
  virtual int pointer_shape(math::Point2<int>) const { return 0; }
  // What the screen's own picture shows that no balloon, plate or tooltip
  // may cover (a title or a price drawn with the background), relative to
  // the screen's control; its controls speak for themselves.
  virtual std::vector<Quib::Rect> kept_areas() const { return {}; }
  // Null: no effect. The screen does not delete the effect.
  virtual PushScreenEffect* create_push_effect() { return nullptr; }
  virtual void on_push_effect_finished() {}

  // Pushes the screen as a modal one that opens at no asking of the
  // player's (a level gained, a medal, the day's end). Like every screen it
  // takes input once its fade is over: a click or key meant for the screen
  // below, begun before it opened or during the fade, acts on nothing.
  void push_modal_by_itself();
  // False while the screen is not yet shown (its fade runs, or no frame has
  // shown it on top yet): input then acts on nothing.
  bool takes_presses() const;
  // True while a popup of the screen's own stands (open, growing or
  // shrinking): the player is in the middle of a choice there.
  virtual bool holds_popup() const { return false; }
  // A modal popup of the screen's own while it is open, else null: then its
  // controls alone light up, shape the pointer and show tooltips, and the
  // screen's others see only what ends a press or a hover they held.
  virtual Control* modal_popup() const { return nullptr; }
  // The screen is on top, no change of screens is queued and it holds no
  // popup: what opens over it by itself (a medal, a hint, the level-up) or
  // would close the popup comes now, else it waits and comes once this holds.
  bool may_open_by_itself() const;

  ScreenSystem& screen_system() const;
  // Raises "There is no control installed." without a root.
  Control& control() const;
  const std::string& path() const;
  // The root control's size.
  math::Point2<int> size() const;
  // Shade alpha = truncate(factor * 255 + 0.5).
  void set_shade(float factor);
  float shade() const;
  // The shade under a modal screen.
  StaticFillRect& shade_control() const;
  PushScreenEffectControl& effect_control() const;
  PushScreenEffect* push_effect() const;
  // Shows or hides the root and, for a modal screen, the shade.
  void set_shown(bool shown);
  void set_mouse_transparent(bool transparent);

 private:
  void end_push_effect_();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::tandel
