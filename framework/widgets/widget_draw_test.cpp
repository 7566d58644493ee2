#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/ddimage/dd_image.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::RecordingWidget;

constexpr uint32_t kScreenClear = 0xFF000000;

// Two opaque panels side by side under overlapping widgets, a see-through
// widget over the left panel and a clipping frame over the right one.
class DirtyRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::Fill(screen, 200, 200, kScreenClear);
    manager.screenImage = &screen;
    manager.SetMouseRemap(Rect(0, 0, 200, 200), Rect(0, 0, 200, 200));
    left.fill = 0xFF404040;
    right.fill = 0xFF606080;
    w1.fill = 0xFFC00000;
    w2.fill = 0xFF00A000;
    glass.fill = 0x800000FF;
    glass.hasAlpha = true;
    top.fill = 0xFFFFFF00;
    frame.fill = 0xFF202020;
    framed.fill = 0xFFFF00FF;
    for (RecordingWidget* w : {&left, &right, &w1, &w2, &glass, &top, &frame}) manager.AddWidget(w);
    frame.AddWidget(&framed);
  }
  void TearDown() override { manager.RemoveAllWidgets(false, true); }

  std::map<std::string, int> TakeDraws() {
    std::map<std::string, int> draws;
    for (RecordingWidget* w : {&left, &right, &w1, &w2, &glass, &top, &frame, &framed}) {
      if (w->draws != 0) draws[w->name] = w->draws;
      w->draws = 0;
    }
    return draws;
  }

  MemoryImage screen{nullptr};
  WidgetManager manager{nullptr};
  RecordingWidget left{nullptr, "left", 0, 0, 100, 200, 0};
  RecordingWidget right{nullptr, "right", 100, 0, 100, 200, 0};
  RecordingWidget w1{nullptr, "w1", 20, 20, 80, 80, 1};
  RecordingWidget w2{nullptr, "w2", 60, 60, 80, 60, 2};
  RecordingWidget glass{nullptr, "glass", 30, 130, 40, 40, 3};
  RecordingWidget top{nullptr, "top", 110, 100, 60, 60, 4};
  RecordingWidget frame{nullptr, "frame", 130, 10, 50, 40, 5};
  RecordingWidget framed{nullptr, "framed", 30, 20, 40, 40};  // half outside its frame
};

TEST_F(DirtyRedraw, HidingRedrawsOnlyWhatLiesUnderAndTheScreenMatchesTheGolden) {
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_EQ(TakeDraws().size(), 8u);
  EXPECT_FALSE(manager.DrawScreen());

  top.SetVisible(false);
  EXPECT_TRUE(manager.DrawScreen());
  // The right panel covers the hidden widget's area; what lies over that
  // area is redrawn, the left side and the frame above it are not.
  EXPECT_EQ(TakeDraws(), (std::map<std::string, int>{{"right", 1}, {"w2", 1}}));
  EXPECT_EQ(manager.drawnArea, top.GetRect());
  drawtest::ExpectMatchesGolden(screen, "widgets_after_hide.png");
}

TEST_F(DirtyRedraw, SeeThroughWidgetRepaintsWhatIsUnderIt) {
  manager.DrawScreen();
  TakeDraws();
  const std::vector<uint32_t> before = drawtest::Pixels(screen);
  glass.MarkDirty();
  manager.DrawScreen();
  EXPECT_EQ(TakeDraws(), (std::map<std::string, int>{{"left", 1}, {"glass", 1}}));
  // Drawn over a repainted background, the blend does not build up.
  EXPECT_EQ(drawtest::Pixels(screen), before);
}

TEST_F(DirtyRedraw, ShowingMarksItAndWhatLiesAboveIt) {
  manager.DrawScreen();
  top.SetVisible(false);
  manager.DrawScreen();
  TakeDraws();
  top.SetVisible(true);
  manager.DrawScreen();
  EXPECT_EQ(TakeDraws(), (std::map<std::string, int>{{"top", 1}}));
  EXPECT_EQ(drawtest::Pixel(screen, 120, 150), 0xFFFFFF00u);
}

