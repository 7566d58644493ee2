#include "framework/widgets/widget_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::Log;
using widgettest::RecordingWidget;
using widgettest::Take;

class ManagerCursorHost : public WidgetHost {
 public:
  std::vector<int> cursors;
  // Which presses and releases act (all when unset).
  std::function<bool(int, bool)> acts;
  void SetCursorId(int cursorId) override { cursors.push_back(cursorId); }
  bool MouseButtonActs(int code, bool down) override { return !acts || acts(code, down); }
};

// A, B overlapping (B above); P with a child C lying outside P; a popup Q and
// a dialog D that are added during the session.
class InputSession : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.SetMouseRemap(Rect(0, 0, 200, 200), Rect(0, 0, 200, 200));
    a.wantsFocus = true;
    b.wantsFocus = true;
    a.tabNext = &b;
    manager.AddWidget(&a);
    manager.AddWidget(&b);
    manager.AddWidget(&p);
    p.AddWidget(&c);
    manager.defaultTab = &c;
  }
  void TearDown() override { manager.RemoveAllWidgets(); }

  Log log;
  ManagerCursorHost host;
  WidgetManager manager{&host};
  RecordingWidget a{&log, "A", 10, 10, 60, 40, 0};
  RecordingWidget b{&log, "B", 50, 30, 60, 40, 1};
  RecordingWidget p{&log, "P", 120, 10, 40, 40, 2};
  RecordingWidget c{&log, "C", 30, 30, 30, 30};  // abs (150, 40): outside P
  RecordingWidget q{&log, "Q", 100, 120, 50, 50, 3};
  RecordingWidget d{&log, "D", 0, 150, 80, 40, 4};
};

struct Step {
  std::string what;
  std::function<void(InputSession&)> call;
  Log expected;
};

TEST_F(InputSession, ScriptedSessionGivesTheExpectedEvents) {
  WidgetManager& m = manager;
  const std::vector<std::pair<std::function<void()>, Log>> steps = {
      {[&] { m.MouseMove(20, 20); }, {"A enter", "A move 10,10"}},
      {[&] { m.MouseMove(60, 40); }, {"A leave", "B enter", "B move 10,10"}},
      // Press, drag out and back, drag over C and release there.
      {[&] { m.MouseDown(60, 40, 1); }, {"B gotfocus", "B down 10,10 b0 c1"}},
      {[&] { m.MouseMove(5, 5); }, {"B drag -45,-25", "B leave"}},
      {[&] { m.MouseMove(61, 41); }, {"B drag 11,11", "B enter"}},
      {[&] { m.MouseMove(160, 50); }, {"B drag 110,20", "B leave"}},
      {[&] { m.MouseUp(160, 50, 1); },
       {"B upat 110,20", "B up 110,20 b0 c1", "C enter", "C move 10,10"}},
      // Left held on C, right pressed over A: C takes it, relative to C.
      {[&] { m.MouseDown(160, 50, 1); }, {"C down 10,10 b0 c1"}},
      {[&] { m.MouseDown(20, 20, -1); },
       {"C leave", "A enter", "A move 10,10", "C down -130,-20 b1 c1"}},
      {[&] { m.MouseUp(20, 20, -1); }, {"C upat -130,-20", "C up -130,-20 b1 c1"}},
      {[&] { m.MouseUp(20, 20, 1); }, {"C upat -130,-20", "C up -130,-20 b0 c1"}},
      // Popup: a press inside keeps it, a press outside removes it first.
      {[&] { m.AddPopup(&q); }, {}},
      {[&] { m.MouseMove(110, 130); }, {"A leave", "Q enter", "Q move 10,10"}},
      {[&] { m.MouseDown(120, 140, 1); }, {"Q move 20,20", "Q down 20,20 b0 c1"}},
      {[&] { m.MouseUp(120, 140, 1); }, {"Q upat 20,20", "Q up 20,20 b0 c1"}},
      {[&] { m.MouseDown(20, 20, 1); },
       {"Q leave", "A enter", "A move 10,10", "B lostfocus", "A gotfocus", "A down 10,10 b0 c1"}},
      {[&] { m.MouseUp(20, 20, 1); }, {"A upat 10,10", "A up 10,10 b0 c1"}},
      // A modal layer added while hovering B: B leaves, A loses the focus.
      {[&] { m.MouseMove(60, 40); }, {"A leave", "B enter", "B move 10,10"}},
      {[&] { m.AddWidget(&d); }, {}},
      {[&] { m.AddBaseModal(&d); }, {"B leave", "A lostfocus"}},
      {[&] { m.MouseDown(60, 40, 1); }, {}},
      {[&] { m.MouseUp(60, 40, 1); }, {}},
      {[&] { m.MouseMove(10, 160); }, {"D enter", "D move 10,10"}},
      {[&] { m.RemoveBaseModal(&b); }, {}},
      {[&] { m.RemoveBaseModal(&d); }, {"A gotfocus"}},
      // Ctrl+Tab: the focus gets the Tab key-down (and moves on), not its
      // key-up; the character goes to the default widget.
      {[&] { m.KeyDown(17); }, {"A keydown 17"}},
      {[&] { m.KeyDown(9); }, {"A keydown 9", "A lostfocus", "B gotfocus"}},
      {[&] { m.KeyChar(9); }, {"C char 9"}},
      {[&] { m.KeyUp(9); }, {}},
      {[&] { m.KeyUp(17); }, {"B keyup 17"}},
      {[&] { m.KeyChar(L'x'); }, {"B char 120"}},
      {[&] { m.MouseWheel(-2); }, {"B wheel -2"}},
      // Focus lost with keys held: key-ups in ascending key order.
      {[&] { m.KeyDown(65); }, {"B keydown 65"}},
      {[&] { m.KeyDown(16); }, {"B keydown 16"}},
      {[&] { m.LostFocus(); }, {"B keyup 16", "B keyup 65", "B lostfocus"}},
      {[&] { m.LostFocus(); }, {}},
      {[&] { m.GotFocus(); }, {"B gotfocus"}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].first();
    EXPECT_EQ(Take(log), steps[i].second) << "step " << i;
  }
  EXPECT_EQ(m.popupWidget, nullptr);
  EXPECT_FALSE(m.HasWidget(&q));
  EXPECT_EQ(m.focusWidget, &b);
  EXPECT_EQ(m.baseModalWidget, nullptr);
}

