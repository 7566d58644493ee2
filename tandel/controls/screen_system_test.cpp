/*
 * Drives a ScreenSystem with raw window messages and checks which controls see which events, in
 * what order, and what input, popup and tooltip state is left behind. A fixture stacks two screens
 * whose buttons write a line per event into one shared log, and the tests compare that log with
 * the lines they expect. Pushes and pops are requests that take effect in tick(), so a test steps
 * the system before it relies on the new top screen. Further fixtures build on the same stack to
 * hover controls and follow the tooltip and popup through the system and the widget manager.
 */
#include "tandel/controls/screen_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/widgets/widget_manager.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "tandel/controls/dispatch_test_support.h"
#include "tandel/controls/tooltip.h"

namespace orvan::tandel {
namespace {

using test::Log;
using test::RecordingControl;
using test::TestScreen;

// Packs a point the way a mouse message carries it. Negative coordinates survive the trip: at(7,
// -3) is read back as 7,-3 in the field test below.
int32_t at(int x, int y) { return static_cast<int32_t>(platform::MakeLParam(x, y)); }

// The pointer form of dynamic_cast gives null for another event type instead of throwing, so this
// works as a plain yes/no predicate.
bool is_press(const events::Event& e) {
  return dynamic_cast<const SelectPressEvent*>(&e) != nullptr;
}

// Two stacked screens: "lower" under "upper", each with a button; the
// buttons overlap at (50, 50).
class DispatchTest : public testing::Test {
 protected:
  // The system keeps working on the manager it is given here, so manager_ has to be declared
  // before system_: members are built in that order and destroyed in the reverse one.
  DispatchTest() : manager_(nullptr), system_(&manager_) {
    lower_ = std::make_unique<TestScreen>(system_, nullptr, "lower");
    upper_ = std::make_unique<TestScreen>(system_, nullptr, "upper");
    // Both pushes only queue a request. The tick below carries them out, so each test starts with
    // "upper" on top and nothing pending.
    system_.push_screen(*lower_);
    system_.push_modal_screen(*upper_);
    system_.tick();
    for (auto* b : {&lower_button_, &upper_button_}) {
      b->set_dimensions({100, 100});
      // The buttons take select presses and leave other events untaken, which is why a press on
      // the upper one is the last line logged for it.
      b->take = is_press;
    }
    lower_->root().add_child(lower_button_);
    upper_->root().add_child(upper_button_);
  }
  // Destroys the screens first, the top one before the one under it, while the buttons, the system
  // and the log still exist. Left to the members' own order, the buttons would go before the
  // screens.
  ~DispatchTest() override {
    upper_.reset();
    lower_.reset();
  }

  // Dispatch happens inside the call, so the log is complete when it returns. The default lparam
  // of 0 does not move the pointer for a click: a click event reports the position of the last
  // move.
  void send(uint32_t message, uint32_t wparam = 0, int32_t lparam = 0) {
    system_.on_window_message(message, wparam, lparam);
  }
  // Pushes `next` modally with `button` covering its corner, and steps once.
  void push_with_button(TestScreen& next, RecordingControl& button) {
    button.set_dimensions({100, 100});
    next.root().add_child(button);
    system_.push_modal_screen(next);
    system_.tick();
  }
  // The events of the buttons only.
  Log buttons() const {
    // rfind with position 0 can match only at the start of the line, so it is a prefix test. It
    // also lets "upper_button_inner" through, while lines such as "cancelled" or "doomed ..." are
    // left out and need a look at log_ itself.
    Log out;
    for (const auto& line : log_)
      if (line.rfind("lower_button", 0) == 0 || line.rfind("upper_button", 0) == 0)
        out.push_back(line);
    return out;
  }