TEST_F(DirtyRedraw, MovedWidgetStaysUnderWhatLiesAboveItsNewPlace) {
  manager.DrawScreen();
  TakeDraws();
  w1.Move(140, 20);  // under the frame, which its old place did not reach
  manager.DrawScreen();
  EXPECT_EQ(TakeDraws()["frame"], 1);
  EXPECT_EQ(drawtest::Pixel(screen, 150, 30), 0xFF202020u);  // the frame, above w1
  EXPECT_EQ(drawtest::Pixel(screen, 150, 60), 0xFFC00000u);  // w1 where nothing covers it
  EXPECT_EQ(drawtest::Pixel(screen, 25, 25), 0xFF404040u);   // its old place repainted
}

TEST_F(DirtyRedraw, ChildShownAgainAfterBeingHiddenIsDrawn) {
  manager.DrawScreen();
  framed.SetVisible(false);
  manager.DrawScreen();
  EXPECT_EQ(drawtest::Pixel(screen, 165, 35), 0xFF202020u);
  TakeDraws();
  framed.SetVisible(true);
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_EQ(TakeDraws()["framed"], 1);
  EXPECT_EQ(drawtest::Pixel(screen, 165, 35), 0xFFFF00FFu);
}

TEST_F(DirtyRedraw, MarkingADirtyWidgetAgainDoesNothingMore) {
  manager.DrawScreen();
  TakeDraws();
  w1.MarkDirty();
  w1.MarkDirty();
  manager.DrawScreen();
  // w1 covers its own area: the panel under it is not drawn again.
  EXPECT_EQ(TakeDraws(), (std::map<std::string, int>{{"w1", 1}, {"w2", 1}}));
}

TEST_F(DirtyRedraw, AMarkedChildRepaintsOnlyItsOwnAreaOfTheScreen) {
  manager.DrawScreen();
  TakeDraws();
  // Pixels of the frame beside its child and of the child: only the child's
  // area is painted again.
  for (const Point at : {Point(135, 15), Point(165, 35)})
    screen.GetBits()[at.y * screen.width + at.x] = 0xFF123456;
  framed.MarkDirty();
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_EQ(manager.drawnArea, Rect(160, 30, 40, 40).Intersect(Rect(0, 0, 200, 200)));
  EXPECT_EQ(drawtest::Pixel(screen, 135, 15), 0xFF123456u);
  EXPECT_EQ(drawtest::Pixel(screen, 165, 35), 0xFFFF00FFu);
  // A frame with nothing marked draws nothing.
  EXPECT_FALSE(manager.DrawScreen());
  EXPECT_TRUE(manager.drawnArea.IsEmpty());
}

// A container flagged by its child's mark, then marked itself (as a screen
// control asks for its own redraw) before the draw: its whole area is
// painted again, not only the child's.
TEST_F(DirtyRedraw, AContainerMarkedAfterItsChildRepaintsItsWholeArea) {
  manager.DrawScreen();
  TakeDraws();
  screen.GetBits()[15 * screen.width + 135] = 0xFF123456;  // the frame beside its child
  framed.MarkDirty();
  frame.MarkDirtyChild(&frame);
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_EQ(manager.drawnArea, frame.GetRect().Union(Rect(160, 30, 40, 40)));
  EXPECT_EQ(drawtest::Pixel(screen, 135, 15), 0xFF202020u);
}

