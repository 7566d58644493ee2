/*
 * Checks a scroll bar through its public fields, its listener and simulated mouse input. The
 * fixture puts one vertical bar in a widget manager; a test sizes it with Place, which also
 * empties the listener's record, then sends mouse events in manager coordinates and counts frame
 * updates to time the repeats. Expected positions come from the track length, the range and the
 * page size. The last test works without a manager, drawing bars and arrow buttons straight into
 * an image that is compared with a stored picture.
 */
#include "framework/widgets/scrollbar_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/scrollbutton_widget.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {
namespace {

class RecordingScrollListener : public ScrollListener {
 public:
  std::vector<double> heard;
  void OnScrollPosition(int, double value) override { heard.push_back(value); }
};

class PlainHost : public WidgetHost {};

class ScrollbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both rectangles are equal, so mouse coordinates in the tests are the same as widget
    // coordinates.
    manager.SetMouseRemap(Rect(0, 0, 400, 400), Rect(0, 0, 400, 400));
    manager.AddWidget(&bar);
  }
  // The bar is a member of the fixture and is destroyed before the manager, so it must leave the
  // manager first.
  void TearDown() override { manager.RemoveAllWidgets(); }
  // A vertical bar at (10, 10), 16 wide with a track of `track` pixels.
  void Place(int track, double maxValue, double pageSize) {
    // The extra 32 pixels hold the two arrows of 16, one at each end, so the track starts at 16
    // within the bar.
    bar.ResizeScrollbar(10, 10, 16, track + 32);
    bar.SetMaxValue(maxValue);
    bar.SetPageSize(pageSize);
    // The setters above can report a clamped value; clearing here leaves only what the test itself
    // causes.
    listener.heard.clear();
  }
  void Updates(int count) {
    for (int i = 0; i < count; ++i) manager.UpdateFrame();
  }
  PlainHost host;
  WidgetManager manager{&host};
  RecordingScrollListener listener;
  ScrollbarWidget bar{4, &listener};
};

TEST_F(ScrollbarTest, ValueStaysWithinTheScrollableRange) {
  Place(100, 100, 10);
  // The highest value is the maximum less one page: 100 - 10 = 90.
  bar.SetValue(95);
  EXPECT_EQ(bar.value, 90);
  EXPECT_EQ(listener.heard, (std::vector<double>{90, 90}));  // the clamp, then the set
  EXPECT_TRUE(bar.AtBottom());
  bar.SetValue(50);
  listener.heard.clear();
  // The range shrinks to 40 - 10 = 30, which pulls the value down from 50.
  bar.SetMaxValue(40);
  EXPECT_EQ(bar.value, 30);
  EXPECT_EQ(listener.heard, (std::vector<double>{30}));
  bar.SetPageSize(5);  // the value does not move: nobody is told
  EXPECT_EQ(listener.heard.size(), 1u);
  bar.SetValue(-7);
  EXPECT_EQ(bar.value, 0);
  bar.ScrollToEnd();
  EXPECT_EQ(bar.value, 35);
}

TEST_F(ScrollbarTest, NothingToScrollDisablesAndMayHide) {
  struct Case {
    double maxValue, pageSize;
  };
  // A page larger than the maximum, a page equal to it, and both zero: in each case no distance is
  // left to scroll.
  for (const Case& c : {Case{5, 10}, Case{10, 10}, Case{0, 0}}) {
    Place(100, c.maxValue, c.pageSize);
    bar.SetValue(3);
    EXPECT_EQ(bar.value, 0);
    EXPECT_TRUE(bar.disabled && bar.upArrow->disabled && bar.downArrow->disabled);
    EXPECT_EQ(bar.GetThumbSize(), 0);
    EXPECT_EQ(bar.GetThumbPosition(), 16);
  }
  // A bar with nothing to scroll stays visible until hiding is asked for.
  EXPECT_TRUE(bar.visible);
  bar.SetHideWhenNoScroll(true);
  EXPECT_FALSE(bar.visible || bar.upArrow->visible || bar.downArrow->visible);
  bar.SetMaxValue(20);
  EXPECT_TRUE(bar.visible && bar.upArrow->visible && bar.downArrow->visible);
  EXPECT_FALSE(bar.disabled || bar.upArrow->disabled || bar.downArrow->disabled);
}

