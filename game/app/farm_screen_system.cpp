/*
 * Keeps the game's own mouse pointer above the screens and picks, on each update, between it and
 * the system pointer. An overlay control passes mouse positions to the CustomCursor and is raised
 * again after each screen push. The update hides the system pointer only while the custom cursor
 * is on and the mouse is inside the window. The CustomCursor is held by reference, so it must
 * outlive this system.
 */
#include "game/app/farm_screen_system.h"

#include <optional>

#include "framework/app/quib_app_base.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_flags.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/custom_cursor.h"
#include "game/world/cursor_manager.h"
#include "game/world/game_session.h"
#include "platform/window_service.h"
#include "tandel/controls/control.h"
#include "tandel/controls/events.h"
#include "tandel/editor/visual_holders_manager.h"

namespace orvan::velmora {

// Lies over the whole window and only listens to mouse moves.
class CursorCtrl : public tandel::Control {
 public:
  CursorCtrl(CustomCursor& cursor, FarmScreenSystem& system, Quib::QuibAppBase* app)
      : cursor_(cursor), system_(system), app_(app) {
    // The overlay covers the whole window, so it must not catch clicks meant for the widgets below
    // it.
    widget()->mouseVisible = false;
    widget()->widgetFlagsMod.removeFlags |= Quib::WidgetFlag::Mouse;
  }

  tandel::EventInterest accepts_event(const tandel::events::Event& event) override {
    return dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr;
  }
  // Returns false even for a move it used, so the event is not reported as taken.
  tandel::EventTaken on_event(const tandel::events::Event& event) override {
    if (auto* moved = dynamic_cast<const tandel::PositionEvent*>(&event))
      cursor_.set_position(moved->position());
    return false;
  }

  // Removing and adding again is what raises the widget over those added since. With the custom
  // cursor off it is only removed, and attached_ stays false.
  void bring_to_top() {
    set_position({0, 0});
    if (app_ != nullptr) set_dimensions({app_->width, app_->height});
    Quib::WidgetManager* manager = system_.widget_manager();
    if (manager == nullptr) return;
    if (attached_) manager->RemoveWidget(widget());
    attached_ = false;
    if (cursor_.custom_cursor()) {
      manager->AddWidget(widget());
      attached_ = true;
    }
  }
  void detach_widget() {
    if (attached_ && system_.widget_manager() != nullptr)
      system_.widget_manager()->RemoveWidget(widget());
    attached_ = false;
  }
  bool attached() const { return attached_; }

 private:
  CustomCursor& cursor_;
  FarmScreenSystem& system_;
  Quib::QuibAppBase* app_;
  bool attached_ = false;
};

FarmScreenSystem::FarmScreenSystem(Quib::WidgetManager* widget_manager,
                                   tandel::ResourceManager* resources, CustomCursor& cursor,
                                   Quib::QuibAppBase* app)
    : tandel::ScreenSystem(widget_manager, resources),
      cursor_(cursor),
      app_(app),
      cursor_control_(std::make_unique<CursorCtrl>(cursor, *this, app)) {}

FarmScreenSystem::~FarmScreenSystem() {
  // Must come before the reset: the manager would otherwise keep a pointer to a destroyed widget.
  cursor_control_->detach_widget();
  cursor_control_.reset();
}

bool FarmScreenSystem::cursor_control_attached() const { return cursor_control_->attached(); }

// The base goes first, so the overlay is raised after the new screen is in place.
void FarmScreenSystem::on_screen_pushed(screens::Screen& screen) {
  tandel::ScreenSystem::on_screen_pushed(screen);
  cursor_control_->bring_to_top();
}

void FarmScreenSystem::on_modal_screen_pushed(screens::Screen& screen) {
  tandel::ScreenSystem::on_modal_screen_pushed(screen);
  cursor_control_->bring_to_top();
}

// Shape numbers go to set_cursor unconverted, so both sets must agree.
static_assert(cursor_none == tandel::pointer_shape_none && cursor_normal == tandel::pointer_shape_arrow &&
              cursor_select == tandel::pointer_shape_hand);

void FarmScreenSystem::show_pointer_shape(int shape) {
  CursorManager* kinds = cursor_.kinds();
  if (kinds == nullptr) {
    tandel::ScreenSystem::show_pointer_shape(shape);
    return;
  }
  kinds->set_cursor(shape == cursor_none ? cursor_normal : shape);
}

void FarmScreenSystem::show_system_cursor_(bool show) {
  // The update asks on every tick; only a change reaches the app and the counter.
  if (system_cursor_shown_ == show) return;
  system_cursor_shown_ = show;
  ++system_cursor_changes_;
  if (app_ != nullptr)
    app_->SetOverrideCursor(
        show ? std::nullopt : std::optional<platform::SystemCursor>(platform::SystemCursor::None));
}

void FarmScreenSystem::on_update() {
  tandel::ScreenSystem::on_update();
  ++ticks_;
  // What the player's files came to is told over whichever screen is on top.
  if (GameSession* session = GameSession::instance()) {
    const auto find = session->screens().screen_system;
    // Only the system the session names as its own shows the notices.
    if (find && find(*session) == this) session->show_next_notice();
  }
  if (!cursor_.custom_cursor()) {
    show_system_cursor_(true);
    return;
  }
  int x = 0;
  int y = 0;
  bool known = false;
  if (app_ != nullptr && app_->playing) {
    // A demo's cursor is where its input put it, not the real one.
    x = app_->demoMouseX;
    y = app_->demoMouseY;
    known = app_->mouseInWindow;
  } else {
    // A position that cannot be read leaves known false, which counts as outside.
    known = app_ != nullptr && app_->mainWindow != 0 &&
            platform::Windows().MousePosition(app_->mainWindow, x, y);
  }
  // The edges count as inside.
  const bool inside =
      known && app_ != nullptr && x >= 0 && y >= 0 && x <= app_->width && y <= app_->height;
  // At a width of 800, x = 800 is still inside and 801 brings the system pointer back.
  if (inside && !tandel::TandelVisualHoldersManager::is_editing()) {
    if (system_cursor_shown_) {
      show_system_cursor_(false);
      // The custom cursor may have been switched on since the last push, which then left the
      // overlay detached.
      if (!cursor_control_->attached()) cursor_control_->bring_to_top();
    }
  } else {
    show_system_cursor_(true);
  }
}

}  // namespace orvan::velmora
