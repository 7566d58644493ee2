/*
 * Checks Control against the toolkit widget it wraps. LoggingControl writes each hook call into a
 * shared log, and the tests compare that log after changing geometry, moving children between
 * parents or feeding mouse callbacks to the widget. Others read state directly: hit testing with
 * and without a mask, flags, drawing into a foreign graphics context, and what is left behind when
 * a control is destroyed.
 */
#include "tandel/controls/control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using Log = std::vector<std::string>;

// Writes "<name> <hook>" for each call. The log is borrowed and must outlive the control; several
// controls may share one, which shows the order of calls between them.
class LoggingControl : public Control {
 public:
  explicit LoggingControl(Log* log, std::string name = "c") : log_(log), name_(std::move(name)) {}
  // Turns every proposed position into this one when set.
  std::unique_ptr<Point2<int>> forced_position;
  int draws = 0;

  void on_children_changed() override { say("children_changed"); }
  void adjust_position(Point2<int>& p) override {
    // Logged before the position is replaced, so the entry appears whether or not forced_position
    // is set.
    say("adjust_position");
    if (forced_position) p = *forced_position;
  }
  void on_moved() override { say("moved"); }
  void adjust_dimensions(Dimensions2<int>&) override { say("adjust_dimensions"); }
  void on_resized() override { say("resized"); }
  void draw(Quib::Graphics&) override { ++draws; }
  void on_mouse_move(int x, int y) override { say("move " + pos(x, y)); }
  void on_mouse_enter() override { say("enter"); }
  void on_mouse_leave() override { say("leave"); }
  void on_left_press(int x, int y) override { say("left_press " + pos(x, y)); }
  void on_left_release(int x, int y) override { say("left_release " + pos(x, y)); }
  void on_left_double_click(int x, int y) override { say("left_double " + pos(x, y)); }
  void on_right_press(int x, int y) override { say("right_press " + pos(x, y)); }
  void on_right_release(int x, int y) override { say("right_release " + pos(x, y)); }
  void on_right_double_click(int x, int y) override { say("right_double " + pos(x, y)); }

 private:
  static std::string pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  void say(const std::string& what) { log_->push_back(name_ + " " + what); }
  Log* log_;
  std::string name_;
};

TEST(ControlTest, AControlWithoutPathStartsEmptyAndUnbound) {
  Control control;
  EXPECT_EQ(control.position(), Point2<int>(0, 0));
  EXPECT_EQ(control.dimensions(), Dimensions2<int>(0, 0));
  EXPECT_EQ(control.path(), "");
  EXPECT_EQ(control.parent(), nullptr);
  EXPECT_FALSE(control.is_multi_instance());
  EXPECT_EQ(control.impl().property_holder, nullptr);
  EXPECT_TRUE(control.is_visible());
  EXPECT_TRUE(control.is_enabled());
  EXPECT_EQ(control_of(control.widget()), &control);
  // A widget that no control owns yields null instead of a wrong cast.
  Quib::Widget plain;
  EXPECT_EQ(control_of(&plain), nullptr);
}

TEST(ControlTest, APathReachesTheSkinBinderBeforeTheParent) {
  std::vector<std::string> bound;
  // Called from the constructor when the path is not empty. The parent is attached later, hence
  // "alone", and the position set here has to survive that attachment.
  Control::set_skin_binder([&](Control& c) {
    bound.push_back(c.path() + (c.parent() ? " with parent" : " alone"));
    c.set_position({3, 4});
  });
  Control parent;
  Control child(parent, "screen/button");
  Control unbound(parent, "");
  // The binder is shared by all controls and refers to the local vector, so it must be removed
  // before the test ends.
  Control::set_skin_binder(nullptr);
  EXPECT_EQ(bound, (std::vector<std::string>{"screen/button alone"}));
  EXPECT_EQ(child.parent(), &parent);
  EXPECT_EQ(child.position(), Point2<int>(3, 4));
}