TEST(Remap, MapsEachAxisAndIsIdentityUntilSet) {
  WidgetManager m(nullptr);
  int x = 400, y = 300;
  m.RemapMouse(x, y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  m.SetMouseRemap(Rect(0, 0, 1024, 768), Rect(0, 0, 800, 600));
  EXPECT_EQ(m.width, 1024);
  EXPECT_EQ(m.height, 768);
  m.RemapMouse(x, y);
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 384);
  // A target offset widens the manager by it on both sides.
  m.SetMouseRemap(Rect(10, 20, 100, 50), Rect(0, 0, 200, 0));
  EXPECT_EQ(m.width, 120);
  EXPECT_EQ(m.height, 90);
  x = 100;
  y = 7;
  m.RemapMouse(x, y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 7);
}

TEST(Keys, KeysOutsideTheTableReachTheFocusWithoutTouchingIt) {
  Log log;
  WidgetManager m(nullptr);
  RecordingWidget w(&log, "W", 0, 0, 10, 10);
  m.AddWidget(&w);
  m.SetFocus(&w);
  log.clear();
  for (int key : {-1, 255, 1000}) {
    EXPECT_TRUE(m.KeyDown(key));
    EXPECT_TRUE(m.KeyUp(key));
  }
  for (bool down : m.keyDown) EXPECT_FALSE(down);
  EXPECT_EQ(log, (Log{"W keydown -1", "W keyup -1", "W keydown 255", "W keyup 255",
                      "W keydown 1000", "W keyup 1000"}));
  m.KeyDown(254);
  EXPECT_TRUE(m.keyDown[254]);
  m.RemoveAllWidgets();
}