  // Declared ahead of the buttons, which hold its address and may still write to it until they are
  // destroyed.
  Log log_;
  Quib::WidgetManager manager_;
  ScreenSystem system_;
  std::unique_ptr<TestScreen> lower_, upper_;
  RecordingControl lower_button_{&log_, "lower_button"};
  RecordingControl upper_button_{&log_, "upper_button"};
};

// A control under the top screen sees a move or a release, taken, to end a
// hover or a press it held, and no other event: none can act there.
TEST_F(DispatchTest, UnderTheTopScreenAControlSeesOnlyMovesAndReleasesTaken) {
  // Puts the pointer where the buttons overlap. The clicks after it carry no position and act at
  // this point.
  send(message::mouse_move, 0, at(50, 50));
  send(message::left_down);
  send(message::left_up);
  send(message::right_down);
  send(message::right_up);
  // The wheel's turn travels in the high word of wparam, hence the shift.
  send(message::mouse_wheel, 120 << 16);
  send(message::key_down, 13, 0);
  send(message::character, 'a', 0);
  send(message::key_up, 13, 0);
  // Each event goes from the top down, so the upper button's line comes first. The lower button
  // has lines only for the move and the releases, each with the "taken" mark; presses, the wheel
  // and the character leave none.
  EXPECT_EQ(buttons(),
            (Log{"upper_button move", "lower_button move taken", "upper_button select_press",
                 "upper_button select_release", "lower_button select_release taken",
                 "upper_button context_press", "upper_button context_release",
                 "lower_button context_release taken", "upper_button wheel", "upper_button key_press",
                 "upper_button char", "upper_button key_release", "lower_button key_release taken"}));
}

TEST_F(DispatchTest, TheTopScreensRootShutsTheScreensBelowOut) {
  // A plain push over the modal screen: its root takes everything first.
  TestScreen top(system_, nullptr, "top");
  // This button gets no `take` predicate, so it is not the button that keeps the press from the
  // screens below.
  RecordingControl top_button(&log_, "top_button");
  top_button.set_dimensions({10, 10});
  top.root().add_child(top_button);
  system_.push_screen(top);
  system_.tick();
  send(message::left_down);
  // Compares the whole log rather than buttons(), so a line from any recording control in the
  // stack would fail the test.
  EXPECT_EQ(log_, (Log{"top_button select_press"}));
}

// A child is put inside the upper button to show that hiding or disabling a parent silences its
// whole subtree, and that undoing it brings both back.
TEST_F(DispatchTest, HiddenOrDisabledSubtreesAreSkipped) {
  RecordingControl inner(&log_, "upper_button_inner");
  upper_button_.add_child(inner);
  upper_button_.hide();
  send(message::left_down);
  // The lower button stays silent too: a press that finds nothing on the modal top screen does not
  // fall through to the screen below.
  EXPECT_EQ(buttons(), Log{});
  log_.clear();
  upper_button_.set_visible(true);
  upper_button_.disable();
  send(message::left_down);
  EXPECT_EQ(buttons(), Log{});
  log_.clear();
  upper_button_.set_enabled(true);
  send(message::left_down);
  // The child is offered the press before its parent. It does not take it, so the parent still
  // gets its turn.
  EXPECT_EQ(buttons(), (Log{"upper_button_inner select_press", "upper_button select_press"}));
}

TEST_F(DispatchTest, ASecondEventOfADoubleClickIsDroppedAfterAPushRequest) {
  TestScreen next(system_, nullptr, "next");
  // The `also` hook runs while the button handles an event, so the push is requested in the middle
  // of the dispatch.
  upper_button_.also = [&](const events::Event& e) {
    if (is_press(e)) system_.push_screen(next);
  };
  send(message::left_double_click);
  // A double click makes a press and then an open, as the next test shows. The open is missing
  // here because the push was already waiting when its turn came.
  EXPECT_EQ(buttons(), (Log{"upper_button select_press"}));
  // Carries out the push while `next` is still alive.
  system_.tick();
  log_.clear();
  // The hook refers to the local `next`, and the button outlives this test body, so the hook must
  // not stay in place.
  upper_button_.also = nullptr;
}

TEST_F(DispatchTest, WithoutARequestADoubleClickIsAPressAndAnOpen) {
  // Narrows the upper button to cursor events, while the lower one below refuses everything, so
  // the expected log is one button's sequence.
  upper_button_.interest = [](const events::Event& e) {
    return dynamic_cast<const CursorEvent*>(&e) != nullptr;
  };
  lower_button_.interest = [](const events::Event&) { return false; };
  send(message::left_double_click);
  send(message::right_double_click);
  send(message::middle_down);
  send(message::middle_up);
  send(message::right_up);
  // Each double click gives two events, press before open, and a middle or right button message
  // gives one.
  EXPECT_EQ(buttons(),
            (Log{"upper_button select_press", "upper_button open", "upper_button context_press",
                 "upper_button context_open", "upper_button middle_press",
                 "upper_button middle_release", "upper_button context_release"}));
}

TEST_F(DispatchTest, MessagesDroppedWhileACommandIsPendingStillUpdateTheState) {
  TestScreen next(system_, nullptr, "next");
  // Pressed before the push is requested, so that the release sent later has a held key to clear.
  send(message::key_down, 0x41, 0);
  // No tick follows, so the request stays pending for all the messages below.
  system_.push_screen(next);
  log_.clear();
  send(message::mouse_move, 0, at(30, 40));
  send(message::key_up, 0x41, 0);
  send(message::key_down, 0x42, 0);
  send(message::left_down);
  EXPECT_TRUE(log_.empty());  // no event while the push waits
  // The position and the key table follow the messages even though no control heard of them;
  // otherwise 0x41 would still count as held once dispatch resumes.
  EXPECT_EQ(system_.input().position(), math::Point2<int>(30, 40));
  EXPECT_FALSE(system_.input().is_key_down(0x41));
  EXPECT_TRUE(system_.input().is_key_down(0x42));
  // Lets the waiting push run while `next` still exists.
  system_.tick();
}

// A press acts only on the screens it began on: once the top changed (a
// push or a pop) its release is cancelled (it lets go, acts on nothing), the
// second press of its double click and a held key's repeats reach no screen.
// A press begun after the change acts as usual.
TEST_F(DispatchTest, APressBegunBeforeTheTopChangedActsOnNoScreen) {
  // "next" comes and goes over the buttons' screens.
  TestScreen next(system_, nullptr, "next");
  next.root().hide();
  // Each helper requests the change and steps at once, so the top has really changed before the
  // next message is sent.
  const auto push = [&] {
    system_.push_modal_screen(next);
    system_.tick();
  };
  const auto pop = [&] {
    system_.pop_screen();
    system_.tick();
  };
  // Keeps the lower button out of the log, so that the expected lines follow the upper button
  // alone.
  lower_button_.interest = [](const events::Event&) { return false; };
  upper_button_.also = [&](const events::Event& e) {
    if (auto* r = dynamic_cast<const SelectReleaseEvent*>(&e))
      log_.push_back(r->cancelled() ? "cancelled" : "released");
  };
  // Counts in log_ because the "cancelled" and "released" marks have no button name in front, so
  // buttons() would drop them.
  const auto count = [&](const char* what) { return std::count(log_.begin(), log_.end(), what); };
  // This press begins with "upper" on top and its release arrives under "next". It gives the first
  // of the three cancelled releases.
  send(message::left_down);
  push();
  send(message::left_up);
  // Reads as the second half of the earlier click, so neither a press nor an open is logged; its
  // release below is the second one cancelled.
  send(message::left_double_click);
  send(message::left_up);
  send(message::key_down, 0x41, 0);
  pop();
  // Bit 30 of lparam says that the key was already down, which marks an auto-repeat. The key went
  // down while "next" was on top, so the repeat does not act on the revealed screen.
  send(message::key_down, 0x41, 1 << 30);
  send(message::key_up, 0x41, 0);
  push();
  // Begun over "next" and released after the pop: the third cancelled release. It has no "taken"
  // mark because "upper" is on top again by then.
  send(message::left_down);
  pop();
  send(message::left_up);
  // While "next" is on top only the releases reach the buttons under it.
  EXPECT_EQ(buttons(), (Log{"upper_button select_press", "upper_button select_release taken",
                            "upper_button select_release taken", "upper_button key_release",
                            "upper_button select_release"}));
  EXPECT_EQ(count("cancelled"), 3);
  EXPECT_EQ(count("released"), 0);
  // Past a double press's time, the key's press is a new one.
  for (int i = 0; i < 20; ++i) system_.tick();
  // Starts a fresh log, so the counts below cover only presses begun after the last change.
  log_.clear();
  send(message::left_down);
  send(message::left_up);
  send(message::left_double_click);
  send(message::key_down, 0x41, 0);
  send(message::key_down, 0x41, 1 << 30);
  // The repeat now gets through as a second key_press, since its first press acted on this same
  // screen.
  EXPECT_EQ(buttons(), (Log{"upper_button select_press", "upper_button select_release",
                            "upper_button select_press", "upper_button open",
                            "upper_button key_press", "upper_button key_press"}));
  // One, not two: the double click is never followed by a left_up here.
  EXPECT_EQ(count("released"), 1);
}

// Once frames are presented, a screen counts as shown only when one has
// shown it on top: a press, a key or typed text that comes between its
// arrival and that frame (a busy machine runs several steps to a frame)
// acts on nothing, and one begun after the frame acts.
TEST_F(DispatchTest, ATopScreenNoFrameHasShownYetTakesNoInput) {
  // The first presented frame switches on the rule that the top screen must have been shown. Tests
  // that never call this are not held to it.
  system_.frame_presented();
  TestScreen next(system_, nullptr, "next");
  RecordingControl next_button{&log_, "next_button"};
  // The tick inside makes "next" the top screen, but no frame is presented after it, so
  // top_shown() is still false.
  push_with_button(next, next_button);
  EXPECT_FALSE(system_.top_shown());
  send(message::left_down);
  send(message::left_up);
  send(message::key_down, platform::vk::Escape, 0);
  send(message::key_up, platform::vk::Escape, 0);
  send(message::character, 'a', 0);
  send(message::mouse_wheel, 120u << 16, 0);
  // A copy taken before the frame, so the loop further down judges only what was logged while the
  // screen was unseen.
  const Log unseen = log_;
  // Lets the double press's time run out, so the Escape sent below counts as a new press and not
  // as the second half of the earlier one.
  for (int i = 0; i < 20; ++i) system_.tick();
  system_.frame_presented();
  EXPECT_TRUE(system_.top_shown());
  send(message::left_down);
  send(message::key_down, platform::vk::Escape, 0);
  // Releases and moves may arrive, as they only end a press or a hover. Any other line means that
  // an unseen screen was acted on.
  for (const std::string& line : unseen)
    EXPECT_TRUE(line.find("release") != std::string::npos || line.find("move") != std::string::npos) << line;
  // The loop above has ruled out presses before the frame, so these two lines can only come from
  // the messages sent after it.
  EXPECT_NE(std::find(log_.begin(), log_.end(), "next_button select_press"), log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), "next_button key_press"), log_.end());
  // Takes "next" off the stack before the locals it is made of are destroyed.
  system_.pop_screen();
  system_.tick();
}

