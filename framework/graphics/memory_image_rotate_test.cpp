#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"

namespace Quib {
namespace {

using drawtest::ChangedPixels;
using drawtest::Fill;
using drawtest::MakeImage;
using drawtest::Pixel;
using drawtest::Pixels;

const Color kRotateWhite(255, 255, 255, 255);
constexpr double kPi = 3.14159265358979323846;

TEST(MemoryImageRotate, TheSurfaceBlitsBoxSumsEachCornerInItsOwnOrder) {
  // Single precision: the two orders of the same sum differ in the last bit
  // here, which moves the box's left edge across a pixel's sample point.
  RectD software, surface;
  ASSERT_TRUE(MemoryImage::RotatedBounds(4.1f, 0.5f, Rect(0, 0, 16, 14), Rect(0, 0, 100, 100),
                                         0.1, 15.5f, 8.5f, software));
  ASSERT_TRUE(MemoryImage::RotatedBlitBounds(4.1f, 0.5f, Rect(0, 0, 16, 14),
                                             Rect(0, 0, 100, 100), 0.1, 15.5f, 8.5f, surface));
  EXPECT_EQ(software.x, 3.3288519382476807);  // x + cx + (X - cx)·c + (Y - cy)·s
  EXPECT_EQ(surface.x, 3.3288514614105225);   // (X - cx)·c + cx + (Y - cy)·s + x
  // Far corners beyond the starting extremes leave the box at them.
  ASSERT_TRUE(MemoryImage::RotatedBlitBounds(2e7f, 0, Rect(0, 0, 4, 4), Rect(0, 0, 1 << 30, 10),
                                             0, 0, 0, surface));
  EXPECT_EQ(surface.x, 10000000.0);
}

TEST(MemoryImageRotate, RotatedBoundsTurnsAndCutsTheBox) {
  RectD box;
  ASSERT_TRUE(
      MemoryImage::RotatedBounds(10, 10, Rect(0, 0, 4, 4), Rect(0, 0, 100, 100), 0, 0, 0, box));
  EXPECT_EQ(box, RectD(10, 10, 4, 4));
  // A quarter turn about the centre keeps the square's box.
  ASSERT_TRUE(MemoryImage::RotatedBounds(10, 10, Rect(5, 5, 4, 4), Rect(0, 0, 100, 100), kPi / 2, 2,
                                         2, box));
  EXPECT_NEAR(box.x, 10, 1e-5);
  EXPECT_NEAR(box.y, 10, 1e-5);
  EXPECT_NEAR(box.width, 4, 1e-5);
  EXPECT_NEAR(box.height, 4, 1e-5);
  // A positive angle turns counter-clockwise: the right edge goes up.
  ASSERT_TRUE(MemoryImage::RotatedBounds(0, 20, Rect(0, 0, 10, 2), Rect(0, 0, 100, 100), kPi / 2, 0,
                                         0, box));
  EXPECT_NEAR(box.y, 10, 1e-5);
  EXPECT_NEAR(box.height, 10, 1e-5);
  // Cut by the clip, and false when wholly outside (the box stays as it was).
  ASSERT_TRUE(
      MemoryImage::RotatedBounds(10, 10, Rect(0, 0, 4, 4), Rect(12, 0, 100, 100), 0, 0, 0, box));
  EXPECT_EQ(box, RectD(12, 10, 2, 4));
  EXPECT_FALSE(
      MemoryImage::RotatedBounds(10, 10, Rect(0, 0, 4, 4), Rect(50, 50, 10, 10), 0.3, 2, 2, box));
  EXPECT_EQ(box, RectD(12, 10, 2, 4));
  // Far from the origin the box is still the corners' own.
  ASSERT_TRUE(MemoryImage::RotatedBounds(2e7f, 3e7f, Rect(0, 0, 4, 4), Rect(0, 0, 1 << 30, 1 << 30),
                                         0, 0, 0, box));
  EXPECT_EQ(box, RectD(2e7, 3e7, 4, 4));
}

TEST(MemoryImageRotate, WholePixelPositionDrawsTheInnerBlock) {
  // Columns 1 and 2 of rows 0 to 2 land on columns 11 and 12 of rows 10 to 12;
  // each sample is the pixel alone at weight 254.
  std::vector<uint32_t> pixels(16);
  for (int i = 0; i < 16; ++i) pixels[i] = 0xFF000000u | (i * 0x0F0D0Bu);
  auto src = MakeImage(pixels, 4, 4);
  MemoryImage dest(nullptr);
  Fill(dest, 20, 20, 0xFF000000);
  dest.BlitAtFloat(src.get(), 10, 10, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), kRotateWhite, 0);
  std::set<std::pair<int, int>> expected;
  for (int y = 10; y <= 12; ++y)
    for (int x = 11; x <= 12; ++x) expected.insert({x, y});
  EXPECT_EQ(ChangedPixels(dest, 0xFF000000), expected);
  for (const auto& [x, y] : expected) {
    const uint32_t s = pixels[(y - 10) * 4 + (x - 10)];
    uint32_t v = 0xFF000000u;
    for (int k = 0; k < 24; k += 8) v |= ((((s >> k) & 0xFF) * 254) >> 8) << k;
    EXPECT_EQ(Pixel(dest, x, y), v) << x << "," << y;
  }
  EXPECT_TRUE(src->drawn);
}

TEST(MemoryImageRotate, HalfPixelPositionBlendsNeighbours) {
  // At (10.5, 10): columns 11 to 13 sampled at source x 0.5, 1.5 and 2.5, two
  // neighbours at weight 127 each.
  std::vector<uint32_t> pixels(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels[y * 4 + x] = 0xFF000000u | ((x * 85) << 8) | (y * 40);
  auto src = MakeImage(pixels, 4, 4);
  MemoryImage dest(nullptr);
  Fill(dest, 20, 20, 0xFF000000);
  dest.BlitAtFloat(src.get(), 10.5f, 10, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), kRotateWhite, 0);
  std::set<std::pair<int, int>> expected;
  for (int y = 10; y <= 12; ++y)
    for (int x = 11; x <= 13; ++x) expected.insert({x, y});
  EXPECT_EQ(ChangedPixels(dest, 0xFF000000), expected);
  for (const auto& [x, y] : expected) {
    const int sx = x - 11, sy = y - 10;
    const uint32_t g = ((sx * 85 * 127 + (sx + 1) * 85 * 127) >> 8);
    const uint32_t b = ((sy * 40 * 127 * 2) >> 8);
    EXPECT_EQ(Pixel(dest, x, y), 0xFF000000u | (g << 8) | b) << x << "," << y;
  }
}

TEST(MemoryImageRotate, OnePixelSourceAndBoxesOutsideDrawNothing) {
  auto one = MakeImage({0xFFFFFFFF}, 1, 1);
  auto four = MakeImage(std::vector<uint32_t>(16, 0xFFFFFFFF), 4, 4);
  MemoryImage dest(nullptr);
  Fill(dest, 20, 20, 0xFF000000);
  dest.BlitAtFloat(one.get(), 5.5f, 5.5f, Rect(0, 0, 1, 1), Rect(0, 0, 20, 20), kRotateWhite, 0);
  dest.BlitRotated(four.get(), 40, 40, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), kRotateWhite, 0, 0.5, 2, 2);
  dest.BlitRotated(four.get(), 5, 5, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), kRotateWhite, 0, 0.5, 2, 2);
  // Source rectangles leaving the source are refused.
  for (const Rect& bad : {Rect(-1, 0, 4, 4), Rect(0, 1, 4, 4), Rect(2, 0, 3, 2)})
    dest.BlitRotated(four.get(), 5, 5, bad, Rect(0, 0, 20, 20), kRotateWhite, 0, 0.5, 2, 2);
  dest.BlitAtFloat(four.get(), NAN, 5, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), kRotateWhite, 0);
  // Draw modes other than normal and additive draw nothing.
  for (int mode : {2, 3, -1})
    dest.BlitAtFloat(four.get(), 5, 5, Rect(0, 0, 4, 4), Rect(0, 0, 20, 20), kRotateWhite, mode);
  EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(400, 0xFF000000));
  EXPECT_TRUE(one->drawn);
}

