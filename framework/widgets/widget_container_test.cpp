/*
 * Tests the child order, the update walk, hit testing and some widget state, using widgets that
 * record what happens to them. The order tests compare the names in the child list after each
 * operation. The walk tests let a widget change the tree from within its own update and then
 * compare the log, which shows who was updated and in what sequence. Widgets are mostly locals or
 * fixture members, so tests with a manager take them out of it before they are destroyed.
 */
#include "framework/widgets/widget_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::Log;
using widgettest::RecordingWidget;

// The cast holds only for containers whose children are all RecordingWidgets.
std::vector<std::string> Order(WidgetContainer& container) {
  std::vector<std::string> names;
  for (Widget* w : container.widgets) names.push_back(static_cast<RecordingWidget*>(w)->name);
  return names;
}

// Two widgets share z-order 5, so a test can tell a place above, between or below equals. The
// extra w, also 5, starts outside the tree.
class ZOrder : public ::testing::Test {
 public:
  void SetUp() override {
    for (RecordingWidget* w : {&z0, &z5a, &z5b, &z9}) root.AddWidget(w);
  }
  WidgetContainer root;
  RecordingWidget z0{nullptr, "0", 0, 0, 1, 1, 0};
  RecordingWidget z5a{nullptr, "5a", 0, 0, 1, 1, 5};
  RecordingWidget z5b{nullptr, "5b", 0, 0, 1, 1, 5};
  RecordingWidget z9{nullptr, "9", 0, 0, 1, 1, 9};
  RecordingWidget w{nullptr, "w", 0, 0, 1, 1, 5};
};

// The cases share one fixture and run in sequence: the first adds w, and each later one starts
// from the order the previous one left. New cases therefore belong at the end, or the expectations
// after them must be checked again.
TEST_F(ZOrder, InsertionAndReorderingKeepTheOrderAndPlaceEquals) {
  struct Case {
    const char* what;
    std::function<void(ZOrder&)> op;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"add goes above its equals",
       [](ZOrder& t) { t.root.AddWidget(&t.w); },
       {"0", "5a", "5b", "w", "9"}},
      {"to the back: below its equals",
       [](ZOrder& t) { t.root.BringToBack(&t.w); },
       {"0", "w", "5a", "5b", "9"}},
      {"behind the 9: above both 5s",
       [](ZOrder& t) { t.root.PutBehind(&t.w, &t.z9); },
       {"0", "5a", "5b", "w", "9"}},
      {"behind 5b: right below it",
       [](ZOrder& t) { t.root.PutBehind(&t.w, &t.z5b); },
       {"0", "5a", "w", "5b", "9"}},
      {"in front of 5a: right above it",
       [](ZOrder& t) { t.root.PutInFront(&t.w, &t.z5a); },
       {"0", "5a", "w", "5b", "9"}},
      {"in front of the 0: below the 5s",
       [](ZOrder& t) { t.root.PutInFront(&t.w, &t.z0); },
       {"0", "w", "5a", "5b", "9"}},
      {"to the front: never above the 9",
       [](ZOrder& t) { t.root.BringToFront(&t.w); },
       {"0", "5a", "5b", "w", "9"}},
      {"behind a stranger: to the top of its equals",
       [](ZOrder& t) {
         // Moves w below its equals first; otherwise it could already stand at the expected place
         // and the case would prove nothing.
         t.root.BringToBack(&t.w);
         RecordingWidget stranger(nullptr, "s", 0, 0, 1, 1, 5);
         // The stranger is not in the list, so the lookup gives end() and w goes back over the 9
         // to just above 5b.
         t.root.PutBehind(&t.w, &stranger);
       },
       {"0", "5a", "5b", "w", "9"}},
      {"adding twice changes nothing",
       [](ZOrder& t) { t.root.AddWidget(&t.w); },
       {"0", "5a", "5b", "w", "9"}},
  };
  for (const Case& c : cases) {
    c.op(*this);
    EXPECT_EQ(Order(root), c.order) << c.what;
  }
}