// A key pressed twice fast is one double press, as two clicks are one
// double click: when its first press closes the top screen, the second acts
// on nothing, not on the screen the first revealed. Pressed again after the
// double press's time, it acts there.
TEST_F(DispatchTest, AKeyPressedTwiceFastActsOnceNotOnTheScreenItsFirstPressRevealed) {
  // "next" closes on the first press, revealing the buttons' screens.
  TestScreen next(system_, nullptr, "next");
  RecordingControl next_button{&log_, "next_button"};
  push_with_button(next, next_button);
  system_.frame_presented();
  // A full press and release, so the second call is a new key press and not an auto-repeat.
  const auto escape = [&] {
    send(message::key_down, platform::vk::Escape, 0);
    send(message::key_up, platform::vk::Escape, 0);
  };
  // Matches the whole line, so an entry with anything after "key_press" would not be counted.
  const auto presses_of = [&](const char* button) {
    return std::count(log_.begin(), log_.end(), std::string(button) + " key_press");
  };
  escape();
  EXPECT_EQ(presses_of("next_button"), 1);
  system_.pop_screen();
  system_.tick();
  next.root().hide();
  // Marks the revealed screen as shown. The second Escape can then be refused only for being half
  // of a double press, not because its screen is unseen.
  system_.frame_presented();
  escape();
  EXPECT_EQ(presses_of("upper_button"), 0) << "the second press acted on the screen the first revealed";
  for (int i = 0; i < 20; ++i) system_.tick();
  escape();
  // The same key on the same screen acts once the ticks have passed, so the count goes from 0 to
  // 1.
  EXPECT_EQ(presses_of("upper_button"), 1);
}