TEST(Keys, ShiftTabMovesTheFocusBackAndNullNeighboursKeepIt) {
  Log log;
  WidgetManager m(nullptr);
  RecordingWidget a(&log, "A", 0, 0, 10, 10), b(&log, "B", 0, 0, 10, 10);
  m.AddWidget(&a);
  m.AddWidget(&b);
  b.tabPrev = &a;
  m.SetFocus(&b);
  m.KeyDown(9);  // no tab-next: stays
  EXPECT_EQ(m.focusWidget, &b);
  m.KeyDown(16);
  m.KeyDown(9);
  EXPECT_EQ(m.focusWidget, &a);
  m.RemoveAllWidgets();
}

TEST(Focus, FocusIsGivenOnlyToWidgetsOfThisManager) {
  Log log;
  WidgetManager m(nullptr);
  RecordingWidget in(&log, "in", 0, 0, 10, 10), out(&log, "out", 0, 0, 10, 10);
  m.AddWidget(&in);
  m.SetFocus(&in);
  m.SetFocus(&out);
  EXPECT_EQ(m.focusWidget, nullptr);
  EXPECT_EQ(log, (Log{"in gotfocus", "in lostfocus"}));
  // While the application is inactive the focus is taken without being told.
  log.clear();
  m.LostFocus();
  m.SetFocus(&in);
  EXPECT_EQ(m.focusWidget, &in);
  EXPECT_TRUE(log.empty());
  m.GotFocus();
  EXPECT_EQ(log, (Log{"in gotfocus"}));
  m.RemoveAllWidgets();
}

TEST_F(InputSession, FingerCursorFollowsEnterAndLeave) {
  b.doFinger = true;
  manager.MouseMove(60, 40);
  manager.MouseMove(20, 20);
  EXPECT_EQ(host.cursors, (std::vector<int>{1, 0}));
}

TEST_F(InputSession, DisablingDropsTheWidgetFromTheInputStateAndEnablingEntersIt) {
  manager.MouseMove(60, 40);
  manager.MouseDown(60, 40, 1);
  manager.MouseDown(60, 40, 3);
  Take(log);
  b.SetDisabled(true);
  EXPECT_EQ(Take(log), (Log{"B leave", "B upat 10,10", "B up 10,10 b0 c1", "B upat 10,10",
                            "B up 10,10 b2 c1", "B lostfocus"}));
  EXPECT_EQ(manager.lastDownWidget, nullptr);
  EXPECT_EQ(manager.downButtons, 0);
  EXPECT_EQ(manager.overWidget, nullptr);
  // The disabled widget hides what is under it.
  manager.MouseUp(60, 40, 1);
  manager.MouseUp(60, 40, 3);
  manager.MouseMove(61, 41);
  EXPECT_EQ(Take(log), Log{});
  b.SetDisabled(false);
  EXPECT_EQ(Take(log), (Log{"B enter", "B move 11,11"}));
}

TEST_F(InputSession, RemovingThePressedWidgetReleasesItsButtons) {
  manager.MouseMove(60, 40);
  manager.MouseDown(60, 40, -1);
  Take(log);
  manager.RemoveWidget(&b);
  EXPECT_EQ(Take(log), (Log{"B leave", "B upat 10,10", "B up 10,10 b1 c1", "B lostfocus"}));
  EXPECT_EQ(b.widgetManager, nullptr);
  EXPECT_EQ(b.parent, nullptr);
  EXPECT_EQ(manager.downButtons, 0);
  // The physical button is still held, but no widget holds it.
  EXPECT_EQ(manager.actualButtons, kRightButtonBit);
  manager.MouseMove(20, 20);
  EXPECT_EQ(Take(log), (Log{"A enter", "A move 10,10"}));
  manager.MouseUp(20, 20, -1);
  EXPECT_EQ(Take(log), Log{});
}