TEST_F(ScrollbarTest, ThumbGeometry) {
  Place(100, 1000, 10);
  EXPECT_EQ(bar.GetTrackSize(), 100);
  EXPECT_EQ(bar.GetThumbSize(), 8);  // 1 pixel by the ratio, at least 8
  Place(100, 40, 10);
  // The thumb takes the page's share of the track: 100 * 10 / 40 = 25.
  EXPECT_EQ(bar.GetThumbSize(), 25);
  bar.SetValue(30);
  // The thumb can travel 100 - 25 = 75 pixels, and 30 is the highest value, so it sits at the far
  // end.
  EXPECT_EQ(bar.GetThumbPosition(), 16 + 75);
  bar.SetValue(11);
  EXPECT_EQ(bar.GetThumbPosition(), 16 + 28);  // 75 * 11 / 30 + 0.5 = 28.0
  // The thumb covers pixels 44 to 68 of the bar: the one before gives -1, the first 0 and the
  // first one past it 1.
  EXPECT_EQ(bar.ThumbCompare(0, 16 + 27), -1);
  EXPECT_EQ(bar.ThumbCompare(0, 16 + 28), 0);
  EXPECT_EQ(bar.ThumbCompare(0, 16 + 28 + 25), 1);
  // The inverse mapping: 50 of 75 pixels of travel over a range of 30 gives 20.
  bar.SetThumbPosition(16 + 50);
  EXPECT_DOUBLE_EQ(bar.value, 20);
}

TEST_F(ScrollbarTest, ArrowsStepAndRepeatAfterAHold) {
  Place(100, 100, 10);
  // The middle of the down arrow: the bar starts at 10, is 132 long and ends with a 16-pixel
  // arrow.
  const int downX = 10 + 8, downY = 10 + 132 - 8;
  manager.MouseMove(downX, downY);
  manager.MouseDown(downX, downY, 1);
  EXPECT_EQ(bar.value, 1);
  // The press steps once by itself. The hold then waits: 24 updates change nothing, the 25th
  // steps, and from there each update steps once.
  Updates(24);
  EXPECT_EQ(bar.value, 1);
  Updates(1);
  EXPECT_EQ(bar.value, 2);
  Updates(3);
  EXPECT_EQ(bar.value, 5);
  // Off the arrow the repeat stops, and resumes when the mouse comes back.
  manager.MouseMove(200, 200);
  Updates(5);
  EXPECT_EQ(bar.value, 5);
  manager.MouseMove(downX, downY);
  Updates(2);
  EXPECT_EQ(bar.value, 7);
  manager.MouseUp(downX, downY, 1);
  // A double click on the up arrow steps twice.
  const int upY = 10 + 8;
  manager.MouseMove(downX, upY);
  manager.MouseDown(downX, upY, 1);
  manager.MouseUp(downX, upY, 1);
  manager.MouseDown(downX, upY, 2);
  manager.MouseUp(downX, upY, 2);
  EXPECT_EQ(bar.value, 5);
}

TEST_F(ScrollbarTest, HoldingTheTrackPagesUntilTheThumbReachesThePoint) {
  Place(100, 100, 10);  // thumb of 10 pixels
  // A point 95 pixels into the track. Thumb travel and range are both 90 here, so one value is one
  // pixel.
  const int pressY = 10 + 16 + 95;
  manager.MouseMove(18, pressY);
  manager.MouseDown(18, pressY, 1);
  EXPECT_EQ(bar.value, 10);
  EXPECT_EQ(bar.trackPressState, 2);
  Updates(24);
  EXPECT_EQ(bar.value, 10);
  Updates(1);
  EXPECT_EQ(bar.value, 20);
  // After the first repeat the paging is slower than the arrows: one page every fifth update.
  Updates(4);
  EXPECT_EQ(bar.value, 20);
  Updates(1);
  EXPECT_EQ(bar.value, 30);
  // More than enough updates: the six pages from 30 to 90 take 30. At 80 the thumb covers track
  // pixels 80 to 89 and misses 95; at 90 it covers it.
  Updates(200);
  // The thumb now covers the point: the paging stopped there.
  EXPECT_EQ(bar.trackPressState, 0);
  EXPECT_EQ(bar.ThumbCompare(0, pressY - 10), 0);
  EXPECT_EQ(bar.value, 90);
  manager.MouseUp(18, pressY, 1);
}