TEST_F(DispatchTest, KeysShowTheirPreviousStateDuringTheirOwnDispatch) {
  std::vector<bool> seen;
  // KeyEvent matches presses and releases alike. The query reads the key's state at the moment of
  // the dispatch.
  upper_button_.also = [&](const events::Event& e) {
    if (auto* k = dynamic_cast<const KeyEvent*>(&e)) seen.push_back(k->is_down(k->key()));
  };
  lower_button_.interest = [](const events::Event&) { return false; };
  send(message::key_down, 0x41, 0);
  send(message::key_down, 0x41, 1 << 30);
  send(message::key_up, 0x41, 0);
  // The table changes after the dispatch: the first press still sees the key up, the repeat sees
  // it down, and so does the release. Only once the release has been handled does the key read as
  // up.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(system_.input().is_key_down(0x41));
}

TEST_F(DispatchTest, EventFieldsComeFromTheMessage) {
  std::vector<std::string> fields;
  // The checks are separate ifs and not a chain, so an event that matched two of the types would
  // add two entries and fail the comparison.
  upper_button_.also = [&](const events::Event& e) {
    if (auto* w = dynamic_cast<const WheelEvent*>(&e))
      fields.push_back("wheel " + std::to_string(w->delta()));
    if (auto* p = dynamic_cast<const PositionEvent*>(&e))
      fields.push_back("move " + std::to_string(p->delta().x()) + "," +
                       std::to_string(p->delta().y()) + " at " + std::to_string(p->position().x()) +
                       "," + std::to_string(p->position().y()));
    if (auto* c = dynamic_cast<const CharEvent*>(&e))
      fields.push_back("char " + std::to_string(c->character()) +
                       (c->is_repeat() ? " repeat" : ""));
    if (auto* k = dynamic_cast<const KeyPressEvent*>(&e))
      fields.push_back("key " + std::to_string(k->key()) + (k->is_repeat() ? " repeat" : ""));
    if (auto* s = dynamic_cast<const SelectPressEvent*>(&e))
      fields.push_back("press at " + std::to_string(s->position().x()) + "," +
                       std::to_string(s->position().y()));
  };
  lower_button_.interest = [](const events::Event&) { return false; };
  send(message::mouse_move, 0, at(10, 20));
  // The delta is counted from the previous move: 7 - 10 = -3 and -3 - 20 = -23.
  send(message::mouse_move, 0, at(7, -3));
  send(message::left_down, 0, at(500, 500));  // a click has no place of its own
  // MakeWParam puts -120 in the high word, and it has to come back signed.
  send(message::mouse_wheel, static_cast<uint32_t>(platform::MakeWParam(0, -120)), 0);
  // 0xE9 is 233, and bit 30 of lparam marks the character as a repeat.
  send(message::character, 0xE9, 1 << 30);
  // A system key message gives the same KeyPressEvent as an ordinary one; 0x12 is the 18 expected
  // below.
  send(message::sys_key_down, 0x12, 0);
  EXPECT_EQ(fields,
            (std::vector<std::string>{"move 10,20 at 10,20", "move -3,-23 at 7,-3", "press at 7,-3",
                                      "wheel -120", "char 233 repeat", "key 18"}));
}

