/*
 * Checks fills, clears and coverage spans of the software image against pixel values worked out by
 * hand. Each test fills a small image with one value, draws into it and compares single pixels or
 * the whole buffer, so a write in the wrong place shows up as well as a wrong colour. Several
 * tests also check the sentinel word behind the last pixel, which catches a write past the end.
 * The change counter is compared before and after calls that alter no pixel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"

namespace Quib {
namespace {

using drawtest::Fill;
using drawtest::Pixel;
using drawtest::Pixels;

// Over white, green is (255 * 128) >> 8 = 127 and alpha stays 255. Over a transparent pixel the
// alpha becomes 128 and red (255 * 255) >> 8 = 254.
TEST(MemoryImageFill, TranslucentFillKeepsDestinationAlphaRight) {
  // Worked by hand: over white w = 128, over transparent w = 255.
  struct Case {
    uint32_t dest;
    int mode;
    uint32_t expected;
  } cases[] = {
      {0xFFFFFFFF, DRAWMODE_NORMAL, 0xFFFF7F7F},
      {0x00000000, DRAWMODE_NORMAL, 0x80FE0000},
      {0xFFFFFFFF, DRAWMODE_ADDITIVE, 0xFFFF7F7F},  // the mode is ignored
      {0x00000000, DRAWMODE_ADDITIVE, 0x80FE0000},
  };
  for (const Case& c : cases) {
    MemoryImage img(nullptr);
    Fill(img, 4, 3, c.dest);
    // Fills two pixels in the middle row, so that the pixels to the left, right, above and below
    // can show a fill that is one too large.
    img.FillRect(Rect(1, 1, 2, 1), Color(255, 0, 0, 128), c.mode);
    EXPECT_EQ(Pixel(img, 1, 1), c.expected) << std::hex << c.dest << " mode " << c.mode;
    EXPECT_EQ(Pixel(img, 2, 1), c.expected);
    EXPECT_EQ(Pixel(img, 0, 1), c.dest);
    EXPECT_EQ(Pixel(img, 3, 1), c.dest);
    EXPECT_EQ(Pixel(img, 1, 0), c.dest);
    EXPECT_EQ(Pixel(img, 1, 2), c.dest);
    EXPECT_TRUE(drawtest::SentinelIntact(img));
  }
}

// The background has alpha 0x40, so a blend in place of a plain store, or a lost destination
// alpha, would change the expected values.
TEST(MemoryImageFill, OpaqueFillStoresColourAndAlphaZeroChangesNothing) {
  MemoryImage img(nullptr);
  Fill(img, 3, 3, 0x40102030);
  img.FillRect(Rect(0, 0, 2, 2), Color(1, 2, 3, 255), DRAWMODE_NORMAL);
  EXPECT_EQ(Pixel(img, 1, 1), 0xFF010203u);
  EXPECT_EQ(Pixel(img, 2, 2), 0x40102030u);
  const int before = img.bitsChangedCount;
  img.FillRect(Rect(0, 0, 3, 3), Color(255, 255, 255, 0), DRAWMODE_NORMAL);
  EXPECT_EQ(Pixel(img, 2, 2), 0x40102030u);
  EXPECT_EQ(Pixel(img, 0, 0), 0xFF010203u);
  // The count must rise even though the transparent fill changed no pixel, because FillRect marks
  // the bits on every call.
  EXPECT_GT(img.bitsChangedCount, before);
}

TEST(MemoryImageFill, RectanglesOutsideTheImageAreCut) {
  MemoryImage img(nullptr);
  Fill(img, 4, 4, 0xFF000000);
  // Covers x -2 to 1 and y -2 to 0, of which only (0, 0) and (1, 0) lie in the image. The next
  // fill keeps only (3, 3), and the last two, one outside and one of negative width, keep nothing.
  img.FillRect(Rect(-2, -2, 4, 3), Color(255, 255, 255), 0);
  img.FillRect(Rect(3, 3, 100, 100), Color(255, 255, 255), 0);
  img.FillRect(Rect(10, 10, 2, 2), Color(255, 255, 255), 0);
  img.FillRect(Rect(1, 1, -3, 2), Color(255, 255, 255), 0);
  std::vector<uint32_t> expected(16, 0xFF000000);
  expected[0] = expected[1] = 0xFFFFFFFF;
  expected[15] = 0xFFFFFFFF;
  EXPECT_EQ(Pixels(img), expected);
  EXPECT_TRUE(drawtest::SentinelIntact(img));
}

TEST(MemoryImageFill, ClearRectAndClear) {
  MemoryImage img(nullptr);
  Fill(img, 4, 2, 0xFF336699);
  img.ClearRect(Rect(1, 0, 2, 1));
  EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0xFF336699, 0, 0, 0xFF336699, 0xFF336699,
                                                0xFF336699, 0xFF336699, 0xFF336699}));
  // The two cleared pixels have alpha 0 among opaque ones, so the flag must come out true.
  img.UpdateAlphaFlags();
  EXPECT_TRUE(img.hasTransparency);
  img.Clear();
  EXPECT_EQ(Pixels(img), std::vector<uint32_t>(8, 0));
  EXPECT_TRUE(drawtest::SentinelIntact(img));

  MemoryImage empty(nullptr);
  const int before = empty.bitsChangedCount;
  empty.Clear();  // no pixels: nothing happens
  EXPECT_EQ(empty.bitsChangedCount, before);
}

TEST(MemoryImageFill, CoverageSpanBlendsByItsBytes) {
  // Coverage row 0, 255, 255: the first pixel is left, the others blended in place.
  MemoryImage img(nullptr);
  Fill(img, 5, 3, 0xFFFFFFFF);
  // The nines mark bytes that must not be read: 9 gives a = (10 * 128) >> 8 = 5, so an index off
  // by one would tint a pixel that should stay white.
  const uint8_t coverage[] = {9, 9,   9,   9,  //
                              0, 255, 255, 9};
  const Span span{1, 1, 3};  // y 1, x 1, three pixels
  // Coverage origin (1, 0), pitch 4: pixel (1, 1) reads coverage[4].
  img.FillSpansWithCoverage(&span, 1, Color(255, 0, 0, 128), DRAWMODE_ADDITIVE, coverage, 1, 0, 4);
  EXPECT_EQ(Pixel(img, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(img, 2, 1), 0xFFFF7F7Fu);
  EXPECT_EQ(Pixel(img, 3, 1), 0xFFFF7F7Fu);
  EXPECT_EQ(Pixel(img, 4, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(img, 2, 0), 0xFFFFFFFFu);

  // A low coverage over a transparent pixel: a = (64 * 255) >> 8 = 63.
  MemoryImage clear(nullptr);
  // A transparent destination makes the result's alpha equal to a itself, here 63 = 0x3F.
  Fill(clear, 1, 1, 0);
  const uint8_t low = 63;
  const Span one{0, 0, 1};
  clear.FillSpansWithCoverage(&one, 1, Color(0, 0, 255, 255), 0, &low, 0, 0, 1);
  // outA = 63, w = 255: blue = (255 * 255) >> 8 = 254.
  EXPECT_EQ(Pixel(clear, 0, 0), 0x3F0000FEu);
}

TEST(MemoryImageFill, CoverageSpansOutsideTheImageAreSkipped) {
  MemoryImage img(nullptr);
  Fill(img, 3, 2, 0xFF000000);
  std::vector<uint8_t> coverage(64, 255);
  // In the order y, x, width: the first and third-row spans, y -1 and y 2, are skipped. The span
  // at x -2 keeps columns 0 and 1, and the one at x 2 keeps column 2.
  const Span spans[] = {{-1, 0, 3}, {2, 0, 3}, {1, -2, 4}, {0, 2, 10}};
  // The negative origin shifts the index forward: pixel (2, 0) reads (0 + 1) * 8 + 2 + 2 = 12
  // bytes past the pointer.
  img.FillSpansWithCoverage(spans, 4, Color(255, 255, 255), 0, coverage.data() + 8, -2, -1, 8);
  // Row 1 from x = 0 to 1 and row 0 at x = 2 are blended; white at w = 255 stores 254.
  EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFFFEFEFE, 0xFFFEFEFE,
                                                0xFFFEFEFE, 0xFF000000}));
  EXPECT_TRUE(drawtest::SentinelIntact(img));
}

}  // namespace
}  // namespace Quib
