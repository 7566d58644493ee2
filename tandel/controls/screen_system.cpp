#include "tandel/controls/screen_system.h"

#include <algorithm>
#include <cmath>

#include "framework/app/quib_app_base.h"
#include "framework/util/app_instance.h"
#include "framework/widgets/widget_manager.h"
#include "libs/config/config_value.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/tooltip.h"

namespace orvan::tandel {

namespace {

int signed_low(int32_t value) {
  return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}
int signed_high(int32_t value) {
  return static_cast<int16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
}
bool repeat_bit(int32_t lparam) { return (static_cast<uint32_t>(lparam) >> 30) & 1; }

}  // namespace

ScreenSystem::ScreenSystem(Quib::WidgetManager* widget_manager, ResourceManager* resource_manager)
    : widget_manager_(widget_manager), resource_manager_(resource_manager) {}

ScreenSystem::~ScreenSystem() = default;

// --- screens in the widget tree ---------------------------------------------------

void ScreenSystem::on_screen_pushed(screens::Screen& screen) {
  ++top_changes_;
  if (auto* basic = dynamic_cast<BasicScreen*>(&screen)) {
    basic->before_show();
    if (widget_manager_ != nullptr) widget_manager_->AddWidget(basic->control().widget());
    leave_focus_to_(*basic);
    basic->after_show();
  }
  pointer_follows_screens_ = true;
}

void ScreenSystem::on_modal_screen_pushed(screens::Screen& screen) {
  ++top_changes_;
  if (auto* basic = dynamic_cast<BasicScreen*>(&screen)) {
    basic->before_show();
    if (widget_manager_ != nullptr) widget_manager_->AddWidget(basic->control().widget());
    leave_focus_to_(*basic);
    ++modal_screens_;
    basic->after_show();
  }
  pointer_follows_screens_ = true;
}

void ScreenSystem::leave_focus_to_(BasicScreen& top) {
  if (widget_manager_ == nullptr || widget_manager_->focusWidget == nullptr) return;
  const Quib::WidgetContainer* root = top.control().widget();
  for (const Quib::WidgetContainer* at = widget_manager_->focusWidget; at != nullptr; at = at->parent)
    if (at == root) return;
  // A screen that comes up takes the keys from a field under it; the field's
  // screen gives it the focus again when it is back on top.
  widget_manager_->SetFocus(nullptr);
}

void ScreenSystem::on_screen_popped() {
  ++top_changes_;
  if (auto* basic = dynamic_cast<BasicScreen*>(top_screen())) {
    Quib::Widget* root = basic->control().widget();
    if (widget_manager_ != nullptr && widget_manager_->HasWidget(root))
      widget_manager_->RemoveWidget(root);
    basic->before_hide();
    if (basic->is_modal()) --modal_screens_;
    basic->after_hide();
  }
  pointer_follows_screens_ = true;
}

void ScreenSystem::on_update() {
  ++steps_;
  count_popup_change_();
  // Once the step's pushes and pops are done, the top screens placed and
  // entered, or once the top screen's fade is over and its controls shown:
  // what is under the pointer now.
  const bool fading = top_fading_();
  const bool faded_in = top_was_fading_ && !fading;
  top_was_fading_ = fading;
  Control* const modal_popup = top_modal_popup_();
  const bool popup_changed = modal_popup != modal_popup_seen_;
  modal_popup_seen_ = modal_popup;
  const bool ready = pointer_seen_ && no_queued_commands();
  const bool changed = (popup_changed || pointer_follows_screens_) && ready;
  // The screens' updates of the step that changed them may build controls
  // again under the still pointer (a shop's offers, back on top): told once
  // more at the next step, those take it too.
  const bool again = tell_again_ && ready;
  tell_again_ = changed;
  // Controls changed in place since the last step (a page turned, a list
  // built again, a button disabled), by whatever made them: the control
  // under the still pointer is no longer the one that heard of it.
  const bool in_place = ready && tree_changes_() != tree_changes_told_;
  if (changed || again || in_place) {
    // What a screen or a popup covers lets go of the pointer at once, and
    // what it reveals takes it: a move where the pointer stands tells them.
    PositionEvent still(input_, {0, 0});
    dispatch(still);
  }
  if (pointer_follows_screens_ || faded_in || popup_changed || again) {
    pointer_follows_screens_ = false;
    follow_pointer();
  } else if (in_place) {
    // A tooltip stays while it names the control under the pointer.
    tooltip_leave_test_(input_.position());
  }
  // What the telling changed itself is told already.
  if (ready || !pointer_seen_) tree_changes_told_ = tree_changes_();
}

std::uint64_t ScreenSystem::tree_changes_() const {
  return widget_manager_ != nullptr ? widget_manager_->treeChanges : 0;
}

void ScreenSystem::count_popup_change_() {
  Control* const popup = top_modal_popup_();
  if (popup == modal_popup_counted_) return;
  modal_popup_counted_ = popup;
  ++top_changes_;
}

Control* ScreenSystem::top_modal_popup_() const {
  const auto* top = dynamic_cast<const BasicScreen*>(top_screen());
  return top != nullptr ? top->modal_popup() : nullptr;
}

namespace {

bool within(const Control* control, const Control* part) {
  for (; control != nullptr; control = control->parent())
    if (control == part) return true;
  return false;
}

}  // namespace

void ScreenSystem::basic_screen_dying_(BasicScreen& screen) {
  if (!contains(screen)) return;
  Quib::Widget* root = screen.control().widget();
  if (widget_manager_ != nullptr && widget_manager_->HasWidget(root))
    widget_manager_->RemoveWidget(root);
  // Only the layer's own hooks can run in a destructor.
  screen.BasicScreen::before_hide();
  if (screen.is_modal()) --modal_screens_;
  screen.BasicScreen::after_hide();
}

// --- cursor and display -------------------------------------------------------------

int ScreenSystem::cursor() const {
  return Quib::gQuibAppBase != nullptr ? Quib::gQuibAppBase->GetCursorId() : 0;
}

void ScreenSystem::set_cursor(int id) {
  if (Quib::gQuibAppBase != nullptr && Quib::gQuibAppBase->GetCursorId() != id)
    Quib::gQuibAppBase->SetCursorId(id);
}

void ScreenSystem::follow_pointer() {
  const math::Point2<int> point = input_.position();
  // Over what came or went, a tooltip stays only while it names the control
  // under the pointer on the top screen now.
  if (tooltip_ &&
      !(tooltip_explains_control_ && tooltip_->contains(point) && tooltip_at_(point) == tooltip_))
    hide_tooltip();
  show_pointer_shape_at_(point);
}

void ScreenSystem::show_pointer_shape_at_(math::Point2<int> point) {
  const int shape = pointer_shape_at(point);
  if (shape == pointer_shape_widgets_own) return;
  pointer_shape_ = shape;
  show_pointer_shape(shape);
}

void ScreenSystem::show_pointer_shape(int shape) { set_cursor(shape == pointer_shape_hand ? 1 : 0); }

int ScreenSystem::find_pointer_shape_(Control& control, math::Point2<int> point) {
  if (!control.is_enabled() || !control.is_visible() || !control.contains(point))
    return pointer_shape_none;
  const math::Point2<int> origin = control.absolute_position();
  const auto& children = control.widget()->widgets;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Control* child = control_of(*it)) {
      if (const int shape = find_pointer_shape_(*child, point); shape != pointer_shape_none)
        return shape;
    } else if ((*it)->visible && !(*it)->disabled && (*it)->mouseVisible &&
               (*it)->Contains(point.x() - origin.x(), point.y() - origin.y())) {
      return pointer_shape_widgets_own;
    }
  }
  // A control the mouse does not see (a listener over the window) asks for nothing.
  return control.widget()->mouseVisible ? control.pointer_shape(point) : pointer_shape_none;
}