TEST_F(DispatchTest, CharactersAboveTheCodePageArriveAsAQuestionMarkWithTheirWideUnit) {
  struct Case {
    uint32_t wparam;
    int narrow;
    wchar_t wide;
  };
  // Up to 0xFF both values equal the code. From 0x100 the narrow one becomes '?' while the wide
  // one keeps the unit. 0x10141 does not fit 16 bits, so both become '?' instead of being cut down
  // to 0x141.
  const Case cases[] = {
      {'a', 'a', L'a'},    {0xE9, 0xE9, 0xE9},    {0xFF, 0xFF, 0xFF},    {0x100, '?', 0x100},
      {0x141, '?', 0x141}, {0x20AC, '?', 0x20AC}, {0xFFFF, '?', 0xFFFF}, {0x10141, '?', L'?'},
  };
  for (const Case& c : cases) {
    // Start values that no case expects, so a message that makes no character event fails instead
    // of passing on the last round's result.
    int narrow = -1;
    wchar_t wide = 0;
    // Set anew in each round because it refers to that round's locals.
    upper_button_.also = [&](const events::Event& e) {
      if (auto* ch = dynamic_cast<const CharEvent*>(&e)) {
        narrow = ch->character();
        wide = ch->wide_character();
      }
    };
    send(message::character, c.wparam, 0);
    EXPECT_EQ(narrow, c.narrow) << std::hex << c.wparam;
    EXPECT_EQ(wide, c.wide) << std::hex << c.wparam;
  }
}

TEST_F(DispatchTest, UnknownMessagesMakeNoEvent) {
  // The point and key code sent along are plausible ones, so it is the message number alone that
  // has to be turned down.
  for (uint32_t m : {0x0000u, 0x0209u, 0x020Bu, 0x020Cu, 0x0103u, 0x0107u, 0x8001u, 0xFFFFu,
                     message::nc_mouse_move}) {
    send(m, 0x41, at(5, 5));
  }
  EXPECT_TRUE(log_.empty());
  // A key code beyond the table changes nothing.
  send(message::key_down, 0x1234, 0);
  // 0x1234 & 0xFF is 0x34: an oversized code must not wrap round and mark that key as down.
  EXPECT_FALSE(system_.input().is_key_down(0x1234 & 0xFF));
}

TEST_F(DispatchTest, AControlDestroyedDuringTheDispatchIsSkipped) {
  auto doomed = std::make_unique<RecordingControl>(&log_, "doomed");
  upper_->root().add_child(*doomed);
  // The button over the doomed one: it is offered the press first.
  upper_button_.detach();
  // Adding the button again makes it the last child, and so the one in front of the doomed
  // control.
  upper_->root().add_child(upper_button_);
  // Destroys a control that is still waiting for its turn in the running dispatch. Later calls
  // find the pointer empty, and resetting it again does nothing.
  upper_button_.also = [&](const events::Event&) { doomed.reset(); };
  send(message::left_down);
  EXPECT_EQ(buttons(), (Log{"upper_button select_press"}));
  EXPECT_TRUE(std::find(log_.begin(), log_.end(), "doomed select_press taken by upper_button") == log_.end());
  // Shows that the hook really ran; without this the checks above could pass with the control
  // still alive.
  EXPECT_EQ(doomed, nullptr);
}

