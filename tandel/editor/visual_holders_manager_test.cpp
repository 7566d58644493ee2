/*
 * Drives the open editor through the application's widget manager, as real input would, and checks
 * holder positions, history, hover, listener calls and drawn pixels. The fixture supplies an 800
 * by 600 application, a fake property window whose selection the tests fill in, and an editor
 * installed as the global instance. Holders join that editor's list when built, and the order in
 * which a test builds them is their stacking order. Internal state such as undo_steps and hovered
 * is read through impl().
 */
#include "tandel/editor/visual_holders_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "platform/testing/temp_folder.h"
#include "platform/virtual_keys.h"
#include "tandel/editor/property_wnd_test_support.h"
#include "tandel/editor/rectangle_property_holder.h"
#include "tandel/editor/visual_holders_event_listener.h"
#include "tandel/editor/visual_holders_manager_impl.h"

namespace orvan::tandel {
namespace {

namespace vk = platform::vk;
using math::Dimensions2;
using math::Point2;
using test::FakePropertyWnd;
using test::InstalledModule;
using test::TwoManagers;

// Click codes as the widget manager takes them; the widget itself receives button numbers, 0 for
// left and 1 for right.
constexpr int left_click = 1;
constexpr int right_click = -1;
constexpr wchar_t ctrl_z = 26;

class HiddenHolder : public RectanglePropertyHolder {
 public:
  using RectanglePropertyHolder::RectanglePropertyHolder;
  bool is_shown() override { return false; }
};

// Writes each call with its name in front to a log shared by several listeners, so one list shows
// the order of calls between them. The log is not owned and must outlive the listeners.
class RecordingListener : public TandelVisualHoldersEventListener {
 public:
  RecordingListener(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {}
  void on_key_down(int key) override { add("key " + std::to_string(key)); }
  void on_char(wchar_t ch) override { add("char " + std::to_string(static_cast<int>(ch))); }
  void on_begin_edit() override { add("begin"); }
  void on_end_edit() override { add("end"); }

 private:
  void add(const std::string& what) { log_->push_back(name_ + " " + what); }
  std::vector<std::string>* log_;
  std::string name_;
};

class EditorTest : public testing::Test {
 protected:
  EditorTest() {
    app_.width = 800;
    app_.height = 600;
    TandelVisualHoldersManager::set_instance(&editor_);
  }
  ~EditorTest() override {
    // Closed while the application and the fake window, both fixture members, still exist, because
    // closing uses them. Holders local to a test are gone by then and have unregistered
    // themselves.
    editor_.close();
    TandelVisualHoldersManager::set_instance(nullptr);
  }

  std::unique_ptr<RectanglePropertyHolder> holder(const std::string& group, Point2<int> at) {
    return std::make_unique<RectanglePropertyHolder>(group, at, Dimensions2<int>(50, 50), true);
  }
  // Changes only what the fake window reports. The editor is not told and sees the new selection
  // at its next event.
  void select(std::initializer_list<RectanglePropertyHolderBase*> holders) {
    window_.selection.clear();
    for (RectanglePropertyHolderBase* h : holders) window_.selection.push_back(h->group());
  }

