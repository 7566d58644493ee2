#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"

namespace Quib {
namespace {

using drawtest::ChangedPixels;
using drawtest::Fill;
using drawtest::Pixel;
using drawtest::Pixels;

constexpr uint32_t kBlack = 0xFF000000;

TEST(MemoryImageLine, OpaqueWhiteLineStoresOneLower) {
  MemoryImage img(nullptr);
  Fill(img, 6, 4, kBlack);
  img.DrawLine(0, 0, 4, 2, Color(255, 255, 255), DRAWMODE_NORMAL);
  const std::set<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
  EXPECT_EQ(ChangedPixels(img, kBlack), expected);
  for (const auto& [x, y] : expected) EXPECT_EQ(Pixel(img, x, y), 0xFFFEFEFEu);

  // Drawn the other way round, the same pixels.
  MemoryImage back(nullptr);
  Fill(back, 6, 4, kBlack);
  back.DrawLine(4, 2, 0, 0, Color(255, 255, 255), DRAWMODE_NORMAL);
  EXPECT_EQ(Pixels(back), Pixels(img));
}

TEST(MemoryImageLine, TranslucentLineMixesPremultipliedColour) {
  // (255, 0, 0, 128) over white: K red = 127, the destination weighted by
  // 128 keeps 127 of each channel.
  MemoryImage img(nullptr);
  Fill(img, 3, 3, 0xFFFFFFFF);
  img.DrawLine(0, 0, 2, 1, Color(255, 0, 0, 128), DRAWMODE_NORMAL);
  EXPECT_EQ(Pixel(img, 0, 0), 0xFFFE7F7Fu);
  // Over a transparent pixel the alpha becomes opaque.
  MemoryImage clear(nullptr);
  Fill(clear, 3, 3, 0);
  clear.DrawLine(0, 0, 2, 1, Color(255, 0, 0, 128), DRAWMODE_NORMAL);
  EXPECT_EQ(Pixel(clear, 0, 0), 0xFF7F0000u);
}

TEST(MemoryImageLine, StraightLinesAreFills) {
  struct Case {
    double x1, y1, x2, y2;
    Rect fill;
  } cases[] = {
      {7.9, 3, 2.2, 3, Rect(2, 3, 6, 1)},
      {1, 0.5, 1, 4.7, Rect(1, 0, 1, 5)},
      {5, 2, 5, 2, Rect(5, 2, 1, 1)},
  };
  const Color colors[] = {Color(255, 255, 255), Color(200, 100, 50, 90)};
  for (const Case& c : cases) {
    for (const Color& color : colors) {
      for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
        for (bool aa : {false, true}) {
          MemoryImage line(nullptr), fill(nullptr);
          Fill(line, 9, 6, 0xFF204060);
          Fill(fill, 9, 6, 0xFF204060);
          if (aa)
            line.DrawLineAA(c.x1, c.y1, c.x2, c.y2, color, mode);
          else
            line.DrawLine(c.x1, c.y1, c.x2, c.y2, color, mode);
          fill.FillRect(c.fill, color, mode);
          EXPECT_EQ(Pixels(line), Pixels(fill)) << c.x1 << "," << c.y1 << " mode " << mode;
        }
      }
    }
  }
}

TEST(MemoryImageLine, AdditiveSlantedLineAddsAndStartsWithoutFraction) {
  // (100, 50, 200, 128): k = (50, 25, 100). Saturates at 255, alpha becomes 0xFF.
  MemoryImage img(nullptr);
  Fill(img, 6, 4, 0x40C80A64);  // (200, 10, 100) at alpha 0x40
  img.DrawLine(0, 0.9, 4, 2.9, Color(100, 50, 200, 128), DRAWMODE_ADDITIVE);
  // The additive error starts at trunc(2 dy - dx) = 0, without the 0.9.
  const std::set<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
  EXPECT_EQ(ChangedPixels(img, 0x40C80A64), expected);
  for (const auto& [x, y] : expected) EXPECT_EQ(Pixel(img, x, y), 0xFFFA23C8u);

  // The normal line over the same ends starts with the fraction: other rows.
  MemoryImage normal(nullptr);
  Fill(normal, 6, 4, kBlack);
  normal.DrawLine(0, 0.9, 4, 2.9, Color(255, 255, 255), DRAWMODE_NORMAL);
  const std::set<std::pair<int, int>> normalPixels = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
  EXPECT_EQ(ChangedPixels(normal, kBlack), normalPixels);

  MemoryImage bright(nullptr);
  Fill(bright, 4, 4, 0xFFF0F0F0);
  bright.DrawLine(0, 0, 3, 2, Color(255, 255, 255), DRAWMODE_ADDITIVE);
  EXPECT_EQ(Pixel(bright, 0, 0), 0xFFFFFFFFu);
}

TEST(MemoryImageLine, OtherDrawModesDrawNoSlantedLine) {
  MemoryImage img(nullptr);
  Fill(img, 5, 5, kBlack);
  img.DrawLine(0, 0, 4, 3, Color(255, 255, 255), 7);
  img.DrawLineAA(0, 0, 4, 3, Color(255, 255, 255), DRAWMODE_ADDITIVE);
  EXPECT_EQ(Pixels(img), std::vector<uint32_t>(25, kBlack));
  // A horizontal line of any mode is still a fill.
  img.DrawLine(0, 1, 2, 1, Color(255, 255, 255), 7);
  EXPECT_EQ(Pixel(img, 2, 1), 0xFFFFFFFFu);
}

TEST(MemoryImageLine, AntiAliasedCoverageWorkedByHand) {
  // (0, 0) to (4, 2): increment 0x8000, coverages 255; 127 + 128 below;
  // 255 + 0 below; 127 + 128 below; end 127.
  MemoryImage img(nullptr);
  Fill(img, 6, 4, kBlack);
  img.DrawLineAA(0, 0, 4, 2, Color(255, 255, 255), DRAWMODE_NORMAL);
  const uint32_t c255 = 0xFFFEFEFE, c127 = 0xFF7E7E7E, c128 = 0xFF7F7F7F;
  const std::vector<uint32_t> expected = {
      c255,   c127,   kBlack, kBlack, kBlack, kBlack,  //
      kBlack, c128,   c255,   c127,   kBlack, kBlack,  //
      kBlack, kBlack, kBlack, c128,   c127,   kBlack,  //
      kBlack, kBlack, kBlack, kBlack, kBlack, kBlack,
  };
  EXPECT_EQ(Pixels(img), expected);

  // Translucent colour over a transparent pixel: a = 255 * 129 >> 8 = 128,
  // outA = 128, w = 255.
  MemoryImage clear(nullptr);
  Fill(clear, 3, 3, 0);
  clear.DrawLineAA(0, 0, 2, 1, Color(0, 255, 0, 128), DRAWMODE_NORMAL);
  EXPECT_EQ(Pixel(clear, 0, 0), 0x8000FE00u);
}

TEST(MemoryImageLine, AntiAliasedLineSteppingLeftStaysInsideItsRow) {
  // y-major, stepping left, reaching column 0 at row 3: its neighbour would be
  // column -1, in memory the last pixel of row 2.
  MemoryImage narrow(nullptr), wide(nullptr);
  Fill(narrow, 4, 6, kBlack);
  Fill(wide, 5, 6, kBlack);
  narrow.DrawLineAA(1.9, 0, 0, 5, Color(255, 255, 255), DRAWMODE_NORMAL);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(Pixel(narrow, 3, y), kBlack) << y;
  EXPECT_TRUE(drawtest::SentinelIntact(narrow));
  // The same line one column to the right in a wider image: every pixel
  // matches, and the neighbour at column 0 is the only one the narrow image
  // has no room for.
  wide.DrawLineAA(2.9, 0, 1, 5, Color(255, 255, 255), DRAWMODE_NORMAL);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Pixel(narrow, x, y), Pixel(wide, x + 1, y)) << x << "," << y;
  EXPECT_NE(Pixel(wide, 0, 3), kBlack);
}