// A press the host turns away (a double click's second press whose first
// began under something else) reaches no widget, nor does its release; a
// release it turns away ends its press with the pointer off the widget, so
// that a button under it does not fire.
TEST_F(InputSession, PressesAndReleasesTheHostTurnsAwayActOnNoWidget) {
  manager.MouseMove(20, 20);
  Take(log);
  host.acts = [](int code, bool) { return code != 2; };
  manager.MouseDown(20, 20, 2);
  manager.MouseUp(20, 20, 1);
  EXPECT_EQ(Take(log), Log{});
  EXPECT_FALSE(manager.IsLeftButtonDown());
  EXPECT_EQ(manager.lastDownWidget, nullptr);
  host.acts = [](int, bool down) { return down; };
  manager.MouseDown(20, 20, 1);
  EXPECT_EQ(Take(log), (Log{"A gotfocus", "A down 10,10 b0 c1"}));
  manager.MouseUp(20, 20, 1);
  EXPECT_EQ(Take(log),
            (Log{"A leave", "A upat 10,10", "A up 10,10 b0 c1", "A enter", "A move 10,10"}));
  EXPECT_FALSE(a.isDown);
}

TEST_F(InputSession, PressOutsideEveryWidgetMakesLaterMovesDragsOfNothing) {
  manager.MouseDown(190, 190, 1);
  manager.MouseMove(20, 20);
  EXPECT_EQ(Take(log), Log{});
  manager.MouseUp(20, 20, 1);
  EXPECT_EQ(Take(log), (Log{"A enter", "A move 10,10"}));
  EXPECT_FALSE(manager.IsLeftButtonDown());
}

TEST_F(InputSession, ModalRestoreSkipsLayersOfRemovedWidgetsAndNeverRevivesThem) {
  manager.AddWidget(&d);
  manager.AddWidget(&q);
  manager.SetFocus(&a);
  manager.AddBaseModal(&d);  // A loses the focus
  manager.SetFocus(&d);
  manager.AddBaseModal(&q);  // D loses the focus
  Take(log);
  manager.RemoveWidget(&d);  // D's layer and the focus it held are gone
  EXPECT_EQ(manager.modalLayers.back().prevBaseModalWidget, nullptr);
  EXPECT_EQ(manager.modalLayers.back().prevFocusWidget, nullptr);
  EXPECT_EQ(manager.baseModalWidget, &q);
  manager.RemoveBaseModal(&q);
  // Q's record restores D (removed: null), so the walk goes on to D's record.
  EXPECT_EQ(manager.baseModalWidget, nullptr);
  EXPECT_TRUE(manager.modalLayers.empty());
  EXPECT_EQ(manager.focusWidget, &a);
  EXPECT_EQ(Take(log), (Log{"D lostfocus", "A gotfocus"}));
}

TEST_F(InputSession, ModalWithoutMouseRemovalKeepsHoverAndFocus) {
  manager.MouseMove(60, 40);
  manager.SetFocus(&a);
  manager.AddWidget(&d);
  Take(log);
  manager.AddBaseModalWith(&d, FlagsMod{0, WidgetFlag::Draw});
  EXPECT_EQ(Take(log), Log{});
  EXPECT_EQ(manager.overWidget, &b);
  EXPECT_EQ(manager.focusWidget, &a);
  manager.RemoveBaseModal(&d);
}

TEST_F(InputSession, MouseExitLeavesAndMovesComeBack) {
  manager.MouseMove(20, 20);
  manager.MouseExit(20, 20);
  EXPECT_FALSE(manager.mouseIn);
  manager.MouseMove(20, 20);
  EXPECT_EQ(Take(log), (Log{"A enter", "A move 10,10", "A leave", "A enter", "A move 10,10"}));
}

TEST_F(InputSession, ReleaseMouseButtonsSendsTheUps) {
  manager.MouseMove(160, 50);
  manager.MouseDown(160, 50, 1);
  Take(log);
  manager.ReleaseMouseButtons();
  EXPECT_EQ(Take(log), (Log{"C upat 10,10", "C up 10,10 b0 c1"}));
  EXPECT_EQ(manager.lastDownWidget, nullptr);
  manager.ReleaseMouseButtons();
  EXPECT_EQ(Take(log), Log{});
}

TEST_F(InputSession, ResizingUnderTheMouseEntersAndLeaves) {
  manager.MouseMove(5, 5);
  EXPECT_EQ(Take(log), Log{});
  a.Move(0, 0);
  EXPECT_EQ(Take(log), (Log{"A enter", "A move 5,5"}));
  a.SetVisible(false);
  EXPECT_EQ(Take(log), (Log{"A leave"}));
}