TEST_F(DispatchTest, ModifierQueriesReadTheKeyFlags) {
  Input input;
  // Built before any key is set. The event reads its Input when asked, so the keys set below
  // count.
  KeyboardEvent event(input);
  EXPECT_FALSE(event.any_modifier_down());
  input.set_key_down(0x5C, true);
  EXPECT_TRUE(event.any_modifier_down());
  EXPECT_TRUE(event.modifiers_down({false, false, false, true}));
  // The three other modifiers are asked for and none is down, so the held fourth one does not
  // help.
  EXPECT_FALSE(event.modifiers_down({true, true, true, false}));
  input.set_key_down(0x11, true);
  // The fourth modifier is still held as well: a key beyond those asked for does not spoil the
  // match.
  EXPECT_TRUE(event.modifiers_down({false, true, false, false}));
}

TEST(EventTest, ACopyHasItsOwnTakenBy) {
  Input input;
  SelectPressEvent press(input);
  Control c1, c2;
  press.set_taken_by(&c1);
  // The copy starts with the taker set so far. Changing it afterwards leaves the original's taker
  // alone.
  SelectPressEvent copy(press);
  EXPECT_EQ(copy.taken_by(), &c1);
  copy.set_taken_by(&c2);
  EXPECT_EQ(press.taken_by(), &c1);
  events::ActivatedEvent activated(7);
  EXPECT_EQ(activated.id(), 7);
}

class TooltipTest : public DispatchTest {
 protected:
  std::shared_ptr<Tooltip> tip_ = std::make_shared<Tooltip>("");
};

TEST_F(TooltipTest, HoverShowsTheTopScreensTooltipAboveTheCursor) {
  tip_->set_dimensions({40, 20});
  upper_button_.set_tooltip(tip_);
  send(message::mouse_hover, 0, at(50, 50));
  EXPECT_EQ(system_.shown_tooltip(), tip_);
  EXPECT_EQ(manager_.popupWidget, tip_->widget());
  // Centred on the pointer across, 50 - 40 / 2 = 30, and 18 px up from it, 50 - 18 = 32. At (5, 5)
  // the same sums give -15 and -13, which are both held at 0.
  EXPECT_EQ(tip_->position(), math::Point2<int>(30, 32));
  // Near the left edge it stays on the screen.
  send(message::mouse_hover, 0, at(5, 5));
  EXPECT_EQ(tip_->position(), math::Point2<int>(0, 0));
  // Leaving it hides it.
  send(message::mouse_move, 0, at(300, 300));
  EXPECT_EQ(system_.shown_tooltip(), nullptr);
  EXPECT_EQ(manager_.popupWidget, nullptr);
}

TEST_F(TooltipTest, ALowerScreensTooltipIsNeverShown) {
  tip_->set_dimensions({40, 20});
  lower_button_.set_tooltip(tip_);
  // With the upper button out of the way the pointer rests over the lower button, so only its
  // being on a lower screen keeps the tooltip away.
  upper_button_.hide();
  send(message::mouse_hover, 0, at(50, 50));
  EXPECT_EQ(system_.shown_tooltip(), nullptr);
}

// Looks for the control's widget by identity among the manager's top-level widgets.
bool in_manager(const Quib::WidgetManager& manager, const Control& control) {
  const auto& top = manager.widgets;
  return std::find(top.begin(), top.end(), control.widget()) != top.end();
}

TEST_F(TooltipTest, APopupStaysWhileTooltipsComeAndGoAndLeavesOnAPressOutsideIt) {
  Control popup;
  popup.set_position({200, 200});
  popup.set_dimensions({50, 50});
  system_.show_popup(popup);
  EXPECT_EQ(system_.shown_popup(), &popup);
  EXPECT_TRUE(in_manager(manager_, popup));

  tip_->set_dimensions({40, 20});
  upper_button_.set_tooltip(tip_);
  send(message::mouse_hover, 0, at(50, 50));
  EXPECT_EQ(system_.shown_tooltip(), tip_);
  // Inside the popup, which spans 200 to 249 both ways, and outside the tooltip's box, so the
  // tooltip alone goes.
  send(message::mouse_move, 0, at(210, 210));
  EXPECT_EQ(system_.shown_tooltip(), nullptr);
  EXPECT_EQ(system_.shown_popup(), &popup);
  EXPECT_TRUE(in_manager(manager_, popup));

  // A press inside keeps it, one outside takes it away.
  for (uint32_t press : {message::left_down, message::right_down}) {
    send(press, 0, at(210, 210));
    EXPECT_EQ(system_.shown_popup(), &popup);
  }
  // The pointer is moved first because a click has no place of its own.
  send(message::mouse_move, 0, at(50, 50));
  send(message::left_down, 0, at(50, 50));
  EXPECT_EQ(system_.shown_popup(), nullptr);
  EXPECT_FALSE(in_manager(manager_, popup));
}

