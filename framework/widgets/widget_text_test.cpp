/*
 * Checks the text helpers of a widget by their return values and by single pixels of a small
 * in-memory image. The fixture draws with the box font, so each expected rectangle follows from 6
 * pixels per character, an ascent of 8 and a height of 10. The digit strip test needs no font and
 * builds its own image.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::BoxFont;
using widgettest::RecordingWidget;

class WidgetText : public ::testing::Test {
 protected:
  void SetUp() override { g.SetFont(&font); }
  // Filled before the context takes its clip from the image.
  static MemoryImage& Filled(MemoryImage& image) {
    drawtest::Fill(image, 100, 40, 0xFF000000);
    return image;
  }
  // Must stay declared before g, whose initializer fills this image and then draws into it.
  MemoryImage screen{nullptr};
  Graphics g{&Filled(screen)};
  BoxFont font;
  RecordingWidget w{nullptr, "w", 0, 0, 100, 40};
};

TEST_F(WidgetText, CenteredLineReturnsItsRectangle) {
  g.SetColor(Color(255, 0, 0));
  // Three characters are 18 wide, so x is (100 - 18) / 2 = 41; the top is the baseline 20 less the
  // ascent 8.
  EXPECT_EQ(w.WriteCenteredLine(&g, 20, L"abc"), Rect(41, 12, 18, 10));
  EXPECT_EQ(drawtest::Pixel(screen, 41, 12), 0xFFFF0000u);
  EXPECT_EQ(drawtest::Pixel(screen, 40, 12), 0xFF000000u);
  EXPECT_EQ(drawtest::Pixel(screen, 41, 20), 0xFF000000u);  // baseline at 20
}

TEST_F(WidgetText, ShadowedLineDrawsTheShadowFirstAndKeepsTheColour) {
  const Rect r =
      w.WriteCenteredLineShadowed(&g, 20, L"ab", Color(0, 255, 0), Color(0, 0, 255), Point(-2, 3));
  // The text alone is at 44, 12 wide. The shadow, 2 to the left and 3 down, stretches the
  // rectangle to start at 42 and to measure 14 by 13.
  EXPECT_EQ(r, Rect(44 - 2, 12, 12 + 2, 10 + 3));
  EXPECT_EQ(drawtest::Pixel(screen, 44, 12), 0xFF00FF00u);
  EXPECT_EQ(drawtest::Pixel(screen, 42, 19), 0xFF0000FFu);  // shadow only
  EXPECT_EQ(g.GetColor(), Color(0, 255, 0));
}

TEST_F(WidgetText, WithoutAFontNothingIsDrawn) {
  g.SetFont(nullptr);
  EXPECT_EQ(w.WriteCenteredLine(&g, 20, L"abc"), Rect());
  EXPECT_EQ(drawtest::ChangedPixels(screen, 0xFF000000).size(), 0u);
}

TEST_F(WidgetText, ColouredStringTurnsColourCodesOnForTheCallOnly) {
  g.colorCodes = false;
  g.SetColor(Color(255, 255, 255));
  const int width = w.WriteColoredString(&g, L"^FF0000^ab", 0, 20);
  // The colour code takes no width: only the two letters count, at 6 each.
  EXPECT_EQ(width, 12);
  EXPECT_FALSE(g.colorCodes);
  EXPECT_EQ(drawtest::Pixel(screen, 0, 12), 0xFFFF0000u);
}

TEST_F(WidgetText, WordWrappedTextMatchesItsMeasuredHeight) {
  g.SetColor(Color(255, 255, 255));
  const int measured = w.GetWordWrappedHeight(&g, 40, L"one two three four", 12);
  const int drawn = w.WriteWordWrapped(&g, Rect(0, 0, 40, 0), L"one two three four", 12, -1);
  EXPECT_EQ(drawn, measured);
  // "one two" would need 42 pixels and only 40 are there, so the text takes more than one line.
  EXPECT_GT(measured, 12);
}

// Ten 10-pixel cells, digit d filled with grey level 10 + d.
std::unique_ptr<MemoryImage> DigitStrip() {
  std::vector<uint32_t> pixels(100 * 4);
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 100; ++xx) pixels[yy * 100 + xx] = 0xFF000000u | (10u + xx / 10);
  return drawtest::MakeImage(pixels, 100, 4);
}

TEST(NumberStrip, DrawsEachDigitInItsCellAlsoBeyondANineDigitNumber) {
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 140, 4, 0xFF000000);
  Graphics g(&screen);
  RecordingWidget w(nullptr, "w", 0, 0, 10, 10);
  auto strip = DigitStrip();
  // Zero still has one digit to draw, and the last two values have ten digits, up to the largest
  // int.
  for (int number : {0, 7, 1234, 1000000000, 2147483647}) {
    const std::string text = std::to_string(number);
    EXPECT_EQ(w.WriteNumberFromStrip(&g, number, 2, 0, strip.get(), 1),
              static_cast<int>(text.size()));
    for (size_t j = 0; j < text.size(); ++j) {
      // A cell is 10 wide plus the spacing of 1, so digit 2 starts at 2 + 22 = 24.
      const int cellX = 2 + static_cast<int>(j) * 11;
      const uint32_t expected = 0xFF000000u | (10u + (text[j] - '0'));
      EXPECT_EQ(drawtest::Pixel(screen, cellX, 1), expected) << number << " digit " << j;
      EXPECT_EQ(drawtest::Pixel(screen, cellX + 9, 3), expected) << number << " digit " << j;
    }
  }
  // Without a strip the digit count is still returned.
  EXPECT_EQ(w.WriteNumberFromStrip(&g, 5, 0, 0, nullptr, 0), 1);
}

}  // namespace
}  // namespace Quib
