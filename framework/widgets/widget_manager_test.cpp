#include "framework/widgets/widget_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::Log;
using widgettest::RecordingWidget;
using widgettest::Take;

class CursorHost : public WidgetHost {
 public:
  std::vector<int> cursors;
  void SetCursorId(int cursorId) override { cursors.push_back(cursorId); }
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
  CursorHost host;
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
       {"Q leave", "A enter", "A move 10,10", "B lostfocus", "A gotfocus",
        "A down 10,10 b0 c1"}},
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

}  // namespace
}  // namespace Quib