TEST_F(ZOrder, NonChildrenAreLeftAlone) {
  RecordingWidget stranger(nullptr, "s", 0, 0, 1, 1, 5);
  root.RemoveWidget(&stranger);
  root.BringToFront(&stranger);
  root.BringToBack(&stranger);
  root.PutBehind(&stranger, &z5a);
  root.PutInFront(&stranger, &z5a);
  EXPECT_EQ(Order(root), (std::vector<std::string>{"0", "5a", "5b", "9"}));
  // The calls must return before touching the widget, so its parent stays null.
  EXPECT_EQ(stranger.parent, nullptr);
  EXPECT_FALSE(root.HasWidget(&stranger));
}

// Widgets that act on the tree from their update.
class ActingWidget : public RecordingWidget {
 public:
  using RecordingWidget::RecordingWidget;
  std::function<void(ActingWidget&)> onUpdate;
  void Update() override {
    RecordingWidget::Update();
    // Logged before the action runs, so a widget that removes itself still leaves its line.
    Say("update");
    if (onUpdate) onUpdate(*this);
  }
};

class UpdateWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (ActingWidget* w : {&a, &b, &c, &d}) manager.AddWidget(w);
  }
  // Members are destroyed in reverse order, the widgets before the manager, so the list is emptied
  // while its pointers are still valid.
  void TearDown() override { manager.RemoveAllWidgets(); }
  Log log;
  WidgetManager manager{nullptr};
  ActingWidget a{&log, "A", 0, 0, 10, 10};
  ActingWidget b{&log, "B", 0, 0, 10, 10};
  ActingWidget c{&log, "C", 0, 0, 10, 10};
  ActingWidget d{&log, "D", 0, 0, 10, 10};
};

TEST_F(UpdateWalk, EveryWidgetOncePerUpdate) {
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"A update", "B update", "C update", "D update"}));
}

TEST_F(UpdateWalk, WidgetRemovingItselfIsNotVisitedAgainAndTheWalkGoesOn) {
  // Erasing B moves the walk's iterator to C. If the walk then stepped once more, C would be
  // missing from the log.
  b.onUpdate = [this](ActingWidget& self) { manager.RemoveWidget(&self); };
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"A update", "B update", "C update", "D update"}));
  EXPECT_EQ(Order(manager), (std::vector<std::string>{"A", "C", "D"}));
}

TEST_F(UpdateWalk, WidgetRemovingItsNextSiblingSkipsIt) {
  // The iterator stands on B, so erasing C needs no correction; the next step from B leads
  // straight to D.
  b.onUpdate = [this](ActingWidget&) { manager.RemoveWidget(&c); };
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"A update", "B update", "D update"}));
}

TEST_F(UpdateWalk, WidgetRemovingItselfAndItsNextSibling) {
  // The iterator is moved twice: removing B puts it on C, and removing C then has to push it on to
  // D.
  b.onUpdate = [this](ActingWidget& self) {
    manager.RemoveWidget(&self);
    manager.RemoveWidget(&c);
  };
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"A update", "B update", "D update"}));
}

TEST_F(UpdateWalk, ReorderedWidgetIsMetAgainButUpdatedOnce) {
  // A leaves the front and is inserted after D, still ahead of the walk, so it is met a second
  // time. The stored update count prevents a fifth line in the log.
  a.onUpdate = [this](ActingWidget& self) { manager.BringToFront(&self); };
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"A update", "B update", "C update", "D update"}));
  EXPECT_EQ(Order(manager), (std::vector<std::string>{"B", "C", "D", "A"}));
}

TEST_F(UpdateWalk, WidgetSentToTheBackDuringTheWalkIsNotVisitedAgain) {
  // C is inserted before A, behind the walk, which has already moved on to D. The second frame
  // starts from the new order, with C first.
  c.onUpdate = [this](ActingWidget& self) { manager.BringToBack(&self); };
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"A update", "B update", "C update", "D update"}));
  log.clear();
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"C update", "A update", "B update", "D update"}));
}

TEST_F(UpdateWalk, ContainerRemovingItselfStopsWalkingItsChildren) {
  ActingWidget child(&log, "child", 0, 0, 5, 5);
  b.AddWidget(&child);
  // The removal clears B's manager before its children are walked, so the child gets no line in
  // the log.
  b.onUpdate = [this](ActingWidget& self) { manager.RemoveWidget(&self); };
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"A update", "B update", "C update", "D update"}));
  // B is out of the manager, so TearDown does not reach its children; the local child must be
  // detached before it is destroyed.
  b.RemoveWidget(&child);
}