// Counts updates and marks itself on request.
TEST(UpdateFlags, FlagsModsDecideWhatIsUpdatedAndMarked) {
  Log log;
  WidgetManager m(nullptr);
  RecordingWidget a(&log, "A", 0, 0, 10, 10), child(&log, "child", 0, 0, 5, 5),
      b(&log, "B", 20, 0, 10, 10);
  m.AddWidget(&a);
  a.AddWidget(&child);
  m.AddWidget(&b);
  a.widgetFlagsMod.removeFlags = WidgetFlag::Update;
  b.widgetFlagsMod.addFlags = WidgetFlag::MarkDirty;
  m.dirty = false;
  b.dirty = false;
  m.UpdateFrame();
  EXPECT_EQ(a.updates, 0);
  EXPECT_EQ(child.updates, 0);
  EXPECT_EQ(b.updates, 1);
  EXPECT_TRUE(b.dirty);
  EXPECT_TRUE(m.dirty);
  // While the application is inactive the lost-focus mod applies.
  m.lostFocusFlagsMod.removeFlags = WidgetFlag::Update;
  m.LostFocus();
  m.UpdateFrame();
  EXPECT_EQ(b.updates, 1);
  m.GotFocus();
  m.UpdateFrame();
  EXPECT_EQ(b.updates, 2);
  m.RemoveAllWidgets(false, true);
}

// Counts fractional updates.
class FractionWidget : public RecordingWidget {
 public:
  using RecordingWidget::RecordingWidget;
  std::vector<float> fractions;
  void UpdateF(float fraction) override { fractions.push_back(fraction); }
};

TEST(UpdateFlags, FractionalUpdatesRunEveryCallWhereUpdatesAreAllowed) {
  WidgetManager m(nullptr);
  FractionWidget a(nullptr, "A", 0, 0, 10, 10), off(nullptr, "off", 0, 0, 10, 10);
  off.widgetFlagsMod.removeFlags = WidgetFlag::Update;
  m.AddWidget(&a);
  m.AddWidget(&off);
  m.UpdateFrameF(0.25f);
  m.UpdateFrameF(0.5f);
  EXPECT_EQ(a.fractions, (std::vector<float>{0.25f, 0.5f}));
  EXPECT_TRUE(off.fractions.empty());
  EXPECT_EQ(a.updates, 0);
  m.RemoveAllWidgets();
}

// Draws through the manager's pending overlays.
class OverlayWidget : public RecordingWidget {
 public:
  using RecordingWidget::RecordingWidget;
  int overlayPriority = -1;
  void Draw(Graphics* g) override {
    RecordingWidget::Draw(g);
    Say("draw");
    if (overlayPriority >= 0) widgetManager->AddPendingOverlay(this, overlayPriority);
  }
  void DrawOverlay(Graphics*) override { Say("overlay"); }
};

TEST(Overlays, PendingOverlaysGoUnderWidgetsOfHigherPriority) {
  Log log;
  MemoryImage screen(nullptr);
  std::vector<uint32_t> pixels(20 * 20, 0);
  screen.SetBits(pixels.data(), 20, 20, true);
  WidgetManager m(nullptr);
  m.screenImage = &screen;
  OverlayWidget a(&log, "A", 0, 0, 5, 5), b(&log, "B", 0, 0, 5, 5), c(&log, "C", 0, 0, 5, 5),
      d(&log, "D", 0, 0, 5, 5);
  a.overlayPriority = 2;
  b.overlayPriority = 1;
  c.priority = 2;
  m.AddWidget(&a);
  m.AddWidget(&b);
  m.AddWidget(&c);
  m.AddWidget(&d);
  m.DrawScreen();
  // C (priority 2) first draws the overlays below 2 (B's), then D, then the rest.
  EXPECT_EQ(log, (Log{"A draw", "B draw", "B overlay", "C draw", "D draw", "A overlay"}));
  EXPECT_TRUE(m.pendingOverlays.empty());
  EXPECT_EQ(m.lowestPendingPriority, INT_MAX);
  m.RemoveAllWidgets();
}

}  // namespace
}  // namespace Quib