int ScreenSystem::pointer_shape_at(math::Point2<int> point) {
  if (widget_manager_ == nullptr) return pointer_shape_arrow;
  const auto& top = widget_manager_->widgets;
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    Control* control = control_of(*it);
    if (control == nullptr) continue;
    const bool screen = dynamic_cast<ScreenControl*>(control) != nullptr;
    // While the top screen's modal popup is open, it alone asks.
    if (Control* popup = top_modal_popup_(); popup != nullptr && within(popup, control)) control = popup;
    if (const int shape = find_pointer_shape_(*control, point); shape != pointer_shape_none)
      return shape;
    // Screens below the top one ask for no shape.
    if (screen) break;
  }
  return pointer_shape_arrow;
}

void ScreenSystem::show_cursor(bool show) {
  if (show) {
    set_cursor(saved_cursor_);
  } else {
    saved_cursor_ = cursor();
    set_cursor(11);
  }
}

void ScreenSystem::switch_screen_mode(bool windowed, bool use_3d) {
  if (Quib::gQuibAppBase != nullptr) Quib::gQuibAppBase->SwitchScreenMode(windowed, use_3d, false);
}

void ScreenSystem::enable_custom_cursors(bool enabled) {
  if (Quib::gQuibAppBase != nullptr) Quib::gQuibAppBase->EnableCustomCursors(enabled);
}