TEST_F(TooltipTest, ShowingAPopupOverAShownTooltipKeepsTheTooltipOnTop) {
  tip_->set_dimensions({40, 20});
  upper_button_.set_tooltip(tip_);
  send(message::mouse_hover, 0, at(50, 50));
  Control popup;
  system_.show_popup(popup);
  EXPECT_EQ(system_.shown_tooltip(), tip_);
  // The popup's widget is added later, yet the tooltip's has to remain last in the list.
  EXPECT_EQ(manager_.widgets.back(), tip_->widget());
  EXPECT_EQ(manager_.popupWidget, tip_->widget());
  // A second popup replaces the first.
  Control other;
  system_.show_popup(other);
  EXPECT_FALSE(in_manager(manager_, popup));
  EXPECT_EQ(system_.shown_popup(), &other);
  // Takes away the popup only; the tooltip shown with it is left as it was.
  system_.remove_popup();
  EXPECT_FALSE(in_manager(manager_, other));
  EXPECT_EQ(system_.shown_tooltip(), tip_);
}

TEST_F(TooltipTest, APopupThatDiesWhileShownIsNoLongerShown) {
  {
    Control popup;
    system_.show_popup(popup);
  }
  EXPECT_EQ(system_.shown_popup(), nullptr);
  // Both calls go where a popup would be used, so they check that the system no longer holds on to
  // the destroyed one.
  system_.remove_popup();
  send(message::left_down, 0, at(5, 5));
  EXPECT_EQ(system_.shown_popup(), nullptr);
}

// Two neighbours with tooltips on the top screen, 57 px apart, and a field
// whose two halves speak of two things (as a shop's items do): each tooltip
// is wider than the gap, so it stands over the neighbour.
class TooltipNeighboursTest : public DispatchTest {
 protected:
  // Speaks of the half the last move left the pointer in.
  class Field : public Control {
   public:
    std::shared_ptr<Tooltip> left = std::make_shared<Tooltip>("");
    std::shared_ptr<Tooltip> right = std::make_shared<Tooltip>("");
    int pointer_x = -1;
    // Admits position events only, which is what makes the unchecked static_cast in on_event
    // valid.
    EventInterest accepts_event(const events::Event& e) override {
      return dynamic_cast<const PositionEvent*>(&e) != nullptr;
    }
    EventTaken on_event(const events::Event& e) override {
      // Kept relative to the field's own left edge: a move to x 490 over the field at 400 gives
      // 90, in the left half of its 200 px.
      pointer_x = static_cast<const PositionEvent&>(e).position().x() - absolute_position().x();
      return false;
    }
    std::shared_ptr<Tooltip> tooltip() const override {
      // Valid offsets run from 0 to width - 1. The starting -1 means that no move has been seen,
      // and it gives no tooltip either.
      if (pointer_x < 0 || pointer_x >= dimensions().width()) return nullptr;
      return pointer_x < dimensions().width() / 2 ? left : right;
    }
  };
  class ClickableTooltip : public Tooltip {
   public:
    ClickableTooltip() : Tooltip("") {}
    bool takes_clicks() const override { return true; }
  };

  TooltipNeighboursTest() {
    upper_button_.hide();
    // Only the first entry spells out the pair type; it fixes the element type for the others.
    for (auto [control, x] :
         {std::pair<Control*, int>{&altar_, 100}, {&trident_, 157}, {&field_, 400}}) {
      // On screen the altar covers x 100 to 139, the trident 157 to 196 and the field 400 to 599,
      // all at y 300 to 339.
      control->set_position({x, 300});
      control->set_dimensions({control == &field_ ? 200 : 40, 40});
      upper_->root().add_child(*control);
    }
    altar_.set_tooltip(altar_tip_);
    trident_.set_tooltip(trident_tip_);
    for (Tooltip* tip : {altar_tip_.get(), trident_tip_.get(), field_.left.get(),
                         field_.right.get(), clickable_tip_.get()})
      tip->set_dimensions({290, 60});
  }