TEST(MemoryImageLine, LinesReachingPastTheImageWriteOnlyInside) {
  const double lines[][4] = {{-5, -3, 20, 9},     {3, -10, -4, 12},    {12, 1, -6, 5},
                             {3e6, 2, -3e6, 3.5}, {2, 3e6, 2.5, -3e6}, {-3e6, -2e6, 1, 2},
                             {1e9, 2, -1e9, 3.5}, {NAN, 1, 3, 2},      {1, INFINITY, 3, 2}};
  for (const auto& l : lines) {
    for (int kind = 0; kind < 3; ++kind) {
      MemoryImage img(nullptr);
      Fill(img, 7, 5, kBlack);
      if (kind == 0) img.DrawLine(l[0], l[1], l[2], l[3], Color(255, 255, 255), 0);
      if (kind == 1) img.DrawLine(l[0], l[1], l[2], l[3], Color(9, 9, 9, 200), 1);
      if (kind == 2) img.DrawLineAA(l[0], l[1], l[2], l[3], Color(255, 255, 255, 99), 0);
      EXPECT_TRUE(drawtest::SentinelIntact(img));
    }
  }
}

// Lines from the centre to 16 points around it (every octant and the axes), plus
// lines with fractional ends, on a dark background.
void DrawStar(MemoryImage& img, int kind) {
  Fill(img, 48, 48, 0xFF202020);
  const Color colors[] = {Color(255, 255, 255), Color(255, 80, 40, 160), Color(60, 200, 255),
                          Color(255, 255, 0, 100)};
  for (int k = 0; k < 16; ++k) {
    const double angle = k * 3.14159265358979 / 8 + 0.2;
    const double x2 = 23.5 + 20 * std::cos(angle), y2 = 23.5 + 20 * std::sin(angle);
    const Color& color = colors[k % 4];
    if (kind == 0) img.DrawLine(23.5, 23.5, x2, y2, color, DRAWMODE_NORMAL);
    if (kind == 1) img.DrawLineAA(23.5, 23.5, x2, y2, color, DRAWMODE_NORMAL);
    if (kind == 2) img.DrawLine(23.5, 23.5, x2, y2, color, DRAWMODE_ADDITIVE);
  }
  // Axis-aligned and exactly diagonal lines.
  for (auto [x1, y1, x2, y2] : {std::tuple{2.0, 2.0, 12.0, 12.0},
                                {45.0, 2.0, 35.0, 12.0},
                                {2.0, 45.0, 12.0, 45.0},
                                {45.0, 45.0, 45.0, 35.0}}) {
    if (kind == 0) img.DrawLine(x1, y1, x2, y2, Color(0, 255, 0), DRAWMODE_NORMAL);
    if (kind == 1) img.DrawLineAA(x1, y1, x2, y2, Color(0, 255, 0), DRAWMODE_NORMAL);
    if (kind == 2) img.DrawLine(x1, y1, x2, y2, Color(0, 255, 0), DRAWMODE_ADDITIVE);
  }
}

TEST(MemoryImageLine, AllOctantsMatchGoldens) {
  const char* names[] = {"lines_normal.png", "lines_aa.png", "lines_additive.png"};
  for (int kind = 0; kind < 3; ++kind) {
    MemoryImage img(nullptr);
    DrawStar(img, kind);
    drawtest::ExpectMatchesGolden(img, names[kind]);
  }
}

}  // namespace
}  // namespace Quib