bool ScreenSystem::custom_cursors_enabled() const {
  return Quib::gQuibAppBase != nullptr && Quib::gQuibAppBase->customCursorsEnabled;
}

bool ScreenSystem::has_working_3d() const {
  return Quib::gQuibAppBase != nullptr && Quib::gQuibAppBase->Is3DRecommended();
}

bool ScreenSystem::is_3d_mode() const {
  return Quib::gQuibAppBase != nullptr && Quib::gQuibAppBase->Is3DMode();
}

math::Point2<int> ScreenSystem::map_point_(int32_t lparam) const {
  int x = signed_low(lparam);
  int y = signed_high(lparam);
  if (widget_manager_ != nullptr) widget_manager_->RemapMouse(x, y);
  return {x, y};
}

bool ScreenSystem::top_fading_() const {
  const auto* top = dynamic_cast<const BasicScreen*>(top_screen());
  return top != nullptr && top->push_effect() != nullptr;
}

bool ScreenSystem::top_shown() const {
  // Input comes in at the start of a loop turn; the frames of the turns
  // before may not have shown a screen that came up since (several steps run
  // to a frame on a busy machine, and frames are spaced while data loads).
  if (top_fading_()) return false;
  return !presented_once_ || presented_changes_ == top_changes_;
}

bool ScreenSystem::follow_button_(uint32_t msg) {
  int button = -1;
  bool down = false;
  bool second = false;
  switch (msg) {
    case message::left_double_click:
      second = true;
      [[fallthrough]];
    case message::left_down:
      down = true;
      [[fallthrough]];
    case message::left_up:
      button = 0;
      break;
    case message::right_double_click:
      second = true;
      [[fallthrough]];
    case message::right_down:
      down = true;
      [[fallthrough]];
    case message::right_up:
      button = 1;
      break;
    case message::middle_down:
      down = true;
      [[fallthrough]];
    case message::middle_up:
      button = 2;
      break;
    default:
      return true;
  }
  const bool acts = screen_presses_.follow(button, down, second, top_changes_, down && !top_shown(), steps_,
                                          double_press_steps());
  // A left release that cannot act still ends what its press held.
  return acts || msg == message::left_up;
}

bool ScreenSystem::widget_button_acts(int click_code, bool down) {
  const int button = click_code < 0 ? 1 : click_code == 3 ? 2 : 0;
  const bool second = click_code == 2 || click_code == -2;
  return widget_presses_.follow(button, down, second, top_changes_, down && !top_shown(), steps_,
                                double_press_steps());
}

std::uint64_t ScreenSystem::double_press_steps() {
  // Half a second of the game's clock, counted in its steps.
  const float step = config_dt.get();
  return step > 0.0f ? static_cast<std::uint64_t>(std::ceil(0.5f / step)) : 16;
}

bool ScreenSystem::follow_keyboard_(PressRuns& runs, uint32_t msg, uint32_t wparam, int32_t lparam) {
  switch (msg) {
    case message::key_down:
    case message::sys_key_down:
    case message::key_up:
    case message::sys_key_up: {
      const bool down = msg == message::key_down || msg == message::sys_key_down;
      return runs.follow_key(static_cast<int>(wparam & 0xFF), down, repeat_bit(lparam), top_changes_,
                             !top_shown(), steps_, double_press_steps());
    }
    case message::character:
    case message::sys_character:
      // Text follows no key's run: a letter typed twice lands twice.
      return text_is_own_(wparam) && top_ready_();
    case message::mouse_wheel:
      return top_shown();
    default:
      return true;
  }
}