  Quib::WidgetManager& input() { return *app_.widgetManager; }
  // Goes through a midpoint so that the move arrives in two parts, which shows that they add up.
  // The halves are whole numbers: from (110, 110) to (120, 105) the midpoint is (115, 107), giving
  // moves of (5, -3) and (5, -2).
  void drag(Point2<int> from, Point2<int> to) {
    input().MouseMove(from.x(), from.y());
    input().MouseDown(from.x(), from.y(), left_click);
    input().MouseDrag((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    input().MouseDrag(to.x(), to.y());
    input().MouseUp(to.x(), to.y(), left_click);
  }
  void key(int code) {
    input().KeyDown(code);
    input().KeyUp(code);
  }
  // Ctrl+Z as the window delivers it: the key-downs, then the character.
  void undo(bool shift = false) {
    if (shift) input().KeyDown(vk::Shift);
    input().KeyDown(vk::Control);
    input().KeyDown('Z');
    input().KeyChar(ctrl_z);
    input().KeyUp('Z');
    input().KeyUp(vk::Control);
    if (shift) input().KeyUp(vk::Shift);
  }
  TandelVisualHoldersManager::Impl& impl() { return editor_.impl(); }

  // The order of these members matters: the managers need the folder and the module needs the
  // window. The editor comes last and is therefore destroyed first.
  platform::test_support::TempFolder folder_{"editor"};
  TwoManagers managers_{folder_.Path()};
  FakePropertyWnd window_;
  InstalledModule module_{&window_};
  Quib::QuibAppBase app_;
  TandelVisualHoldersManager editor_;
};

TEST_F(EditorTest, ADragIsOneStepThatUndoAndRedoReplay) {
  auto a = holder("a", {100, 100});
  editor_.open();
  ASSERT_TRUE(editor_.is_open());
  ASSERT_TRUE(TandelVisualHoldersManager::is_editing());
  // The grip point inside the holder does not matter, only the displacement (10, -5), which takes
  // the holder from (100, 100) to (110, 95).
  drag({110, 110}, {120, 105});
  EXPECT_EQ(a->position(), Point2<int>(110, 95));
  ASSERT_EQ(impl().undo_steps.size(), 1u);
  EXPECT_EQ(impl().undo_steps.back()->point, Point2<int>(10, -5));
  EXPECT_EQ(impl().dragged, nullptr);

  undo();
  EXPECT_EQ(a->position(), Point2<int>(100, 100));
  undo(true);
  EXPECT_EQ(a->position(), Point2<int>(110, 95));
  undo();
  // The last undo has moved the only step over, so the undo list is empty and the redo list holds
  // it.
  EXPECT_EQ(impl().redo_steps.size(), 1u);
  // A new move after an undo empties the redo list; a drag back to its
  // start point leaves no step.
  drag({105, 105}, {105, 105});
  EXPECT_EQ(impl().redo_steps.size(), 1u);
  EXPECT_TRUE(impl().undo_steps.empty());
  drag({105, 105}, {107, 105});
  EXPECT_TRUE(impl().redo_steps.empty());
  EXPECT_EQ(a->position(), Point2<int>(102, 100));
  // Ctrl+Z with an empty history moves nothing.
  undo(true);
  EXPECT_EQ(a->position(), Point2<int>(102, 100));
}

TEST_F(EditorTest, ShiftArrowsNudgeTheSelectedHoldersAsOneStep) {
  auto a = holder("a", {100, 100});
  auto b = holder("b", {300, 300});
  auto unselected = holder("c", {500, 500});
  editor_.open();
  // Nothing is selected: the arrows move nothing.
  input().KeyDown(vk::Shift);
  key(vk::Right);
  EXPECT_EQ(a->position(), Point2<int>(100, 100));
  EXPECT_TRUE(impl().undo_steps.empty());

  select({a.get(), b.get()});
  // Three key-downs without a release stand for auto-repeat and make one step of (3, 0). The Up
  // key after the release starts a second step.
  for (int repeat = 0; repeat < 3; ++repeat) input().KeyDown(vk::Right);
  input().KeyUp(vk::Right);
  input().KeyDown(vk::Up);
  input().KeyUp(vk::Up);
  input().KeyUp(vk::Shift);
  EXPECT_EQ(a->position(), Point2<int>(103, 99));
  EXPECT_EQ(b->position(), Point2<int>(303, 299));
  EXPECT_EQ(unselected->position(), Point2<int>(500, 500));
  ASSERT_EQ(impl().undo_steps.size(), 2u);
  EXPECT_EQ(impl().undo_steps.front()->point, Point2<int>(3, 0));
  EXPECT_EQ(impl().undo_steps.front()->holders.size(), 2u);

  // Without Shift the arrows are keys for the listeners only.
  key(vk::Left);
  EXPECT_EQ(a->position(), Point2<int>(103, 99));
  // The first undo takes back the Up step and the second the three steps to the right, for both
  // holders together.
  undo();
  undo();
  EXPECT_EQ(a->position(), Point2<int>(100, 100));
  EXPECT_EQ(b->position(), Point2<int>(300, 300));
}

// Holder a covers 100 to 149 each way, b covers 120 to 169 and the hidden one 100 to 199. The
// point (130, 130) lies in all three, with b the topmost that is shown.
TEST_F(EditorTest, TheWheelChangesWhichOfTwoOverlappingHoldersIsPicked) {
  auto a = holder("a", {100, 100});
  auto b = holder("b", {120, 120});
  HiddenHolder hidden("hidden", {100, 100}, {100, 100}, true);
  editor_.open();
  input().MouseMove(130, 130);
  EXPECT_EQ(impl().hovered, b.get());
  // Sends b to the bottom, which leaves a as the topmost shown holder; the opposite turn then
  // finds b lowest and brings it back up.
  input().MouseWheel(1);
  EXPECT_EQ(impl().hovered, a.get());
  input().MouseWheel(-1);
  EXPECT_EQ(impl().hovered, b.get());
  // A hidden holder is never picked, even on top.
  input().MouseMove(190, 190);
  EXPECT_EQ(impl().hovered, nullptr);
  input().MouseMove(105, 105);
  EXPECT_EQ(impl().hovered, a.get());

  // Registering again moves a holder to the end: picked first.
  editor_.register_holder(a.get());
  input().MouseMove(130, 130);
  EXPECT_EQ(impl().hovered, a.get());
}

TEST_F(EditorTest, ADestroyedHolderDisappearsFromHoverDragAndHistory) {
  auto a = holder("a", {100, 100});
  auto b = holder("b", {300, 300});
  editor_.open();
  select({a.get(), b.get()});
  input().KeyDown(vk::Shift);
  key(vk::Right);
  input().KeyUp(vk::Shift);
  // The nudge has put b at (301, 300), so this press hits it and records a second step that
  // belongs to b alone.
  drag({310, 310}, {320, 310});
  input().MouseMove(325, 325);
  ASSERT_EQ(impl().hovered, b.get());
  ASSERT_EQ(impl().undo_steps.size(), 2u);

  // The drag step loses its only holder and disappears. The nudge step stays with a, which the
  // following undo moves back.
  b.reset();
  EXPECT_EQ(impl().hovered, nullptr);
  ASSERT_EQ(impl().undo_steps.size(), 1u);
  EXPECT_EQ(impl().undo_steps.front()->holders, std::set<RectanglePropertyHolderBase*>{a.get()});
  undo();
  EXPECT_EQ(a->position(), Point2<int>(100, 100));

  // A holder destroyed in the middle of a drag: the release leaves no step
  // and the next press drags again.
  auto c = holder("c", {400, 400});
  input().MouseMove(410, 410);
  input().MouseDown(410, 410, left_click);
  // The editor is left with a pending step without holders and no dragged holder. The drag event
  // after it must move nothing, and the release must clear the step.
  c.reset();
  input().MouseDrag(420, 420);
  input().MouseUp(420, 420, left_click);
  EXPECT_EQ(impl().dragged, nullptr);
  EXPECT_EQ(impl().pending, nullptr);
  drag({110, 110}, {111, 110});
  EXPECT_EQ(a->position(), Point2<int>(101, 100));
}

TEST_F(EditorTest, ClosingForgetsTheHistoryAndRestoresTheCursor) {
  auto a = holder("a", {100, 100});
  // Values that differ from what the editor sets, cursor 0 with custom cursors off, so that a
  // missing restore would show.
  app_.SetCursorId(5);
  app_.EnableCustomCursors(true);
  editor_.open();
  EXPECT_EQ(app_.GetCursorId(), 0);
  EXPECT_FALSE(app_.customCursorsEnabled);
  EXPECT_EQ(input().focusWidget, &impl());
  drag({110, 110}, {120, 120});
  editor_.close();
  EXPECT_FALSE(TandelVisualHoldersManager::is_editing());
  EXPECT_FALSE(input().HasWidget(&impl()));
  EXPECT_EQ(app_.GetCursorId(), 5);
  EXPECT_TRUE(app_.customCursorsEnabled);
  // Reopening shows an empty history while the holder keeps the position it was dragged to.
  editor_.toggle();
  EXPECT_TRUE(editor_.is_open());
  EXPECT_TRUE(impl().undo_steps.empty());
  EXPECT_TRUE(impl().redo_steps.empty());
  EXPECT_EQ(a->position(), Point2<int>(110, 110));
  editor_.toggle();
  EXPECT_FALSE(editor_.is_open());
}

TEST_F(EditorTest, KeysReachTheListenersOfTheSelectedHoldersOnly) {
  // Declared before the holders so that it is destroyed after them; a destroyed holder drops its
  // listeners, which write here.
  std::vector<std::string> log;
  auto a = holder("a", {100, 100});
  auto b = holder("b", {300, 300});
  auto listener_a = std::make_shared<RecordingListener>(&log, "a");
  editor_.add_listener(a.get(), listener_a);
  editor_.add_listener(b.get(), std::make_shared<RecordingListener>(&log, "b"));
  select({a.get()});
  editor_.open();
  // The codes in the expected log are 81 for Q, 113 for q, 17 for Ctrl and 16 for Shift. Nothing
  // from b appears, since only the group of a is selected.
  key('Q');
  input().KeyChar(L'q');
  input().KeyDown(vk::Control);
  EXPECT_TRUE(listener_a->ctrl_down());
  input().KeyUp(vk::Control);
  EXPECT_FALSE(listener_a->ctrl_down());
  input().KeyDown(vk::Shift);
  EXPECT_TRUE(listener_a->shift_down());
  input().KeyUp(vk::Shift);
  EXPECT_EQ(
      log, (std::vector<std::string>{"a begin", "a key 81", "a char 113", "a key 17", "a key 16"}));

  // A right click stops the selected, opens the window on the holder hit
  // (which selects it) and starts the new selection.
  log.clear();
  input().MouseMove(310, 320);
  // The point lies in b, which covers 300 to 349 each way. The first half of the log must name a
  // and the second b, which fails if the editor looks the selection up only once.
  input().MouseDown(310, 320, right_click);
  input().MouseUp(310, 320, right_click);
  EXPECT_EQ(log, (std::vector<std::string>{"a end", "b begin"}));
  ASSERT_EQ(window_.edited.size(), 1u);
  EXPECT_EQ(window_.edited[0], b->group());
  EXPECT_EQ(window_.edit_x, 310);
  EXPECT_EQ(window_.edit_y, 320);

  // Closing stops every listener once per selected group.
  log.clear();
  editor_.close();
  // Listeners are visited in the order of their holders' addresses, which varies from run to run,
  // so the log is sorted before the comparison. Only b is selected, yet a is told as well.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"a end", "b end"}));
}

TEST_F(EditorTest, DrawOutlinesTheHoverAndTheSelectionOnTheirBorders) {
  auto a = holder("a", {10, 10});
  // A hidden holder is still drawn while its group is selected.
  HiddenHolder b("b", {100, 10}, {50, 50}, true);
  select({&b});
  editor_.open();
  input().MouseMove(20, 20);
  Quib::MemoryImage canvas;
  canvas.Create(200, 100);
  Quib::Graphics g(&canvas);
  // An arbitrary colour, to show that Draw leaves the caller's colour in place.
  g.SetColor(Quib::Color(1, 2, 3));
  impl().Draw(&g);
  EXPECT_EQ(g.GetColor(), Quib::Color(1, 2, 3));
  // The image is 200 pixels wide and stored row by row, with alpha in the highest byte: 0xFFFF0000
  // is opaque red.
  const auto pixel = [&](int x, int y) { return canvas.GetBits()[y * 200 + x]; };
  // Holder a covers 10 to 59, so both corners carry the red hover outline, pixel 60 is untouched
  // and (30, 30) shows the fill. The selected b has blue corners at 100 and 149.
  EXPECT_EQ(pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(pixel(59, 59), 0xFFFF0000u);
  EXPECT_EQ(pixel(60, 59), 0u);
  EXPECT_NE(pixel(30, 30), 0u);
  EXPECT_EQ(pixel(100, 10), 0xFF0000FFu);
  EXPECT_EQ(pixel(149, 59), 0xFF0000FFu);
}

// Uses no fixture, so there is no application object and open() returns before it touches a widget
// manager.
TEST(EditorWithoutApplication, OpeningWithoutAWindowDoesNothing) {
  TandelVisualHoldersManager editor;
  editor.open();
  EXPECT_FALSE(editor.is_open());
}

}  // namespace
}  // namespace orvan::tandel