TEST(ControlTest, GeometryChangesAskTheHooks) {
  Log log;
  LoggingControl control(&log);
  control.set_position({0, 0});
  EXPECT_TRUE(log.empty());  // unchanged: no hook at all
  control.set_position({5, 6});
  EXPECT_EQ(log, (Log{"c adjust_position", "c moved"}));
  log.clear();
  // The proposal 9,9 is changed to 5,6, which is where the control already is. The comparison is
  // therefore made again after adjust_position, and on_moved is not called.
  control.forced_position = std::make_unique<Point2<int>>(5, 6);
  control.set_position({9, 9});  // adjusted back onto the current point
  EXPECT_EQ(log, (Log{"c adjust_position"}));
  EXPECT_EQ(control.position(), Point2<int>(5, 6));
  log.clear();

  // A negative side becomes 0. The result 0 by 10 differs from 0 by 0, so both hooks run.
  control.set_dimensions({-5, 10});
  EXPECT_EQ(control.dimensions(), Dimensions2<int>(0, 10));
  EXPECT_EQ(log, (Log{"c adjust_dimensions", "c resized"}));
  log.clear();
  // Here -1 becomes 0 before the comparison, which gives the current 0 by 10, so not even
  // adjust_dimensions is asked.
  control.set_dimensions({-1, 10});  // raised to the current size
  EXPECT_TRUE(log.empty());
}

TEST(ControlTest, AddChildMovesAControlFromItsOldParent) {
  Log log;
  LoggingControl first(&log, "first"), second(&log, "second"), child(&log, "child");
  first.add_child(child);
  // Drops the entry from the first add_child, leaving only what the move itself causes.
  log.clear();
  second.add_child(child);
  // The old parent loses the child without being told; only the new one gets on_children_changed.
  EXPECT_EQ(log, (Log{"second children_changed"}));
  EXPECT_EQ(child.parent(), &second);
  EXPECT_TRUE(first.widget()->widgets.empty());
  ASSERT_EQ(second.widget()->widgets.size(), 1u);
  child.detach();
  EXPECT_EQ(child.parent(), nullptr);
  EXPECT_TRUE(second.widget()->widgets.empty());
}

TEST(ControlTest, PositionsAreRelativeAndCenteringUsesTheParent) {
  Control parent, child;
  parent.set_position({100, 50});
  parent.set_dimensions({200, 101});
  child.set_dimensions({51, 20});
  center_in_parent(child);  // no parent: nothing
  EXPECT_EQ(child.position(), Point2<int>(0, 0));
  parent.add_child(child);
  center_in_parent(child);
  // Half the free space, rounded down: (200 - 51) / 2 = 74 and (101 - 20) / 2 = 40. The parent's
  // own 100,50 stays out of it, since positions are relative, and comes in only with
  // absolute_position.
  EXPECT_EQ(child.position(), Point2<int>(74, 40));
  EXPECT_EQ(child.absolute_position(), Point2<int>(174, 90));
  // contains takes absolute points: x runs from 174 up to and including 224.
  EXPECT_TRUE(child.contains({174, 90}));
  EXPECT_FALSE(child.contains({174 + 51, 90}));  // right edge excluded
  EXPECT_FALSE(child.contains({173, 90}));
}

TEST(ControlTest, TheHitMaskIsACopyReadByAlpha) {
  Control control;
  control.set_position({10, 10});
  control.set_dimensions({4, 4});
  {
    Quib::MemoryImage mask;
    mask.Create(2, 2);
    // Pixels are stored row by row, so the index is y * 2 + x.
    uint32_t* bits = mask.GetBits();
    bits[0] = 0xFF000000;  // (0,0) opaque
    bits[1] = 0x00FFFFFF;  // (1,0) colour but alpha 0
    bits[2] = 0x01000000;  // (0,1) barely there
    bits[3] = 0;
    control.set_hit_mask(&mask);
  }  // the caller's image is gone; the control kept its own
  struct Case {
    int x, y;
    bool inside;
  };
  // Points are absolute, so 11,10 reads mask pixel 1,0, whose alpha is 0. An alpha of 1, at 10,11,
  // is enough to count as inside. The point 12,10 lies within the 4 by 4 control but beyond the 2
  // by 2 mask, and is therefore outside.
  for (const Case& c :
       {Case{10, 10, true}, Case{11, 10, false}, Case{10, 11, true}, Case{11, 11, false},
        Case{12, 10, false} /* outside the mask */, Case{9, 10, false}}) {
    EXPECT_EQ(control.contains({c.x, c.y}), c.inside) << c.x << "," << c.y;
  }
  // Without a mask the whole rectangle counts again, including 12,12, which the mask did not
  // cover.
  control.set_hit_mask(nullptr);
  EXPECT_TRUE(control.contains({12, 12}));
}