bool ScreenSystem::widget_input_acts(uint32_t msg, uint32_t wparam, int32_t lparam) {
  if (msg == message::character || msg == message::sys_character) text_waiting_ = false;
  return follow_keyboard_(widget_presses_, msg, wparam, lparam);
}

bool ScreenSystem::widget_text_waits(uint32_t wparam) {
  // The screens take the window's input at their next step, the widget
  // manager at once: text waits until the screens have told whose it is.
  const TextVerdict* verdict = text_verdict_(wparam);
  if (verdict != nullptr && (!verdict->own || top_ready_())) {
    text_waiting_ = false;
    return false;
  }
  if (!text_waiting_) {
    text_waiting_ = true;
    text_waits_since_ = steps_;
  }
  // A screen that never shows itself keeps no text for long.
  return steps_ - text_waits_since_ < 6 * double_press_steps();
}

bool ScreenSystem::note_text_(uint32_t msg, uint32_t wparam, int32_t lparam) {
  const int key = static_cast<int>(wparam & 0xFF);
  switch (msg) {
    case message::key_down:
    case message::sys_key_down:
      if (!repeat_bit(lparam) || !key_held_[static_cast<std::size_t>(key)]) {
        key_queued_at_[static_cast<std::size_t>(key)] = commands_queued();
        key_held_[static_cast<std::size_t>(key)] = true;
        text_key_ = key;
      }
      return true;
    case message::key_up:
    case message::sys_key_up:
      key_held_[static_cast<std::size_t>(key)] = false;
      return true;
    case message::character:
    case message::sys_character: {
      const bool own = text_key_ < 0 || !key_held_[static_cast<std::size_t>(text_key_)] ||
                       key_queued_at_[static_cast<std::size_t>(text_key_)] == commands_queued();
      // Bounded: text the widget manager never takes is forgotten in time.
      if (text_verdicts_.size() >= 256) text_verdicts_.pop_front();
      text_verdicts_.push_back({wparam, own});
      return own;
    }
    default:
      return true;
  }
}

const ScreenSystem::TextVerdict* ScreenSystem::text_verdict_(uint32_t wparam) const {
  for (const TextVerdict& verdict : text_verdicts_)
    if (verdict.ch == wparam) return &verdict;
  return nullptr;
}

bool ScreenSystem::text_is_own_(uint32_t wparam) {
  while (!text_verdicts_.empty()) {
    const TextVerdict verdict = text_verdicts_.front();
    text_verdicts_.pop_front();
    if (verdict.ch == wparam) return verdict.own;
  }
  return true;
}