TEST_F(UpdateWalk, RemovingEverythingDuringTheWalk) {
  // Each removal of the front child pushes the iterator on, from A through to end(), where the
  // walk stops without having visited B, C or D.
  a.onUpdate = [this](ActingWidget&) { manager.RemoveAllWidgets(); };
  manager.UpdateFrame();
  EXPECT_EQ(log, (Log{"A update"}));
  EXPECT_TRUE(manager.widgets.empty());
}

TEST(WidgetTree, IsBelowFollowsTheDrawingOrder) {
  WidgetContainer root;
  RecordingWidget a(nullptr, "a", 0, 0, 1, 1), child(nullptr, "child", 0, 0, 1, 1),
      b(nullptr, "b", 0, 0, 1, 1), stranger(nullptr, "s", 0, 0, 1, 1);
  root.AddWidget(&a);
  a.AddWidget(&child);
  root.AddWidget(&b);
  // A container counts as below its own children because it is met first.
  EXPECT_TRUE(root.IsBelow(&a, &child));
  EXPECT_FALSE(root.IsBelow(&child, &a));
  // The child is deeper in the tree, but its whole subtree comes before b.
  EXPECT_TRUE(root.IsBelow(&child, &b));
  EXPECT_FALSE(root.IsBelow(&b, &a));
  // Equal arguments give true only when the widget is met in the tree.
  EXPECT_FALSE(root.IsBelow(&stranger, &stranger));
}

TEST(WidgetTree, HitTestThroughFlagsInsetsAndChildrenOutsideTheirParent) {
  WidgetManager manager(nullptr);
  RecordingWidget low(nullptr, "low", 0, 0, 100, 100), parent(nullptr, "parent", 10, 10, 20, 20),
      child(nullptr, "child", 30, 30, 10, 10), noMouse(nullptr, "noMouse", 0, 0, 50, 50);
  manager.AddWidget(&low);
  manager.AddWidget(&parent);
  parent.AddWidget(&child);  // at (40, 40) to (50, 50): outside its parent
  manager.AddWidget(&noMouse);
  // Without the Mouse flag noMouse is skipped with its subtree, although it is topmost and covers
  // all the points tested here.
  noMouse.widgetFlagsMod.removeFlags = WidgetFlag::Mouse;
  noMouse.AddWidget(new RecordingWidget(nullptr, "underNoMouse", 0, 0, 50, 50));

  int lx = 0, ly = 0;
  EXPECT_EQ(manager.GetWidgetAt(45, 45, &lx, &ly), &child);
  // The point is relative to the widget hit: 45 - (10 + 30) = 5.
  EXPECT_EQ(lx, 5);
  EXPECT_EQ(ly, 5);
  EXPECT_EQ(manager.GetWidgetAt(15, 15, &lx, &ly), &parent);
  // Insets shrink the hit rectangle; the search goes on below.
  parent.insets = Insets(2, 2, 2, 2);
  // The parent starts at 10 and its inset is 2, so hits begin at 12 and the point at 11 falls
  // through to low.
  EXPECT_EQ(manager.GetWidgetAt(11, 11, &lx, &ly), &low);
  parent.mouseVisible = false;
  EXPECT_EQ(manager.GetWidgetAt(15, 15, &lx, &ly), &low);
  // Turning off mouseVisible affects only the parent's own rectangle; its children can still be
  // hit.
  EXPECT_EQ(manager.GetWidgetAt(45, 45, &lx, &ly), &child);
  // A disabled widget hides what lies below it.
  child.disabled = true;
  EXPECT_EQ(manager.GetWidgetAt(45, 45, &lx, &ly), nullptr);
  EXPECT_EQ(manager.GetAnyWidgetAt(45, 45, &lx, &ly), &child);
  // Containers do not own their children, and the removal below is not recursive, so this heap
  // widget is kept aside and deleted by hand.
  Widget* under = noMouse.widgets.front();
  manager.RemoveAllWidgets();
  delete under;
}