TEST_F(DirtyRedraw, OpaqueCoverEndsTheWalkDownAndASeeThroughOneDoesNot) {
  RecordingWidget under(nullptr, "under", 100, 90, 80, 80, 0);
  under.fill = 0xFF00FFFF;
  manager.AddWidget(&under);
  manager.BringToBack(&under);
  manager.DrawScreen();
  under.draws = 0;
  TakeDraws();
  top.SetVisible(false);
  manager.DrawScreen();
  EXPECT_EQ(under.draws, 0);  // the right panel covers the area
  right.hasTransparencies = true;
  top.SetVisible(true);
  manager.DrawScreen();
  under.draws = 0;
  top.SetVisible(false);
  manager.DrawScreen();
  EXPECT_EQ(under.draws, 1);
  manager.RemoveWidget(&under);
}

// Leaves its graphics changed after drawing.
class MessyWidget : public RecordingWidget {
 public:
  using RecordingWidget::RecordingWidget;
  void Draw(Graphics* g) override {
    RecordingWidget::Draw(g);
    g->Translate(50, 50);
    g->SetColor(Color(255, 255, 255));
    g->ResetClip();
  }
};

TEST(DrawAll, ParentDrawingCannotChangeWhatItsChildrenGet) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 100, 100, 0xFF000000);
  WidgetManager manager(nullptr);
  manager.screenImage = &screen;
  MessyWidget parent(nullptr, "parent", 10, 10, 20, 20);
  RecordingWidget child(nullptr, "child", 5, 5, 30, 30);  // beyond its parent: clipped
  parent.fill = 0xFF0000FF;
  child.fill = 0xFF00FF00;
  manager.AddWidget(&parent);
  parent.AddWidget(&child);
  manager.DrawScreen();
  EXPECT_EQ(drawtest::Pixel(screen, 15, 15), 0xFF00FF00u);
  EXPECT_EQ(drawtest::Pixel(screen, 29, 29), 0xFF00FF00u);
  EXPECT_EQ(drawtest::Pixel(screen, 30, 30), 0xFF000000u);
  EXPECT_EQ(drawtest::Pixel(screen, 12, 12), 0xFF0000FFu);
  // Without the clip switch the child reaches beyond its parent.
  parent.clip = false;
  manager.MarkAllDirty();
  manager.DrawScreen();
  EXPECT_EQ(drawtest::Pixel(screen, 40, 40), 0xFF00FF00u);
  manager.RemoveAllWidgets(false, true);
}

// A surface image that only counts its locks.
class CountingSurfaceImage : public DDImage {
 public:
  int locks = 0;
  bool Lock() override {
    ++locks;
    return true;
  }
  bool Unlock() override {
    --locks;
    return true;
  }
};

// Notes whether the screen was locked while it drew.
class LockWatchingWidget : public RecordingWidget {
 public:
  using RecordingWidget::RecordingWidget;
  CountingSurfaceImage* screen = nullptr;
  int locksSeen = -1;
  void Draw(Graphics* g) override {
    RecordingWidget::Draw(g);
    locksSeen = screen->locks;
  }
};

TEST(DrawScreen, SurfaceScreenIsLockedForTheWholeDraw) {
  CountingSurfaceImage screen;
  std::vector<uint32_t> pixels(40 * 40, 0xFF000000);
  screen.SetBits(pixels.data(), 40, 40, true);
  WidgetManager manager(nullptr);
  manager.screenImage = &screen;
  LockWatchingWidget w(nullptr, "w", 0, 0, 10, 10);
  w.screen = &screen;
  w.fill = 0xFFFF0000;
  manager.AddWidget(&w);
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_EQ(w.locksSeen, 1);
  EXPECT_EQ(screen.locks, 0);
  EXPECT_EQ(drawtest::Pixel(screen, 5, 5), 0xFFFF0000u);
  manager.RemoveAllWidgets();
}

TEST_F(DirtyRedraw, NoScreenImageKeepsTheMarksForLater) {
  manager.screenImage = nullptr;
  EXPECT_FALSE(manager.DrawScreen());
  EXPECT_TRUE(TakeDraws().empty());
  manager.screenImage = &screen;
  EXPECT_TRUE(manager.DrawScreen());
  EXPECT_EQ(TakeDraws().size(), 8u);
}

}  // namespace
}  // namespace Quib