void ScreenSystem::on_window_message(uint32_t msg, uint32_t wparam, int32_t lparam) {
  const bool key_down = msg == message::key_down || msg == message::sys_key_down;
  const bool key_up = msg == message::key_up || msg == message::sys_key_up;
  const int key = static_cast<int>(wparam);

  count_popup_change_();
  const bool button_acts = follow_button_(msg);
  const bool text_own = note_text_(msg, wparam, lparam);
  const bool key_acts = (msg == message::character || msg == message::sys_character)
                          ? text_own && top_ready_()
                          : follow_keyboard_(screen_presses_, msg, wparam, lparam);
  if (!no_queued_commands()) {
    // The message makes no event, but the state it reports stays true: a lost
    // key-up must not leave a key held, nor a lost move a stale position.
    if (msg == message::mouse_move) {
      input_.set_position(map_point_(lparam));
      pointer_seen_ = true;
    }
    if (key_down) input_.set_key_down(key, true);
    if (key_up) input_.set_key_down(key, false);
    return;
  }
  if (!button_acts) return;
  if (!key_acts) {
    if (key_down) input_.set_key_down(key, true);
    return;
  }
  const bool release_cancelled = !screen_presses_.acts(0, top_changes_);

  switch (msg) {
    case message::nc_mouse_move:
      tooltip_leave_test_(map_point_(lparam));
      break;
    case message::key_down:
    case message::sys_key_down: {
      KeyPressEvent event(input_, key, repeat_bit(lparam));
      dispatch(event);
      break;
    }
    case message::key_up:
    case message::sys_key_up: {
      KeyReleaseEvent event(input_, key);
      dispatch(event);
      break;
    }
    case message::character:
    case message::sys_character: {
      CharEvent event(input_, wparam, repeat_bit(lparam));
      dispatch(event);
      break;
    }
    case message::mouse_move: {
      pointer_seen_ = true;
      const math::Point2<int> point = map_point_(lparam);
      const math::Point2<int> previous = input_.position();
      input_.set_position(point);
      PositionEvent event(input_, point - previous);
      dispatch(event);
      // After the move reached the controls: what is under the pointer now
      // (a hovered button, a shop's item) answers for its tooltip.
      tooltip_leave_test_(point);
      break;
    }
    case message::left_down: {
      click_pressed_ = true;
      popup_press_test_();
      SelectPressEvent event(input_);
      dispatch(event);
      break;
    }
    case message::left_up: {
      if (click_pressed_) ++clicks_;
      click_pressed_ = false;
      SelectReleaseEvent event(input_, release_cancelled);
      dispatch(event);
      break;
    }
    case message::left_double_click: {
      click_pressed_ = true;
      popup_press_test_();
      SelectPressEvent press(input_);
      dispatch(press);
      OpenEvent_ open(input_);
      dispatch(open);
      break;
    }
    case message::right_down: {
      popup_press_test_();
      ContextPressEvent event(input_);
      dispatch(event);
      break;
    }
    case message::right_up: {
      ContextReleaseEvent event(input_);
      dispatch(event);
      break;
    }
    case message::right_double_click: {
      popup_press_test_();
      ContextPressEvent press(input_);
      dispatch(press);
      ContextOpenEvent open(input_);
      dispatch(open);
      break;
    }
    case message::middle_down: {
      popup_press_test_();
      MiddlePressEvent event(input_);
      dispatch(event);
      break;
    }
    case message::middle_up: {
      MiddleReleaseEvent event(input_);
      dispatch(event);
      break;
    }
    case message::mouse_wheel: {
      WheelEvent event(input_, signed_high(static_cast<int32_t>(wparam)));
      dispatch(event);
      break;
    }
    case message::mouse_hover:
      tooltip_hover_(lparam);
      break;
    default:
      break;
  }

  // A key shows its previous state during its own dispatch.
  if (key_down) input_.set_key_down(key, true);
  if (key_up) input_.set_key_down(key, false);
}

void ScreenSystem::collect_(Control& control, std::vector<Receiver>& out) {
  if (!control.is_enabled() || !control.is_visible()) return;
  const auto& children = control.widget()->widgets;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Control* child = control_of(*it)) collect_(*child, out);
  }
  if (control.accepts_event(*current_event_)) out.push_back({&control, control.vitality()});
}