TEST(MemoryImageRotate, BlendingWorkedByHand) {
  // 3 x 3 source at (0, 0): only column 1 of rows 0 and 1 is drawn, each the
  // pixel alone at weight ((65534 * alpha) >> 16).
  struct Case {
    uint32_t source, dest;
    Color color;
    int mode;
    uint32_t expected;
  } cases[] = {
      // T = 127 over transparent: q = 127, red (126 * 256) / 127, alpha q - 1.
      {0x80FF0000, 0x00000000, kRotateWhite, 0, 0x7EFD0000},
      // Over opaque white: q = 256, the white premultiplied to 254 weighs 129.
      {0x80FF0000, 0xFFFFFFFF, kRotateWhite, 0, 0xFFFD7F7F},
      // Opaque source, T = 254 > 250: the sample's colour at alpha 0xFF.
      {0xFFFFFFFF, 0x00000000, kRotateWhite, 0, 0xFFFDFDFD},
      // Tinted at alpha 128: weight 127, V = (255 * 127 >> 8) * 256 >> 8.
      {0xFFFFFFFF, 0xFF000000, Color(255, 255, 255, 128), 0, 0xFF7E7E7E},
      // Additive: adds 253 (saturating), the destination alpha stays.
      {0xFFFFFFFF, 0x40010203, kRotateWhite, 1, 0x40FEFFFF},
      // Additive tinted red at alpha 128: k = 128, adds (128 * 253) >> 8 = 126.
      {0xFFFFFFFF, 0x40010203, Color(255, 0, 0, 128), 1, 0x407F0203},
  };
  for (const Case& c : cases) {
    auto src = MakeImage(std::vector<uint32_t>(9, c.source), 3, 3);
    MemoryImage dest(nullptr);
    Fill(dest, 4, 4, c.dest);
    dest.BlitAtFloat(src.get(), 0, 0, Rect(0, 0, 3, 3), Rect(0, 0, 4, 4), c.color, c.mode);
    EXPECT_EQ(ChangedPixels(dest, c.dest), (std::set<std::pair<int, int>>{{1, 0}, {1, 1}}))
        << std::hex << c.source << " " << c.dest;
    EXPECT_EQ(Pixel(dest, 1, 0), c.expected) << std::hex << c.source << " " << c.dest;
  }
}