TEST_F(ScrollbarTest, DraggingTheThumbFollowsTheMouse) {
  Place(100, 40, 10);  // thumb 25, travel 75 for 30 values
  // Grabs the thumb 5 pixels from its top, so a move of 25 pixels must shift it by exactly 25: 25
  // / 75 * 30 = 10.
  const int grabY = 10 + 16 + 5;
  manager.MouseMove(18, grabY);
  manager.MouseDown(18, grabY, 1);
  EXPECT_TRUE(bar.thumbDragging);
  manager.MouseMove(18, grabY + 25);
  EXPECT_DOUBLE_EQ(bar.value, 10);
  manager.MouseMove(18, grabY + 500);
  EXPECT_DOUBLE_EQ(bar.value, 30);
  manager.MouseUp(18, grabY + 500, 1);
  EXPECT_FALSE(bar.thumbDragging);
  EXPECT_EQ(listener.heard.back(), 30);
}

TEST_F(ScrollbarTest, ADisabledBarIgnoresPresses) {
  // A maximum of 5 with a page of 10 leaves nothing to scroll; the press at y 100 falls on the
  // track.
  Place(100, 5, 10);
  manager.MouseMove(18, 100);
  manager.MouseDown(18, 100, 1);
  EXPECT_EQ(bar.trackPressState, 0);
  EXPECT_TRUE(listener.heard.empty());
  manager.MouseUp(18, 100, 1);
}

// Draws a widget and its direct children, not deeper levels. Each child gets its own copy of the
// graphics, so its offset adds to the parent's and not to that of the child before.
void DrawTree(MemoryImage& screen, Widget& widget) {
  Graphics g(&screen);
  g.Translate(widget.x, widget.y);
  widget.Draw(&g);
  for (Widget* child : widget.widgets) {
    Graphics childGraphics(g);
    childGraphics.Translate(child->x, child->y);
    child->Draw(&childGraphics);
  }
}

TEST(ScrollbarLook, BarsAndArrows) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 120, 100, 0xFF336699);
  ScrollbarWidget vertical(1, nullptr);
  vertical.ResizeScrollbar(4, 4, 16, 90);
  vertical.SetMaxValue(100);
  vertical.SetPageSize(25);
  vertical.SetValue(40);
  // Set by hand to show the track as it looks during a press, with no mouse involved.
  vertical.trackPressState = 1;
  DrawTree(screen, vertical);
  ScrollbarWidget horizontal(2, nullptr);
  horizontal.SetHorizontal(true);
  horizontal.ResizeScrollbar(26, 4, 90, 14);
  horizontal.SetMaxValue(50);
  horizontal.SetPageSize(10);
  horizontal.SetValue(10);
  // The arrow is drawn pressed only when both flags are set.
  horizontal.downArrow->isDown = true;
  horizontal.downArrow->isOver = true;
  DrawTree(screen, horizontal);
  ScrollbarWidget idle(3, nullptr);  // nothing to scroll: disabled arrows, no thumb
  idle.SetHorizontal(true);
  idle.ResizeScrollbar(26, 24, 90, 14);
  DrawTree(screen, idle);
  // Arrows by type.
  const int types[] = {ScrollbuttonWidget::ARROW_UP, ScrollbuttonWidget::ARROW_DOWN,
                       ScrollbuttonWidget::ARROW_LEFT, ScrollbuttonWidget::ARROW_RIGHT};
  for (int i = 0; i < 4; ++i) {
    // An id other than 0 lets the type alone choose the direction.
    ScrollbuttonWidget arrow(5, nullptr, types[i]);
    arrow.Resize(26 + i * 20, 50, 17, 17);
    Graphics g(&screen);
    g.Translate(arrow.x, arrow.y);
    arrow.Draw(&g);
  }
  drawtest::ExpectMatchesGolden(screen, "scrollbar.png");
}

}  // namespace
}  // namespace Quib