  void move(int x, int y) { send(message::mouse_move, 0, at(x, y)); }
  // Only a rest can bring a tooltip up; a move can just keep it or take it away.
  void rest(int x, int y) { send(message::mouse_hover, 0, at(x, y)); }

  Control altar_, trident_;
  Field field_;
  std::shared_ptr<Tooltip> altar_tip_ = std::make_shared<Tooltip>("");
  std::shared_ptr<Tooltip> trident_tip_ = std::make_shared<Tooltip>("");
  std::shared_ptr<Tooltip> clickable_tip_ = std::make_shared<ClickableTooltip>();
};

TEST_F(TooltipNeighboursTest, TheTooltipShownNamesTheControlUnderThePointer) {
  struct Step {
    bool rest;  // else a move
    int x, y;
    const char* shown;  // "" for none
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // In the first case x 130 is still on the altar, while 170 is on the trident yet inside the
  // altar tooltip's box. The move there hides the tooltip, and the next rest shows the trident's.
  const std::vector<Case> cases = {
      {"slid to the neighbour inside the box",
       {{true, 120, 320, "altar"},
        {false, 130, 320, "altar"},
        {false, 170, 320, ""},
        {true, 170, 320, "trident"}}},
      {"slid back",
       {{true, 170, 320, "trident"}, {false, 120, 320, ""}, {true, 120, 320, "altar"}}},
      {"off the control, still inside the box",
       {{true, 120, 320, "altar"}, {false, 120, 290, ""}, {true, 120, 290, ""}}},
      {"a rest on the same control keeps it",
       {{true, 120, 320, "altar"}, {true, 125, 321, "altar"}}},
      {"below the box, as before", {{true, 120, 320, "altar"}, {false, 120, 339, ""}}},
      {"from one half of a field to the other",
       {{false, 450, 320, ""},
        {true, 450, 320, "field left"},
        {false, 490, 320, "field left"},
        {false, 510, 320, ""},
        {true, 510, 320, "field right"},
        {false, 560, 320, "field right"}}},
      {"from the field to nothing",
       {{false, 590, 320, ""}, {true, 590, 320, "field right"}, {false, 610, 320, ""}}},
  };
  // Names the tooltip by identity, so a failure prints which one was up; "another" stands for one
  // that no step expects.
  const auto name_of = [&](const std::shared_ptr<Tooltip>& shown) -> std::string {
    if (!shown) return "";
    if (shown == altar_tip_) return "altar";
    if (shown == trident_tip_) return "trident";
    if (shown == field_.left) return "field left";
    if (shown == field_.right) return "field right";
    return "another";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Far from all three controls and their boxes, so the tooltip of the case before is gone when
    // the next one starts.
    move(700, 100);
    ASSERT_EQ(system_.shown_tooltip(), nullptr);
    int i = 0;
    for (const Step& step : c.steps) {
      step.rest ? rest(step.x, step.y) : move(step.x, step.y);
      EXPECT_EQ(name_of(system_.shown_tooltip()), step.shown) << "step " << i;
      // The popup shown is the tooltip remembered.
      EXPECT_EQ(manager_.popupWidget,
                system_.shown_tooltip() ? system_.shown_tooltip()->widget() : nullptr);
      ++i;
    }
  }
}

TEST_F(TooltipNeighboursTest,
       OneThatTakesClicksOrThatItsCallerPlacedGoesOnlyWhenThePointerLeavesItsBox) {
  altar_.set_tooltip(clickable_tip_);
  rest(120, 320);
  ASSERT_EQ(system_.shown_tooltip(), clickable_tip_);
  // Read after the rest, since showing the tooltip is what places it.
  const math::Point2<int> box = clickable_tip_->position();
  // Over the neighbour on the way to it, and resting there.
  move(170, 320);
  rest(170, 320);
  EXPECT_EQ(system_.shown_tooltip(), clickable_tip_);
  move(box.x() + 10, box.y() + 5);
  EXPECT_EQ(system_.shown_tooltip(), clickable_tip_);
  // One pixel past the left edge. The box is held at x 0 here, as half its width, 145, is more
  // than 120, so the pointer goes to -1.
  move(box.x() - 1, box.y() + 5);
  EXPECT_EQ(system_.shown_tooltip(), nullptr);

  // Placed by its caller over the altar: it explains nothing the system knows.
  system_.show_tooltip(trident_tip_, 120, 320);
  move(125, 320);
  EXPECT_EQ(system_.shown_tooltip(), trident_tip_);
  move(125, 200);
  EXPECT_EQ(system_.shown_tooltip(), nullptr);
}

}  // namespace
}  // namespace orvan::tandel
