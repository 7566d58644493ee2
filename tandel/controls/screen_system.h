#pragma once
// The layer's screen system: the screen stack of orvan::screens together
// with the input translator, which turns window messages into events and
// offers each event to the interested controls of every stacked screen.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "tandel/controls/events.h"
#include "tandel/controls/input.h"
#include "tandel/controls/press_runs.h"
#include "tandel/screens/screen_system.h"
#include "tandel/spots/vitality_informer.h"

namespace Quib {
class WidgetManager;
}

namespace orvan::tandel {

class BasicScreen;
class Control;
class ResourceManager;
class Tooltip;

// Window message numbers the translator knows.
namespace message {
constexpr uint32_t nc_mouse_move = 0x00A0;
constexpr uint32_t key_down = 0x0100;
constexpr uint32_t key_up = 0x0101;
constexpr uint32_t character = 0x0102;
constexpr uint32_t sys_key_down = 0x0104;
constexpr uint32_t sys_key_up = 0x0105;
constexpr uint32_t sys_character = 0x0106;
constexpr uint32_t mouse_move = 0x0200;
constexpr uint32_t left_down = 0x0201;
constexpr uint32_t left_up = 0x0202;
constexpr uint32_t left_double_click = 0x0203;
constexpr uint32_t right_down = 0x0204;
constexpr uint32_t right_up = 0x0205;
constexpr uint32_t right_double_click = 0x0206;
constexpr uint32_t middle_down = 0x0207;
constexpr uint32_t middle_up = 0x0208;
constexpr uint32_t mouse_wheel = 0x020A;
constexpr uint32_t mouse_last = 0x020D;
constexpr uint32_t mouse_hover = 0x02A1;
constexpr uint32_t mouse_leave = 0x02A3;
constexpr uint32_t application = 0x8000;
}  // namespace message

class ScreenSystem : public screens::ScreenSystem {
 public:
  // The steps within which a key's second press is one with its first.
  static std::uint64_t double_press_steps();
  // The manager is the root of the widget tree; neither is owned and either
  // may be null. The program gives its manager here; the setter is for tests.
  explicit ScreenSystem(Quib::WidgetManager* widget_manager,
                        ResourceManager* resource_manager = nullptr);
  ~ScreenSystem() override;

  Quib::WidgetManager* widget_manager() const { return widget_manager_; }
  void set_widget_manager(Quib::WidgetManager* manager) { widget_manager_ = manager; }
  ResourceManager* resource_manager() const { return resource_manager_; }
  // The width tooltips are kept inside; the default is the program's window width.
  void set_screen_width(int width) { screen_width_ = width; }

  // Translates one window message and dispatches what it makes. While a
  // screen command is queued no event is made, but the cursor position and
  // the key flags still follow the message.
  void on_window_message(uint32_t message, uint32_t wparam, int32_t lparam);
  // Offers the event to every visible, enabled, interested control, from the
  // topmost down and children before their parent; the first that takes it
  // is its taken-by. Nothing while screen commands are queued.
  void dispatch(events::Event& event);

  void show_tooltip(std::shared_ptr<Tooltip> tooltip, int x, int y);
  // Places a tooltip shown for the control it names, the pointer at
  // `pointer`, after show_tooltip has put it over the pointer; none keeps
  // that place.
  using TooltipPlace = std::function<void(Tooltip& tooltip, math::Point2<int> pointer, const Control& named)>;
  void set_tooltip_place(TooltipPlace place) { tooltip_place_ = std::move(place); }
  void set_tooltip(std::shared_ptr<Tooltip> tooltip);
  void hide_tooltip();
  const std::shared_ptr<Tooltip>& shown_tooltip() const { return tooltip_; }

  // Shows the control (not owned, placed by the caller) above the screens
  // until a press falls outside it or remove_popup. It keeps apart from the
  // tooltips, which come and go while it stays. A second popup replaces it.
  void show_popup(Control& control);
  void remove_popup();
  // The popup shown now, or null.
  Control* shown_popup() const;

  // The tooltip and the pointer's shape follow what is under the pointer:
  // after every move, push and pop, and when the owner asks (something
  // opened or closed under a still pointer). A tooltip that names no control
  // under the pointer on the top screen is hidden.
  void follow_pointer();
  // The shape the topmost control under the point on the top screen (or
  // above it) asks for: the arrow where none does, pointer_shape_widgets_own
  // over a framework widget.
  int pointer_shape_at(math::Point2<int> point);
  // The shape shown last (none before any).
  int pointer_shape() const { return pointer_shape_; }

