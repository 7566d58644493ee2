/*
 * Checks a slider's value, its reports and its cursor changes by sending mouse events through a
 * widget manager. Two recorders collect what the slider tells its listener and its host, so the
 * tests can compare whole sequences and not just the last state. The fixture's slider has no track
 * image, only a thumb. The final test draws a horizontal and a vertical slider without a manager
 * and compares the result with a stored picture.
 */
#include "framework/widgets/slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {
namespace {

class RecordingSliderListener : public SliderListener {
 public:
  std::vector<double> heard;
  void OnSliderValue(int, double value) override { heard.push_back(value); }
};

class SliderCursorHost : public WidgetHost {
 public:
  std::vector<int> cursors;
  void SetCursorId(int cursorId) override { cursors.push_back(cursorId); }
};

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.SetMouseRemap(Rect(0, 0, 300, 100), Rect(0, 0, 300, 100));
    slider.Resize(0, 0, 110, 20);  // travel 100 with a 10-pixel thumb
    manager.AddWidget(&slider);
  }
  void TearDown() override { manager.RemoveAllWidgets(); }
  // Declared before the slider, which keeps a bare pointer to it: the image is made first and
  // destroyed last.
  std::unique_ptr<MemoryImage> thumb =
      drawtest::MakeImage(std::vector<uint32_t>(10 * 16, 0xFFFFFFFF), 10, 16);
  SliderCursorHost host;
  WidgetManager manager{&host};
  RecordingSliderListener listener;
  Slider slider{nullptr, thumb.get(), 3, &listener};
};

TEST_F(SliderTest, APressBesideTheThumbJumpsAndReportsAtTheRelease) {
  manager.MouseMove(55, 10);
  manager.MouseDown(55, 10, 1);
  // 55 of the full length of 110.
  EXPECT_DOUBLE_EQ(slider.value, 0.5);
  EXPECT_TRUE(listener.heard.empty());
  manager.MouseUp(55, 10, 1);
  EXPECT_EQ(listener.heard, (std::vector<double>{0.5}));
}

TEST_F(SliderTest, DraggingReportsEveryChangeAndTheReleaseAgain) {
  slider.SetValue(0.2);  // thumb at 20..30
  manager.MouseMove(24, 10);
  // Drops the cursor set by hovering, so only the one from the press is compared.
  host.cursors.clear();
  manager.MouseDown(24, 10, -1);  // any button
  EXPECT_EQ(host.cursors, (std::vector<int>{2}));
  // The grab was 4 pixels into the thumb, so the thumb starts at 50 of 100 pixels of travel: 0.5.
  manager.MouseMove(54, 10);
  manager.MouseMove(54, 12);  // no change: nothing reported
  // Far past the end: (500 - 4) / 100 is clamped to 1. The release then reports 1 a second time.
  manager.MouseMove(500, 10);
  manager.MouseUp(500, 10, -1);
  EXPECT_EQ(listener.heard, (std::vector<double>{0.5, 1.0, 1.0}));
  EXPECT_FALSE(slider.dragging);
  EXPECT_EQ(host.cursors.back(), 0);
}

TEST_F(SliderTest, SetValueClampsWithoutNotifying) {
  slider.SetValue(1.5);
  EXPECT_EQ(slider.value, 1);
  slider.SetValue(-0.2);
  EXPECT_EQ(slider.value, 0);
  EXPECT_TRUE(listener.heard.empty());
}

// At value 0 the thumb covers 0 to 9, so 5 is on it and 50 is not.
TEST_F(SliderTest, ACursorOverTheThumbOnly) {
  manager.MouseMove(5, 10);
  manager.MouseMove(50, 10);
  EXPECT_EQ(host.cursors, (std::vector<int>{2, 0}));
}

TEST_F(SliderTest, AThumbAsLongAsTheSliderKeepsItsValue) {
  slider.Resize(0, 0, 10, 20);  // no travel
  slider.SetValue(0.25);
  manager.MouseMove(5, 10);
  // The thumb covers the whole slider, so this press starts a drag and not a jump; the drag then
  // has no travel to divide by.
  manager.MouseDown(5, 10, 1);
  manager.MouseMove(9, 10);
  manager.MouseUp(9, 10, 1);
  EXPECT_DOUBLE_EQ(slider.value, 0.25);
  slider.Resize(0, 0, 0, 0);  // no length at all
  // Called directly because a widget without size contains no point. 50 lies beyond the thumb, so
  // the call gets as far as the check on the length.
  slider.MouseDownCode(50, 0, 1);
  EXPECT_DOUBLE_EQ(slider.value, 0.25);
}

TEST(SliderLook, TrackCellsAndThumb) {
  // Track cells of 4 x 6: left cap red, middle green, right cap blue.
  std::vector<uint32_t> track(12 * 6);
  // The darker first column of the middle cell marks where each tile starts, so a wrong tile
  // position shows in the picture.
  for (int py = 0; py < 6; ++py)
    for (int px = 0; px < 12; ++px)
      track[py * 12 + px] = px < 4   ? 0xFFC02020
                            : px < 8 ? (px == 4 ? 0xFF104010 : 0xFF20A040)
                                     : 0xFF2040C0;
  auto trackImage = drawtest::MakeImage(track, 12, 6);
  auto thumbImage = drawtest::MakeImage(std::vector<uint32_t>(6 * 10, 0xFFFFFFFF), 6, 10);
  std::vector<uint32_t> column(6 * 12);
  for (int py = 0; py < 12; ++py)
    for (int px = 0; px < 6; ++px)
      column[py * 6 + px] = py < 4 ? 0xFFC02020 : py < 8 ? 0xFF20A040 : 0xFF2040C0;
  auto columnImage = drawtest::MakeImage(column, 6, 12);
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 60, 40, 0xFF000000);
  Slider across(trackImage.get(), thumbImage.get(), 1, nullptr);
  // Leaves 22 pixels between the caps: five whole middle tiles and half of a sixth.
  across.Resize(0, 0, 30, 12);
  across.SetValue(0.5);
  Graphics g(&screen);
  g.Translate(2, 2);
  across.Draw(&g);
  Slider down(columnImage.get(), thumbImage.get(), 2, nullptr);
  down.horizontal = false;
  down.Resize(0, 0, 10, 30);
  // At 1 the thumb starts at 30 - 10 = 20 and ends flush with the slider's lower edge.
  down.SetValue(1);
  Graphics g2(&screen);
  g2.Translate(40, 4);
  down.Draw(&g2);
  drawtest::ExpectMatchesGolden(screen, "slider.png");
}

}  // namespace
}  // namespace Quib
