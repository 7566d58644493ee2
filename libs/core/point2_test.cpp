/*
 * Checks the integer and float arithmetic of points, vectors and rectangles, mostly where
 * rounding, truncation or an exclusive bound decides the result. It also pins the memory layout of
 * the integer point, which object streams depend on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "libs/core/rect2.h"
#include "libs/core/vector2.h"

using orvan::math::Dimensions2;
using orvan::math::Point2;
using orvan::math::Rect2;
using orvan::math::Vector2;

TEST(Math2d, RoundToPointTakesPositiveHalvesUpAndMovesNegativesTowardZero) {
  struct Case {
    float x, y;
    // One half is added before truncating: 1.5 becomes 2.0 and gives 2, while -1.7 becomes -1.2
    // and gives -1.
    int ex, ey;
  } cases[] = {{1.5f, -1.7f, 2, -1}, {0.49f, -0.5f, 0, 0}, {-2.6f, 2.4f, -2, 2}};
  for (const Case& c : cases) {
    const Point2<int> p = orvan::math::round_to_point(Vector2<float>(c.x, c.y));
    EXPECT_EQ(p.x(), c.ex) << c.x;
    EXPECT_EQ(p.y(), c.ey) << c.y;
  }
}

TEST(Math2d, IntegerLengthTruncates) {
  EXPECT_EQ(Vector2<int>(3, 4).length(), 5);
  // The square root of 2 is about 1.41, which truncates to 1.
  EXPECT_EQ(Vector2<int>(1, 1).length(), 1);
  EXPECT_EQ(Vector2<int>(-3, -4).length(), 5);
}

TEST(Math2d, PointAndVectorArithmetic) {
  Point2<int> p(1, 2);
  p += Point2<int>(10, 20);
  EXPECT_TRUE(p == Point2<int>(11, 22));
  EXPECT_TRUE(p - Point2<int>(1, 2) == Point2<int>(10, 20));
  EXPECT_TRUE(orvan::math::add(p, Point2<int>(1, 1)) == Point2<int>(12, 23));
  const auto v = Vector2<int>::between(Point2<int>(5, 5), Point2<int>(2, 9));
  EXPECT_TRUE(v == Vector2<int>(-3, 4));
  // The between function also accepts vectors as end points: the difference (1.5, -1) doubled is
  // (3, -2).
  const auto f = Vector2<float>::between(Vector2<float>(1, 1), Vector2<float>(2.5f, 0)).scaled(2);
  EXPECT_FLOAT_EQ(f.x(), 3.0f);
  EXPECT_FLOAT_EQ(f.y(), -2.0f);
  const auto g = orvan::math::to_vector2f(Point2<int>(-7, 8));
  EXPECT_FLOAT_EQ(g.x(), -7.0f);
  EXPECT_FLOAT_EQ(g.y(), 8.0f);
}

TEST(Math2d, RectContainsWithExclusiveSecondCorner) {
  // The corners are (10, 20) and (15, 25), so x runs from 10 to 14 and y from 20 to 24.
  const Rect2 r(Point2<int>(10, 20), Dimensions2<int>(5, 5));
  EXPECT_EQ(r.top(), 20);
  EXPECT_TRUE(r.contains(Point2<int>(10, 20)));
  EXPECT_TRUE(r.contains(Point2<int>(14, 24)));
  EXPECT_FALSE(r.contains(Point2<int>(15, 20)));
  EXPECT_FALSE(r.contains(Point2<int>(10, 25)));
  EXPECT_FALSE(r.contains(Point2<int>(9, 20)));
}

// Adding a field, a virtual function or a reordering of x and y would change the written bytes.
TEST(Math2d, IntPointIsEightRawBytes) {
  static_assert(sizeof(Point2<int>) == 8);
  static_assert(std::is_trivially_copyable_v<Point2<int>>);
  const Point2<int> p(0x01020304, -1);
  int raw[2];
  std::memcpy(raw, &p, sizeof raw);
  EXPECT_EQ(raw[0], 0x01020304);
  EXPECT_EQ(raw[1], -1);
}
