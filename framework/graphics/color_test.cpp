/*
 * Checks the packed form of Color, above all that an alpha byte of 0 reads as opaque, and the edge
 * rules of Rect and RectD intersection.
 */
#include "framework/graphics/color.h"

#include <gtest/gtest.h>

#include "framework/graphics/rect.h"

namespace Quib {
namespace {

TEST(Color, PackedAlphaZeroMeansOpaque) {
  struct Case {
    uint32_t packed;
    Color expected;
  } cases[] = {{0x00FF0000, Color(255, 0, 0, 255)},
               {0x80FF0000, Color(255, 0, 0, 128)},
               {0xFF000000, Color(0, 0, 0, 255)},
               {0x01020304, Color(2, 3, 4, 1)}};
  for (const Case& c : cases) EXPECT_EQ(Color(c.packed), c.expected) << std::hex << c.packed;
  // This value does not fit a signed int, so the cast makes it negative; the int constructor casts
  // it back to the same bits.
  EXPECT_EQ(Color(static_cast<int>(0x80FF0000)), Color(255, 0, 0, 128));
}

TEST(Color, PacksAndCopiesRGB) {
  const Color c(10, 20, 30, 40);
  // Alpha 40 is 0x28 and goes on top, followed by 0x0A, 0x14 and 0x1E.
  EXPECT_EQ(c.ToARGB(), 0x280A141Eu);
  Color d(1, 1, 1, 1);
  d.CopyRGB(c);
  EXPECT_EQ(d, Color(10, 20, 30, 255));
  EXPECT_NE(d, c);
  EXPECT_EQ(Color(), Color(0, 0, 0, 255));
}

// In the last row the first right edge would be 2147483700, beyond int; cut at 2147483647 it
// leaves 47 columns. Both orders are tried because the result must not depend on them.
TEST(Rect, IntersectionRules) {
  struct Case {
    Rect a, b, expected;
  } cases[] = {
      {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5)},
      {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},  // touching keeps position
      {Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), Rect()},             // a gap gives zeros
      {Rect(0, 0, 10, 10), Rect(2, 2, -5, 3), Rect()},
      {Rect(2147483600, 0, 100, 10), Rect(0, 0, 2147483647, 5), Rect(2147483600, 0, 47, 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Intersect(c.b), c.expected);
    EXPECT_EQ(c.b.Intersect(c.a), c.expected);
  }
}

TEST(RectD, IntersectionInDoubles) {
  EXPECT_EQ(RectD(0, 0, 1.5, 1.5).Intersect(RectD(1, 1, 2, 2)), RectD(1, 1, 0.5, 0.5));
  EXPECT_EQ(RectD(0, 0, 1, 1).Intersect(RectD(1.25, 0, 2, 2)), RectD());
}

}  // namespace
}  // namespace Quib
