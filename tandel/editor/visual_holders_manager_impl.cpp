/*
 * Turns mouse and key events into moves of rectangle holders, with undo and redo. A drag or a run
 * of Shift+arrow keys builds up one MoveStep in pending, and the holders move at once while it
 * grows. Releasing the button or a key hands the step to finish_pending_(), which puts it in the
 * undo history, and Ctrl+Z then carries steps between the undo and redo lists. The order of the
 * holders list is the stacking order, with the last one on top. The selection is not stored here
 * but asked from the property window whenever it is needed. Holders are raw pointers, so forget()
 * must run before one is destroyed.
 */
#include "tandel/editor/visual_holders_manager_impl.h"

#include <algorithm>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/util/app_instance.h"
#include "framework/widgets/widget_manager.h"
#include "platform/virtual_keys.h"
#include "platform/window_service.h"
#include "tandel/editor/property_window_bridge.h"
#include "tandel/editor/rectangle_property_holder.h"
#include "tandel/editor/visual_holders_event_listener.h"

namespace orvan::tandel {

using math::Point2;
namespace vk = platform::vk;

namespace {

constexpr int left_button = 0;
constexpr int right_button = 1;
// Ctrl with a letter arrives as a control character numbered by the letter's place in the
// alphabet, and Z is the 26th.
constexpr wchar_t ctrl_z = 26;

bool is_zero(const Point2<int>& p) { return p.x() == 0 && p.y() == 0; }

void move_by(RectanglePropertyHolderBase* holder, const Point2<int>& by) {
  holder->set_position(holder->position() + by);
}

// The nudge of a Shift+arrow key; (0, 0) for other keys.
Point2<int> arrow_step(int key) {
  switch (key) {
    case vk::Up:
      return {0, -1};
    case vk::Down:
      return {0, 1};
    case vk::Left:
      return {-1, 0};
    case vk::Right:
      return {1, 0};
    default:
      return {0, 0};
  }
}

}  // namespace

TandelVisualHoldersManager::Impl::Impl(TandelVisualHoldersManager* facade) : owner(facade) {
  hasAlpha = true;
}

// Leaves the facade with a null impl_ when the widget tree deletes this first. When the facade is
// the one deleting, it has already cleared owner.
TandelVisualHoldersManager::Impl::~Impl() {
  if (owner != nullptr) owner->impl_ = nullptr;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: a holder at x
// = 100 with width 50 holds 100 to 149.
bool TandelVisualHoldersManager::Impl::contains_(RectanglePropertyHolderBase* holder,
                                                 const Point2<int>& p) {
  const Point2<int> at = holder->screen_position();
  const math::Dimensions2<int> size = holder->dimensions();
  return p.x() >= at.x() && p.y() >= at.y() && p.x() < at.x() + size.width() &&
         p.y() < at.y() + size.height();
}

RectanglePropertyHolderBase* TandelVisualHoldersManager::Impl::hit_test(const Point2<int>& p) {
  // Searched from the back because later holders lie on top of earlier ones.
  for (auto it = holders.rbegin(); it != holders.rend(); ++it)
    if (contains_(*it, p) && (*it)->is_shown()) return *it;
  return nullptr;
}

// Matches by the address of the group and returns the holders in list order, whatever the order of
// the selection. The result is empty when the property window reports no selection.
std::vector<RectanglePropertyHolderBase*> TandelVisualHoldersManager::Impl::selected_holders() {
  std::vector<properties::Properties*> groups;
  std::vector<RectanglePropertyHolderBase*> selected;
  if (!PropertyWindowBridge::instance().selected_groups(groups)) return selected;
  for (RectanglePropertyHolderBase* holder : holders)
    if (holder->group() != nullptr &&
        std::find(groups.begin(), groups.end(), holder->group()) != groups.end())
      selected.push_back(holder);
  return selected;
}

template <typename Tell>
void TandelVisualHoldersManager::Impl::tell_(const std::vector<RectanglePropertyHolderBase*>& of,
                                             Tell tell) {
  // Shared pointers keep each collected listener alive until it has been told, even if an earlier
  // one unregisters its holder.
  std::vector<std::shared_ptr<TandelVisualHoldersEventListener>> told;
  for (RectanglePropertyHolderBase* holder : of) {
    auto found = listeners.find(holder);
    if (found != listeners.end())
      told.insert(told.end(), found->second.begin(), found->second.end());
  }
  for (const auto& listener : told) tell(*listener);
}

void TandelVisualHoldersManager::Impl::tell_all_(
    void (TandelVisualHoldersEventListener::*event)()) {
  // Only the keys are copied; tell_ looks the listeners up again before it calls the first of
  // them.
  std::vector<RectanglePropertyHolderBase*> all;
  for (const auto& [holder, set] : listeners) all.push_back(holder);
  tell_(all, [event](TandelVisualHoldersEventListener& l) { (l.*event)(); });
}

void TandelVisualHoldersManager::Impl::opening_steps() {
  tell_(selected_holders(), [](TandelVisualHoldersEventListener& l) { l.on_begin_edit(); });
  if (Quib::QuibAppBase* app = Quib::gQuibAppBase) {
    // Both values are read before either is changed, so that closing_steps() can put them back.
    saved_cursor = {app->customCursorsEnabled, app->GetCursorId()};
    // The arrow of the system, whatever the game showed.
    app->EnableCustomCursors(false);
    app->SetCursorId(0);
  }
}

void TandelVisualHoldersManager::Impl::closing_steps() {
  if (Quib::QuibAppBase* app = Quib::gQuibAppBase) {
    app->SetCursorId(saved_cursor.id);
    app->EnableCustomCursors(saved_cursor.custom);
  }
  // Unlike opening_steps(), this reaches the listeners of unselected holders as well, once for
  // each selected group: two selected groups mean two calls to each listener, and no selection
  // means none.
  std::vector<properties::Properties*> groups;
  if (PropertyWindowBridge::instance().selected_groups(groups))
    for (size_t i = 0; i < groups.size(); ++i)
      tell_all_(&TandelVisualHoldersEventListener::on_end_edit);
  // A reopened editor starts with an empty history; the positions reached so far stay.
  undo_steps.clear();
  redo_steps.clear();
}

// For a holder at x = 10 with width 50, the outline gets width 49 and its right edge falls on
// pixel 59, the last one inside the holder. The colour of the graphics is put back at the end, so
// callers keep theirs.
void TandelVisualHoldersManager::Impl::highlight_(Quib::Graphics* g,
                                                  RectanglePropertyHolderBase* holder,
                                                  const Quib::Color& fill,
                                                  const Quib::Color& outline) {
  const Point2<int> at = holder->screen_position();
  const math::Dimensions2<int> size = holder->dimensions();
  const Quib::Color saved = g->GetColor();
  // The outline covers one pixel more than the rectangle each way: it lies
  // on the holder's border.
  g->SetColor(fill);
  g->FillRect(at.x(), at.y(), size.width() - 1, size.height() - 1);
  g->SetColor(outline);
  g->DrawRect(at.x(), at.y(), size.width() - 1, size.height() - 1);
  g->SetColor(saved);
}

// The selection is painted first, so the red outline of the dragged or hovered holder covers the
// blue one where both apply. During a drag the hover is not drawn.
void TandelVisualHoldersManager::Impl::Draw(Quib::Graphics* g) {
  for (RectanglePropertyHolderBase* holder : selected_holders())
    highlight_(g, holder, Quib::Color(155, 155, 255, 25), Quib::Color(0, 0, 255));
  if (dragged != nullptr)
    highlight_(g, dragged, Quib::Color(255, 255, 155, 25), Quib::Color(255, 0, 0));
  else if (hovered != nullptr)
    highlight_(g, hovered, Quib::Color(255, 255, 255, 25), Quib::Color(255, 0, 0));
}

void TandelVisualHoldersManager::Impl::MouseMove(int x, int y) {
  mouse = {x, y};
  hovered = hit_test(mouse);
  MarkDirtyFull();
}

void TandelVisualHoldersManager::Impl::MouseDown(int x, int y, int button, int /*clickCount*/) {
  if (button == left_button) {
    // An unfinished step, from a drag or from arrow keys still held, must not be replaced by a new
    // one, or its movement would be missing from the history.
    if (pending) return;
    dragged = hit_test({x, y});
    anchor = {x, y};
    if (dragged != nullptr) pending = std::make_shared<MoveStep>(MoveStep{{dragged}, {x, y}});
    MarkDirtyFull();
  } else if (button == right_button) {
    // Told before edit_group(), which can change the selection: the old selection has to end its
    // editing while it can still be found, and the new one is looked up afterwards.
    tell_(selected_holders(), [](TandelVisualHoldersEventListener& l) { l.on_end_edit(); });
    if (RectanglePropertyHolderBase* hit = hit_test({x, y})) {
      int sx = 0;
      int sy = 0;
      if (Quib::QuibAppBase* app = Quib::gQuibAppBase; app != nullptr && app->mainWindow != 0) {
        // The property window is placed in screen coordinates, so the position of the application
        // window and that of this widget are added to the local point. Without a main window the
        // first part stays 0.
        const platform::WindowRect client = platform::Windows().GetPlacement(app->mainWindow).rect;
        sx = client.x;
        sy = client.y;
      }
      const Quib::Point at = GetAbsPos();
      PropertyWindowBridge::instance().edit_group(hit->group(), sx + at.x + x, sy + at.y + y);
    }
    tell_(selected_holders(), [](TandelVisualHoldersEventListener& l) { l.on_begin_edit(); });
  }
}

void TandelVisualHoldersManager::Impl::MouseDrag(int x, int y) {
  mouse = {x, y};
  if (dragged == nullptr) return;
  // Each event moves the holder by the distance since the last one, and anchor then follows the
  // mouse. Measuring from the press point every time would add the earlier movement again.
  move_by(dragged, Point2<int>(x, y) - anchor);
  anchor = {x, y};
  MarkDirtyFull();
}

void TandelVisualHoldersManager::Impl::MouseUp(int x, int y, int button, int /*clickCount*/) {
  if (button != left_button) return;
  // Up to here the point is where the button went down. It now becomes the displacement: pressed
  // at (110, 110) and released at (120, 105) gives (10, -5). If forget() has cleared dragged,
  // nothing is recorded.
  if (pending && dragged != nullptr) {
    pending->point = Point2<int>(x, y) - pending->point;
    finish_pending_();
  }
  // A drag whose holder went away mid-way leaves no step behind either, so
  // that the next press can start a drag.
  pending.reset();
  dragged = nullptr;
  MarkDirtyFull();
}

// Restacks the holders under the mouse. A positive delta sends the topmost shown one to the
// bottom, a negative delta brings the lowest one to the top, so repeated turns cycle through an
// overlapping pile.
void TandelVisualHoldersManager::Impl::MouseWheel(int delta) {
  const auto picked = [this](RectanglePropertyHolderBase* h) {
    return contains_(h, mouse) && h->is_shown();
  };
  if (delta > 0) {
    auto it = std::find_if(holders.rbegin(), holders.rend(), picked);
    if (it != holders.rend()) {
      RectanglePropertyHolderBase* holder = *it;
      // The base of a reverse iterator lies one element past the one it refers to; advancing first
      // gives the forward iterator to that same element.
      holders.erase(std::next(it).base());
      holders.insert(holders.begin(), holder);
    }
  } else if (delta < 0) {
    auto it = std::find_if(holders.begin(), holders.end(), picked);
    if (it != holders.end()) {
      RectanglePropertyHolderBase* holder = *it;
      holders.erase(it);
      holders.push_back(holder);
    }
  }
  hovered = hit_test(mouse);
  MarkDirtyFull();
}

void TandelVisualHoldersManager::Impl::KeyDown(int key) {
  if (key == vk::Control) {
    // Remembered as well as sent, for listeners added while the key is held.
    ctrl_down = true;
    for (auto& [holder, set] : listeners)
      for (const auto& listener : set) listener->set_ctrl_down(true);
  }
  const bool shift = widgetManager != nullptr && widgetManager->keyDown[vk::Shift];
  for (auto& [holder, set] : listeners)
    for (const auto& listener : set) listener->set_shift_down(shift);

  const Point2<int> step = shift ? arrow_step(key) : Point2<int>(0, 0);
  std::vector<properties::Properties*> groups;
  // No nudge during a drag: pending then holds a start point, and adding steps to it would spoil
  // the displacement worked out on release.
  if (!is_zero(step) && dragged == nullptr &&
      PropertyWindowBridge::instance().selected_groups(groups)) {
    // Auto-repeated keys add to the one step until the key is released.
    const bool is_new = !pending;
    if (is_new) pending = std::make_shared<MoveStep>();
    for (RectanglePropertyHolderBase* holder : selected_holders()) {
      if (is_new) pending->holders.insert(holder);
      move_by(holder, step);
    }
    pending->point = pending->point + step;
    MarkDirtyFull();
  }
  tell_(selected_holders(), [key](TandelVisualHoldersEventListener& l) { l.on_key_down(key); });
}

// The release of any key ends a run of nudges. During a drag pending is left alone, because its
// point is still a position and not a displacement.
void TandelVisualHoldersManager::Impl::KeyUp(int key) {
  if (dragged == nullptr && pending) {
    finish_pending_();
    pending.reset();
  }
  if (key == vk::Control) {
    ctrl_down = false;
    for (auto& [holder, set] : listeners)
      for (const auto& listener : set) listener->set_ctrl_down(false);
  }
}

// Shift does not change the character, so its key state decides between undo and redo. The same
// step object moves from one list to the other and is applied with sign -1 for undo and 1 for
// redo. Listeners get the character in either case.
void TandelVisualHoldersManager::Impl::KeyChar(wchar_t ch) {
  if (ch == ctrl_z) {
    const bool shift = widgetManager != nullptr && widgetManager->keyDown[vk::Shift];
    StepList& from = shift ? redo_steps : undo_steps;
    StepList& to = shift ? undo_steps : redo_steps;
    if (!from.empty()) {
      std::shared_ptr<MoveStep> step = from.back();
      apply_(*step, shift ? 1 : -1);
      to.push_back(step);
      from.pop_back();
      MarkDirtyFull();
    }
  }
  tell_(selected_holders(), [ch](TandelVisualHoldersEventListener& l) { l.on_char(ch); });
}

void TandelVisualHoldersManager::Impl::finish_pending_() {
  // A step that ends where it began, such as a click without movement, is dropped and leaves the
  // redo list as it was. A real move empties that list, since its steps followed from a state that
  // has been replaced.
  if (is_zero(pending->point)) return;
  undo_steps.push_back(pending);
  redo_steps.clear();
}

bool TandelVisualHoldersManager::Impl::is_registered_(RectanglePropertyHolderBase* holder) const {
  return std::find(holders.begin(), holders.end(), holder) != holders.end();
}

void TandelVisualHoldersManager::Impl::apply_(const MoveStep& step, int sign) {
  const Point2<int> by(step.point.x() * sign, step.point.y() * sign);
  for (RectanglePropertyHolderBase* holder : step.holders)
    if (is_registered_(holder)) move_by(holder, by);
}

// Clears each place that keeps the raw pointer, apart from the holders list, which the facade
// erases itself. Steps left without a holder are removed too, so that Ctrl+Z is not spent on a
// step that moves nothing.
void TandelVisualHoldersManager::Impl::forget(RectanglePropertyHolderBase* holder) {
  if (hovered == holder) hovered = nullptr;
  if (dragged == holder) dragged = nullptr;
  for (StepList* steps : {&undo_steps, &redo_steps}) {
    for (auto it = steps->begin(); it != steps->end();) {
      (*it)->holders.erase(holder);
      it = (*it)->holders.empty() ? steps->erase(it) : std::next(it);
    }
  }
  // The pending step stays pending, without a holder that no longer exists.
  if (pending) pending->holders.erase(holder);
  listeners.erase(holder);
}

}  // namespace orvan::tandel