TEST(MemoryImageRotate, PalettizedSourceDrawsTheSame) {
  std::vector<uint32_t> pixels(9 * 7);
  for (int i = 0; i < 63; ++i) pixels[i] = (static_cast<uint32_t>(i * 4) << 24) | (i * 0x050301u);
  auto plain = MakeImage(pixels, 9, 7);
  auto indexed = MakeImage(pixels, 9, 7);
  ASSERT_TRUE(indexed->Palettize());
  for (int mode : {0, 1}) {
    for (double angle : {0.0, 0.4, -2.0}) {
      MemoryImage a(nullptr), b(nullptr);
      Fill(a, 16, 16, 0x80405060);
      Fill(b, 16, 16, 0x80405060);
      a.BlitRotated(plain.get(), 4.25f, 3.5f, Rect(1, 1, 7, 6), Rect(0, 0, 16, 16), kRotateWhite, mode,
                    angle, 3.5f, 3);
      b.BlitRotated(indexed.get(), 4.25f, 3.5f, Rect(1, 1, 7, 6), Rect(0, 0, 16, 16), kRotateWhite, mode,
                    angle, 3.5f, 3);
      EXPECT_EQ(Pixels(a), Pixels(b));
    }
  }
  EXPECT_TRUE(indexed->IsPalettized());
}

TEST(MemoryImageRotate, RotationsMatchGolden) {
  // A sprite with an arrow, at whole and half positions, turned by several
  // angles, untinted, tinted and additive.
  std::vector<uint32_t> sprite(14 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 14; ++x) {
      uint32_t p = ((x + y) % 4 < 2) ? 0xFF3060C0 : 0xFF60A0F0;
      if (y >= 4 && y <= 5 && x >= 2) p = 0xFFFFD040;                    // the arrow's shaft
      if (x >= 9 && std::abs(y - 4.5) < (13 - x) * 0.9) p = 0xFFFF4020;  // its head
      if (x == 0 || y == 0 || x == 13 || y == 9) p = 0x80FFFFFF;
      sprite[y * 14 + x] = p;
    }
  auto src = MakeImage(sprite, 14, 10);
  MemoryImage img(nullptr);
  std::vector<uint32_t> background(96 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x)
      background[y * 96 + x] =
          y >= 48 ? 0x00000000 : (((x / 4 + y / 4) % 2) ? 0xFF404040 : 0xFF707070);
  img.SetBits(background.data(), 96, 64, true);
  const Rect all(0, 0, 96, 64);
  const struct {
    float x, y;
    double angle;
    Color color;
    int mode;
  } draws[] = {
      {2, 2, 0, kRotateWhite, 0},
      {18.5f, 2, 0, kRotateWhite, 0},
      {34.5f, 2.5f, 0, kRotateWhite, 0},
      {58, 6, 0.5, kRotateWhite, 0},
      {80.5f, 6, kPi / 2, kRotateWhite, 0},
      {10, 24, kPi, kRotateWhite, 0},
      {30.5f, 24.5f, -0.8, kRotateWhite, 0},
      {52, 26, 2.2, Color(255, 200, 120, 180), 0},
      {74, 26, 1.0, kRotateWhite, 1},
      {10, 50, 0.3, kRotateWhite, 0},
      {36.5f, 52, -0.3, Color(90, 255, 90, 255), 0},
      {62, 52, 0.7, Color(255, 80, 80, 200), 1},
      {88, 50, 0.2, kRotateWhite, 0},  // cut by the image's right edge
  };
  for (const auto& d : draws)
    img.BlitRotated(src.get(), d.x, d.y, Rect(0, 0, 14, 10), all, d.color, d.mode, d.angle, 7, 5);
  drawtest::ExpectMatchesGolden(img, "rotate.png");
  EXPECT_TRUE(drawtest::SentinelIntact(img));
}

}  // namespace
}  // namespace Quib