  // Modal screens on the stack now.
  int modal_screen_count() const { return modal_screens_; }

  // The application's cursor; 0 without an application.
  int cursor() const;
  // Changes it only when different.
  void set_cursor(int id);
  // False remembers the cursor and hides it (id 11); true restores it.
  void show_cursor(bool show);

  // Display settings of the application (nothing without one).
  void switch_screen_mode(bool windowed, bool use_3d);
  void enable_custom_cursors(bool enabled);
  bool custom_cursors_enabled() const;
  bool has_working_3d() const;
  bool is_3d_mode() const;

  const Input& input() const { return input_; }
  Input& input() { return input_; }
  // The left clicks (press and release) that reached the screens so far.
  std::uint64_t clicks() const { return clicks_; }
  // The event being dispatched, or null.
  const events::Event* current_event() const { return current_event_; }
  // Counts the changes of the stack's top (pushes and pops) so far: a press
  // begun before the latest acts on no screen.
  std::uint64_t top_changes() const { return top_changes_; }
  // Something the player did not see when the press began opened over the
  // screens (a popup): it counts as a change of the top. The top screen's
  // modal popup counts as one as it opens and as it closes, unasked.
  void note_shown() { ++top_changes_; }
  // A press (a ClickCode: 1 left, 2 left double, -1 right, -2 right double,
  // 3 middle) or release that the widget manager is about to give its own
  // widgets; false when it is to act on none, as on the screens: one begun
  // before the top changed, or swallowed by a fade.
  bool widget_button_acts(int click_code, bool down);
  // The same for a key's press, repeat or release, typed text or a turn of
  // the wheel (a window message) that the widget manager is about to give
  // its own widgets (an edit field).
  bool widget_input_acts(uint32_t message, uint32_t wparam, int32_t lparam);
  // Typed text (a character message) that the widget manager is about to
  // give its own widgets waits, as it came, while the screen it was typed
  // for is not shown yet: letters typed into a form as it opens are kept.
  bool widget_text_waits(uint32_t wparam);
  // The top screen is shown: its fade in is over (or it has none) and a
  // frame showing it has been presented. Input acts only then, and only on it.
  bool top_shown() const;
  // A frame of the screens as they stand now has reached the player.
  void frame_presented() {
    presented_changes_ = top_changes_;
    presented_once_ = true;
  }

 protected:
  // A layer screen's shade and root join the widget tree; popping takes
  // them out again.
  void on_screen_pushed(screens::Screen& screen) override;
  void on_modal_screen_pushed(screens::Screen& screen) override;
  void on_screen_popped() override;
  // After a step that pushed or popped a screen or opened or closed a modal
  // popup, and once more at the next step: a move where the pointer stands,
  // then follow_pointer. After any other change of the widget tree (a
  // control added, removed, shown, hidden, enabled or disabled): the move,
  // and the tooltip kept only while it names what is under the pointer.
  void on_update() override;
  // Shows a pointer shape: the application's hand or arrow cursor; an owner
  // with more shapes shows its own.
  virtual void show_pointer_shape(int shape);

 private:
  friend class BasicScreen;
  // A basic screen that dies while on the stack leaves its hole behind: the
  // pop that meets the hole later cannot tell what it held, so the screen's
  // own hide steps and the modal count are settled now.
  void basic_screen_dying_(BasicScreen& screen);
  // Only the top screen's widgets hold the widget manager's keyboard focus.
  void leave_focus_to_(BasicScreen& top);