void ScreenSystem::dispatch(events::Event& event) {
  if (!no_queued_commands()) return;
  // The list is taken out for the dispatch, so a nested dispatch gets its own.
  std::vector<Receiver> receivers;
  receivers.swap(receivers_);
  receivers.clear();
  events::Event* const outer_event = current_event_;
  struct Cleanup {
    ScreenSystem& system;
    std::vector<Receiver>& list;
    events::Event* outer;
    ~Cleanup() {
      list.clear();
      if (system.receivers_.capacity() < list.capacity()) system.receivers_.swap(list);
      system.current_event_ = outer;
    }
  } cleanup{*this, receivers, outer_event};
  current_event_ = &event;

  // A move changes the look only of the controls the mouse sees where the
  // pointer was or is now (hover, drag): those are drawn again, before and
  // after it, and the rest of a still screen is not. (A control the mouse
  // does not see, such as the cursor's listener over the whole window, has
  // no look that follows the pointer; nor has one that says so, such as a
  // screen's root, or that marks what a move changes itself.)
  const auto* move = dynamic_cast<const PositionEvent*>(&event);
  const auto mark_moved_over = [&] {
    const math::Point2<int> now = move->position();
    const math::Point2<int> before = now - move->delta();
    for (Receiver& receiver : receivers)
      // One marked already by a child's mark is left so: the screen under a
      // hovered button would otherwise be drawn again whole.
      if (receiver.token.alive() && receiver.control->widget()->mouseVisible &&
          receiver.control->look_follows_pointer() &&
          !receiver.control->widget()->dirty &&
          (receiver.control->contains(now) || receiver.control->contains(before)))
        receiver.control->mark_dirty();
  };
  // The receivers from `below` on lie under the top screen's root.
  Control* top_root = nullptr;
  std::size_t top_first = 0;
  std::size_t below = SIZE_MAX;
  if (widget_manager_ != nullptr) {
    const auto& top = widget_manager_->widgets;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
      if (Control* control = control_of(*it)) {
        // Other input may change how any control of a screen looks (a
        // pressed look, a key's effect) without the control marking itself:
        // the screens are drawn again after it. A screen that gets no input
        // stays as it is.
        if (move == nullptr) control->mark_dirty();
        const std::size_t first = receivers.size();
        collect_(*control, receivers);
        auto* root = dynamic_cast<ScreenControl*>(control);
        if (top_root == nullptr && root != nullptr && root->screen_is_top()) {
          top_root = root;
          top_first = first;
          below = receivers.size();
        }
      }
    }
  }
  if (move != nullptr) mark_moved_over();
  event.set_taken_by(nullptr);
  const bool ends_a_hold = ends_a_hold_(event);
  Control* const modal_popup = top_modal_popup_();
  // A modal popup stands over all of its screen, whatever of the screen is
  // drawn above it: its own controls have the event first, before the rest
  // of the screen sees it taken.
  if (modal_popup != nullptr && below != SIZE_MAX)
    std::stable_partition(receivers.begin() + static_cast<std::ptrdiff_t>(top_first),
                          receivers.begin() + static_cast<std::ptrdiff_t>(below),
                          [&](const Receiver& r) { return within(r.control, modal_popup); });
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    if (i >= below) {
      // The top screen takes every event (also while its fade hides it): a
      // control under it sees one only to end what it held, taken.
      if (!ends_a_hold) break;
      if (event.taken_by() == nullptr) event.set_taken_by(top_root);
    }
    const Receiver& receiver = receivers[i];
    if (!receiver.token.alive()) continue;
    // Under the top screen's modal popup, its screen's other controls (the
    // popup's holders too) fare as those under the top screen.
    if (modal_popup != nullptr && i < below && !within(receiver.control, modal_popup) &&
        within(receiver.control, top_root)) {
      if (!ends_a_hold) continue;
      if (event.taken_by() == nullptr) event.set_taken_by(modal_popup);
    }
    if (receiver.control->on_event(event) && event.taken_by() == nullptr)
      event.set_taken_by(receiver.control);
  }
  if (move != nullptr) mark_moved_over();
}

bool ScreenSystem::ends_a_hold_(const events::Event& event) {
  return dynamic_cast<const PositionEvent*>(&event) != nullptr ||
         dynamic_cast<const SelectReleaseEvent*>(&event) != nullptr ||
         dynamic_cast<const ContextReleaseEvent*>(&event) != nullptr ||
         dynamic_cast<const MiddleReleaseEvent*>(&event) != nullptr ||
         dynamic_cast<const KeyReleaseEvent*>(&event) != nullptr;
}

void ScreenSystem::tooltip_leave_test_(math::Point2<int> point) {
  if (tooltip_ && !tooltip_stays_at_(point)) hide_tooltip();
  // What is under the pointer now answers for its shape too.
  show_pointer_shape_at_(point);
}

bool ScreenSystem::tooltip_stays_at_(math::Point2<int> point) {
  const bool inside = tooltip_->contains(point);
  // One that takes clicks is reached through its box, over other controls.
  if (inside && tooltip_->takes_clicks()) return true;
  // One placed aside of the pointer stays while what it names is under it.
  if (!inside && !(tooltip_place_ && tooltip_explains_control_)) return false;
  // One placed by its caller explains nothing known here: its box decides.
  if (!tooltip_explains_control_) return true;
  // A tooltip names the control under the pointer, and it only: the box of a
  // wide one stands over its neighbours.
  return tooltip_at_(point) == tooltip_;
}

