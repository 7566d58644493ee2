#pragma once
// The game's screen stack: the layer's screen system with the custom cursor
// kept working. An invisible control over the whole window, above every
// screen, tells the cursor where the mouse is without taking any event,
// and each tick hides the system cursor while the mouse is over the window
// (and shows it again outside), once per crossing.

#include <memory>

#include "tandel/controls/screen_system.h"

namespace Quib {
class QuibAppBase;
}

namespace orvan::velmora {

class CustomCursor;
class CursorCtrl;

class FarmScreenSystem : public tandel::ScreenSystem {
 public:
  FarmScreenSystem(Quib::WidgetManager* widget_manager, tandel::ResourceManager* resources,
                   CustomCursor& cursor, Quib::QuibAppBase* app);
  ~FarmScreenSystem() override;

  // The system cursor as this system left it, and how often it changed
  // it: the display counter moves by one per change.
  bool system_cursor_shown() const { return system_cursor_shown_; }
  int system_cursor_changes() const { return system_cursor_changes_; }
  // Whether the cursor control is in the widget tree.
  bool cursor_control_attached() const;
  // Screen-system ticks run so far (tests count ticks by it).
  uint64_t ticks() const { return ticks_; }

 protected:
  void on_screen_pushed(screens::Screen& screen) override;
  void on_modal_screen_pushed(screens::Screen& screen) override;
  void on_update() override;
  // The game's cursor kinds are the shapes its controls ask for.
  void show_pointer_shape(int shape) override;

 private:
  void show_system_cursor_(bool show);

  CustomCursor& cursor_;
  Quib::QuibAppBase* app_;
  std::unique_ptr<CursorCtrl> cursor_control_;
  bool system_cursor_shown_ = true;
  int system_cursor_changes_ = 0;
  uint64_t ticks_ = 0;
};

}  // namespace orvan::velmora