  struct Receiver {
    Control* control;
    VitalityToken token;
  };
  math::Point2<int> map_point_(int32_t lparam) const;
  // A mouse button's message; false when it is not to be dispatched.
  bool follow_button_(uint32_t msg);
  // A key's press, repeat or release, typed text or a turn of the wheel, as
  // followed in `runs`; false when it is to act on nothing.
  bool follow_keyboard_(PressRuns& runs, uint32_t msg, uint32_t wparam, int32_t lparam);
  void collect_(Control& control, std::vector<Receiver>& out);
  // The top screen is still fading in.
  bool top_fading_() const;
  // A release or a move: what a control under the top screen may still see,
  // to end a press or a hover it held.
  static bool ends_a_hold_(const events::Event& event);
  // Hides the shown tooltip unless it still stands for what is under the
  // point, and shows the pointer's shape there.
  void tooltip_leave_test_(math::Point2<int> point);
  void show_pointer_shape_at_(math::Point2<int> point);
  int find_pointer_shape_(Control& control, math::Point2<int> point);
  bool tooltip_stays_at_(math::Point2<int> point);
  void tooltip_hover_(int32_t lparam);
  std::shared_ptr<Tooltip> find_tooltip_(Control& control, math::Point2<int> point, Control** named = nullptr);
  // The tooltip of the deepest control at the point on the top screen (or
  // above it), else null.
  std::shared_ptr<Tooltip> tooltip_at_(math::Point2<int> point, Control** named = nullptr);
  void popup_press_test_();
  // The top screen's modal popup, else null.
  Control* top_modal_popup_() const;
  // A modal popup opened or closed since the last look: the top changed.
  void count_popup_change_();
  // The widget tree's changes so far (nothing without a manager).
  std::uint64_t tree_changes_() const;
  // Notes a key's press or release, or typed text, as the window gives it:
  // text belongs to the key held that typed it, and is the top's own unless
  // that key's press began before a screen command was queued (text pasted
  // or composed, typed by no key held, is always its own). Answers for text
  // whether it is the top's own.
  bool note_text_(uint32_t msg, uint32_t wparam, int32_t lparam);
  // The verdict of the text `wparam` as the window gave it, taken; text the
  // window never gave the screens is the top's own.
  bool text_is_own_(uint32_t wparam);
  // Input may act on the top now: it is shown and no command is queued.
  bool top_ready_() const { return no_queued_commands() && top_shown(); }

  Quib::WidgetManager* widget_manager_;
  ResourceManager* resource_manager_;
  Input input_;
  std::uint64_t clicks_ = 0;
  bool click_pressed_ = false;
  std::vector<Receiver> receivers_;
  events::Event* current_event_ = nullptr;
  std::shared_ptr<Tooltip> tooltip_;
  TooltipPlace tooltip_place_;
  // Shown on a rest of the pointer for the control under it (not by a caller).
  bool tooltip_explains_control_ = false;
  Control* popup_ = nullptr;
  VitalityToken popup_alive_;
  int screen_width_ = 800;
  int saved_cursor_ = 0;
  int pointer_shape_ = 0;
  bool pointer_follows_screens_ = false;
  bool top_was_fading_ = false;
  // The top screen's modal popup at the last step: one that opens or closes
  // under a still pointer changes what it is over.
  Control* modal_popup_seen_ = nullptr;
  // The top screen's modal popup as the presses last counted it.
  Control* modal_popup_counted_ = nullptr;
  // The widget tree's changes the still pointer was last told of.
  std::uint64_t tree_changes_told_ = 0;
  // A move has told where the pointer is.
  bool pointer_seen_ = false;
  // The last step told the still pointer of a change: the next tells it again.
  bool tell_again_ = false;
  int modal_screens_ = 0;
  // The presses and keys that reached the screens, and those that reached
  // the widget manager's own widgets (a list, an edit field, a slider) as
  // the window gave them, before the screens had them.
  PressRuns screen_presses_;
  PressRuns widget_presses_;
  std::uint64_t top_changes_ = 0;
  // The top change the latest presented frame showed; a system never drawn
  // (driven alone) counts each top as shown once it is placed.
  std::uint64_t presented_changes_ = 0;
  // The steps taken: a key's second press is told by them, the same in a
  // replay.
  std::uint64_t steps_ = 0;
  bool presented_once_ = false;
  // Each key's press: the commands queued when it began, and whether it is held.
  std::array<std::uint64_t, PressRuns::key_count> key_queued_at_{};
  std::array<bool, PressRuns::key_count> key_held_{};
  int text_key_ = -1;
  // The text the window gave, in order, with whether it is the top's own,
  // until the widget manager has it.
  struct TextVerdict {
    uint32_t ch;
    bool own;
  };
  std::deque<TextVerdict> text_verdicts_;
  // The first verdict of the text `wparam` not taken yet, else null.
  const TextVerdict* text_verdict_(uint32_t wparam) const;
  // The step the first text now waiting began to wait at.
  bool text_waiting_ = false;
  std::uint64_t text_waits_since_ = 0;
};

}  // namespace orvan::tandel