TEST(ControlTest, WidgetMouseCallbacksReachTheControlByButtonAndCount) {
  Log log;
  LoggingControl control(&log);
  Quib::Widget* w = control.widget();
  w->MouseEnter();
  w->MouseMove(1, 2);
  // The last two arguments are the button, 0 for left and 1 for right, and the click count: 1 is a
  // press, 2 a double click.
  w->MouseDown(1, 2, 0, 1);
  w->MouseDown(1, 2, 0, 2);
  w->MouseDown(1, 2, 1, 1);
  w->MouseDown(1, 2, 1, 2);
  w->MouseUp(1, 2, 0, 1);
  w->MouseUp(1, 2, 1, 1);
  w->MouseDown(1, 2, 2, 1);  // middle
  w->MouseUp(1, 2, 2, 1);
  w->MouseDown(1, 2, 0, 3);  // triple click
  w->MouseUp(1, 2, 0, 2);
  w->MouseLeave();
  // Thirteen calls leave nine entries. The middle button's press and release, the triple click and
  // the release with count 2 reach no hook.
  EXPECT_EQ(log, (Log{"c enter", "c move 1,2", "c left_press 1,2", "c left_double 1,2",
                      "c right_press 1,2", "c right_double 1,2", "c left_release 1,2",
                      "c right_release 1,2", "c leave"}));
}

// Each setter is checked on the widget itself: there is one flag, and is_enabled is the inverse of
// the widget's disabled.
TEST(ControlTest, StateFlagsAreTheWidgetsFlags) {
  Control control;
  control.hide();
  EXPECT_FALSE(control.widget()->visible);
  control.set_visible(true);
  control.disable();
  EXPECT_TRUE(control.widget()->disabled);
  EXPECT_FALSE(control.is_enabled());
  control.set_hand_cursor(true);
  EXPECT_TRUE(control.widget()->doFinger);
  control.clear_hand_cursor();
  EXPECT_FALSE(control.widget()->doFinger);
}

TEST(ControlTest, DrawToRendersIntoAnyContextAndRestoresIt) {
  Log log;
  Quib::WidgetManager manager(nullptr);
  LoggingControl control(&log), child(&log, "child");
  control.set_dimensions({10, 10});
  child.set_dimensions({5, 5});
  control.add_child(child);
  manager.AddWidget(control.widget());
  // Flags in force that would suppress drawing.
  control.widget()->widgetFlagsMod.removeFlags = Quib::WidgetFlag::Draw;

  Quib::MemoryImage target;
  target.Create(20, 20);
  Quib::Graphics g(&target);
  // Unusual values, so that a context reset to defaults would fail the checks after drawing just
  // as an unrestored one would.
  g.transX = 7;
  g.transY = 8;
  g.SetFastScaling(true);
  control.draw_to(g, 3, 4);
  EXPECT_EQ(control.draws, 1);
  EXPECT_EQ(child.draws, 1);
  EXPECT_EQ(g.transX, 7);
  EXPECT_EQ(g.transY, 8);
  EXPECT_TRUE(g.GetFastScaling());
  // The flags are lifted for the drawing only; the removal of Draw has to be back afterwards.
  EXPECT_EQ(control.widget()->widgetFlagsMod.removeFlags, Quib::WidgetFlag::Draw);

  control.hide();
  control.draw_to(g, 3, 4);
  // The count stays at 1 because a hidden control is not drawn, even when asked directly.
  EXPECT_EQ(control.draws, 1);
  EXPECT_EQ(g.transX, 7);
  manager.RemoveWidget(control.widget());
}

TEST(ControlTest, VitalityOutlivesTheControlAndAWidgetLeavesItsTree) {
  Quib::WidgetManager manager(nullptr);
  VitalityToken token;
  Control parent;
  {
    Control child;
    // Held by pointer so that it can be destroyed in mid-block, while the manager still lists its
    // widget.
    auto top = std::make_unique<Control>();
    manager.AddWidget(top->widget());
    parent.add_child(child);
    token = child.vitality();
    EXPECT_TRUE(token.alive());
    top.reset();
    EXPECT_TRUE(manager.widgets.empty());
  }
  // The token was copied out of the block and can still be asked after the child is gone.
  EXPECT_FALSE(token.alive());
  EXPECT_TRUE(parent.widget()->widgets.empty());
}

}  // namespace
}  // namespace orvan::tandel