TEST(WidgetTree, ModalLayerTakesTheMouseFromWhatLiesBelowItInItsContainer) {
  WidgetManager manager(nullptr);
  RecordingWidget below(nullptr, "below", 0, 0, 100, 100), box(nullptr, "box", 0, 0, 100, 100),
      modal(nullptr, "modal", 50, 50, 10, 10), inBox(nullptr, "inBox", 0, 0, 10, 10),
      above(nullptr, "above", 90, 90, 10, 10);
  manager.AddWidget(&below);
  manager.AddWidget(&box);
  // Added before the modal widget, so inBox lies beneath it in the same container.
  box.AddWidget(&inBox);
  box.AddWidget(&modal);
  manager.AddWidget(&above);
  manager.AddBaseModal(&modal);
  int lx = 0, ly = 0;
  // Widgets below the modal one within its container lose the mouse...
  EXPECT_EQ(manager.GetWidgetAt(5, 5, &lx, &ly), &box);
  // ... and in the root, the modal widget's container is no modal widget.
  EXPECT_EQ(manager.GetWidgetAt(55, 55, &lx, &ly), &modal);
  // The widget stands after box in the root's list, so the modal layer inside box does not affect
  // it.
  EXPECT_EQ(manager.GetWidgetAt(95, 95, &lx, &ly), &above);
  manager.RemoveBaseModal(&modal);
  EXPECT_EQ(manager.GetWidgetAt(5, 5, &lx, &ly), &inBox);
  // Recursive, so that box lets go of its children as well.
  manager.RemoveAllWidgets(false, true);
}

TEST(WidgetState, ColoursGrowWithBlackAndDefaultBeyondTheList) {
  RecordingWidget w(nullptr, "w", 0, 0, 1, 1);
  // Setting index 5 in an empty list grows it to six entries; 0 to 4 are filled with opaque black.
  w.SetColor(5, Color(1, 2, 3, 4));
  ASSERT_EQ(w.colors.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.colors[i], Color(0, 0, 0, 255)) << i;
  EXPECT_EQ(w.GetColor(5), Color(1, 2, 3, 4));
  EXPECT_EQ(w.GetColor(6), Color(0, 0, 0, 255));
  // A negative index gives the default, like one beyond the end.
  EXPECT_EQ(w.GetColor(-1), Color(0, 0, 0, 255));
  EXPECT_EQ(w.GetColorOr(9, Color(7, 7, 7)), Color(7, 7, 7));
  const int rgb[2][3] = {{10, 20, 30}, {40, 50, 60}};
  w.SetColorsRGB(rgb, 2);
  // The list is replaced, not extended: it shrinks from six entries to two, and the missing alpha
  // becomes 255.
  ASSERT_EQ(w.colors.size(), 2u);
  EXPECT_EQ(w.colors[1], Color(40, 50, 60, 255));
  const int rgba[1][4] = {{1, 2, 3, 9}};
  w.SetColorsRGBA(rgba, 1);
  ASSERT_EQ(w.colors.size(), 1u);
  EXPECT_EQ(w.colors[0], Color(1, 2, 3, 9));
}

// Covers both sides of the step from one to two digits, the largest 32-bit int with its 10 digits,
// and a negative number, which counts as 1.
TEST(WidgetState, NumDigits) {
  RecordingWidget w(nullptr, "w", 0, 0, 1, 1);
  const std::vector<std::pair<int, int>> cases = {
      {0, 1},         {9, 1},           {10, 2},          {99, 2}, {1000, 4},
      {999999999, 9}, {1000000000, 10}, {2147483647, 10}, {-5, 1}};
  for (auto [n, digits] : cases) EXPECT_EQ(w.GetNumDigits(n), digits) << n;
}

TEST(WidgetState, ClickCodesDecode) {
  Log log;
  RecordingWidget w(&log, "w", 0, 0, 1, 1);
  // The sign and size of the code give button and click count: 2 is button 0 clicked twice, -2 is
  // button 1 clicked twice, 3 is button 2 clicked once, and 0 is button 0 with no clicks.
  for (ClickCode code : {1, 2, -1, -2, 3, 0}) w.MouseDownCode(1, 2, code);
  // One release leaves two log lines, first the position alone and then the position with button
  // and count.
  w.MouseUpCode(3, 4, -2);
  EXPECT_EQ(log,
            (Log{"w down 1,2 b0 c1", "w down 1,2 b0 c2", "w down 1,2 b1 c1", "w down 1,2 b1 c2",
                 "w down 1,2 b2 c1", "w down 1,2 b0 c0", "w upat 3,4", "w up 3,4 b1 c2"}));
}

}  // namespace
}  // namespace Quib