std::shared_ptr<Tooltip> ScreenSystem::find_tooltip_(Control& control, math::Point2<int> point, Control** named) {
  if (!control.is_enabled() || !control.is_visible() || !control.contains(point)) return nullptr;
  const auto& children = control.widget()->widgets;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Control* child = control_of(*it)) {
      if (auto found = find_tooltip_(*child, point, named)) return found;
    }
  }
  std::shared_ptr<Tooltip> own = control.tooltip();
  if (own && named != nullptr) *named = &control;
  return own;
}

std::shared_ptr<Tooltip> ScreenSystem::tooltip_at_(math::Point2<int> point, Control** named) {
  if (widget_manager_ == nullptr) return nullptr;
  const auto& top = widget_manager_->widgets;
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    Control* control = control_of(*it);
    if (control == nullptr) continue;
    const bool screen = dynamic_cast<ScreenControl*>(control) != nullptr;
    if (Control* popup = top_modal_popup_(); popup != nullptr && within(popup, control)) control = popup;
    if (auto found = find_tooltip_(*control, point, named)) return found;
    // Screens below the top one never show tooltips.
    if (screen) break;
  }
  return nullptr;
}

void ScreenSystem::tooltip_hover_(int32_t lparam) {
  if (tooltip_ && (widget_manager_ == nullptr || widget_manager_->popupWidget == nullptr))
    tooltip_.reset();  // the manager dropped its popup on a click outside it
  const math::Point2<int> point = map_point_(lparam);
  if (tooltip_ && tooltip_stays_at_(point)) return;
  Control* named = nullptr;
  std::shared_ptr<Tooltip> found = tooltip_at_(point, &named);
  if (!found) {
    hide_tooltip();
    return;
  }
  show_tooltip(found, point.x(), point.y());
  if (tooltip_place_ && named != nullptr) tooltip_place_(*found, point, *named);
  tooltip_explains_control_ = true;
}

void ScreenSystem::set_tooltip(std::shared_ptr<Tooltip> tooltip) {
  std::shared_ptr<Tooltip> previous = std::move(tooltip_);
  tooltip_ = std::move(tooltip);
  tooltip_explains_control_ = false;
  if (widget_manager_ == nullptr) return;
  widget_manager_->RemovePopup();
  if (tooltip_) widget_manager_->AddPopup(tooltip_->widget());
}

void ScreenSystem::show_tooltip(std::shared_ptr<Tooltip> tooltip, int x, int y) {
  if (!tooltip) {
    hide_tooltip();
    return;
  }
  set_tooltip(tooltip);
  const auto d = tooltip->dimensions();
  int px = x - d.width() / 2;
  if (px < 0) px = 0;
  if (px + d.width() > screen_width_) px = screen_width_ - d.width();
  int py = y - d.height() + 2;
  if (py < 0) py = 0;
  const math::Point2<int> offset = tooltip->offset();
  tooltip->set_position({px - offset.x(), py - offset.y()});
}

Control* ScreenSystem::shown_popup() const {
  return popup_ != nullptr && popup_alive_.alive() ? popup_ : nullptr;
}

void ScreenSystem::show_popup(Control& control) {
  remove_popup();
  note_shown();
  popup_ = &control;
  popup_alive_ = control.vitality();
  if (widget_manager_ == nullptr) return;
  widget_manager_->AddWidget(control.widget());
  // A tooltip shown now stays above it.
  if (tooltip_) widget_manager_->BringToFront(tooltip_->widget());
}

void ScreenSystem::remove_popup() {
  Control* shown = shown_popup();
  popup_ = nullptr;
  popup_alive_ = {};
  if (shown == nullptr || widget_manager_ == nullptr) return;
  if (shown->widget()->parent == widget_manager_) widget_manager_->RemoveWidget(shown->widget());
}

void ScreenSystem::popup_press_test_() {
  Control* shown = shown_popup();
  if (shown != nullptr && !shown->contains(input_.position())) remove_popup();
}

void ScreenSystem::hide_tooltip() {
  if (!tooltip_) return;
  // The tooltip may die with the last reference: its widget leaves first.
  std::shared_ptr<Tooltip> shown = std::move(tooltip_);
  if (widget_manager_ != nullptr) widget_manager_->RemovePopup();
}

}  // namespace orvan::tandel
