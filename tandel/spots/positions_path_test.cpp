/*
 * Checks the paths against small masks and hand-added points, then steps movers through them.
 * Masks go through both path kinds where their results should agree, and points_of reads a path
 * back through its virtual position. Mover cases use speed 10 and sides of 10 pixels, so a second
 * equals one side and positions can be worked out by hand.
 */
#include "tandel/spots/positions_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "framework/graphics/memory_image.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using math::Vector2;
using Points = std::vector<Point2<int>>;

// The pixels are given row by row and must number w times h.
std::unique_ptr<Quib::MemoryImage> mask(int w, int h, const std::vector<uint32_t>& pixels) {
  auto image = std::make_unique<Quib::MemoryImage>(nullptr);
  image->SetBits(pixels.data(), w, h, true);
  return image;
}

Points points_of(const PointPath& path) {
  Points out;
  for (int i = 0; i < path.size(); ++i) out.push_back(path.position(i));
  return out;
}

TEST(PositionsPath, MaskPixelsGiveThePointsInValueOrder) {
  // These values are opaque, so drawing them over cleared pixels keeps them, and they sort by
  // their last digit.
  const uint32_t v1 = 0xFF000001u, v2 = 0xFF000002u, v3 = 0xFF000003u, same = 0xFF000000u;
  const uint32_t clear = 0x00FFFFFFu;  // fully transparent: no point
  struct Case {
    const char* name;
    int w, h;
    std::vector<uint32_t> pixels;
    Points expected;
  };
  // In the first case v1 sits at (2, 0), v2 at (1, 1) and v3 at (0, 0), which is the expected
  // order. In the last, both v1 pixels come first and then the three v2 pixels, each group row by
  // row.
  const Case cases[] = {
      {"values 3 1 2", 3, 2, {v3, 0, v1, clear, v2, 0}, {{2, 0}, {1, 1}, {0, 0}}},
      {"equal values keep the scan order",
       2,
       2,
       {same, same, same, same},
       {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"ties after sorting keep the scan order",
       3,
       2,
       {v2, v1, v2, v1, 0, v2},
       {{1, 0}, {0, 1}, {0, 0}, {2, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = mask(c.w, c.h, c.pixels);
    PositionsPath path(*image);
    EXPECT_EQ(points_of(path), c.expected);
    EXPECT_EQ(path.mask_size(), Dimensions2<int>(c.w, c.h));
    GravityPath gravity(*image);
    EXPECT_EQ(points_of(gravity), c.expected);
  }
  // An order of the caller's: larger values first.
  auto image = mask(3, 1, {v1, v3, v2});
  // The pixels hold 1, 3, 2 from left to right, so descending order visits columns 1, 2, 0.
  PositionsPath path(*image, [](uint32_t a, uint32_t b) { return a > b; });
  EXPECT_EQ(points_of(path), (Points{{1, 0}, {2, 0}, {0, 0}}));
}

TEST(PositionsPath, BadIndexRaisesTheNamedError) {
  PositionsPath path;
  path.add(Point2<int>(1, 2));
  EXPECT_EQ(path.position(0), Point2<int>(1, 2));
  // With one point, 1 is the first index past the end and -1 the first below the start.
  for (int index : {1, -1, 100}) {
    try {
      (void)path.position(index);
      // Reached just when the call above did not throw.
      ADD_FAILURE() << "no error for " << index;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Attempt to take non-existent positions-path's position");
    }
  }
  GravityPath gravity;
  EXPECT_THROW((void)gravity.position(0), std::runtime_error);
}

TEST(PositionsPath, TransformsAndContainment) {
  auto image = mask(4, 3, {0xFF000001u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF000002u});
  PositionsPath path(*image);  // (0, 0), (3, 2)
  PositionsPath copy = path;
  // The mask is 4 wide, so x goes from 0 to 3 and from 3 to 0 while y stays.
  copy.mirror_horizontally();
  EXPECT_EQ(points_of(copy), (Points{{3, 0}, {0, 2}}));
  copy = path;
  copy.mirror_vertically();
  EXPECT_EQ(points_of(copy), (Points{{0, 2}, {3, 0}}));
  EXPECT_EQ(points_of(path), (Points{{0, 0}, {3, 2}}));  // copies are deep

  copy = path;
  copy.translate(Vector2<int>(5, -1));
  EXPECT_EQ(points_of(copy), (Points{{5, -1}, {8, 1}}));
  copy = path;
  // (3, 2) lies 2 and 1 from the center; the quarter turn makes that -1 and 2, giving (0, 3).
  // Rounding absorbs the small error of the float angle.
  copy.rotate(static_cast<float>(M_PI / 2), Point2<int>(1, 1));
  EXPECT_EQ(points_of(copy), (Points{{2, 0}, {0, 3}}));
  copy = path;
  // (3, 2) becomes 1 + 2 * 1.5 = 4 and 2 * 2 = 4.
  copy.scale(1.5f, 2.0f, Point2<int>(1, 0));
  EXPECT_EQ(points_of(copy), (Points{{0, 0}, {4, 4}}));  // -0.5 rounds toward zero

  EXPECT_TRUE(path.is_inside(Point2<int>(0, 0), Dimensions2<int>(3, 2)));  // ends included
  // Moving the corner to x = 1 leaves the point (0, 0) outside, and one such point is enough.
  EXPECT_FALSE(path.is_inside(Point2<int>(1, 0), Dimensions2<int>(3, 2)));
  EXPECT_TRUE(PositionsPath().is_inside(Point2<int>(9, 9), Dimensions2<int>(0, 0)));
}

struct MoverStep {
  float dt;
  float x, y;
  bool finished;
};

// The steps act on the same mover one after another, so each expected position depends on all the
// steps before it.
void run(PositionsPathMover& mover, const std::vector<MoverStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    mover.update(steps[i].dt);
    EXPECT_NEAR(mover.position().x(), steps[i].x, 1e-4);
    EXPECT_NEAR(mover.position().y(), steps[i].y, 1e-4);
    EXPECT_EQ(mover.is_finished(), steps[i].finished);
  }
}

TEST(PositionsPathMover, MovesAlongTheSegmentsAtItsSpeed) {
  PositionsPath path;
  path.add(Points{{0, 0}, {10, 0}, {10, 10}});
  struct Case {
    const char* name;
    bool backwards;
    std::vector<MoverStep> steps;
  };
  // Forwards, 0.5 s reaches (5, 0), and 1.5 s is 15 pixels, 5 past the corner. At 2 s the mover
  // lands exactly on the last point with no time left over, so it is not finished yet; the next
  // 0.01 s finishes it.
  const Case cases[] = {
      {"forwards, finished only past 2 s",
       false,
       {{0.5f, 5, 0, false},
        {1.0f, 10, 5, false},
        {0.5f, 10, 10, false},
        {0.01f, 10, 10, true},
        {1.0f, 10, 10, true}}},
      {"large steps carry the leftover on", false, {{1.25f, 10, 2.5f, false}}},
      {"backwards", true, {{0.5f, 10, 5, false}, {1.0f, 5, 0, false}, {0.6f, 0, 0, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PositionsPathMover mover(path);
    mover.set_speed(10.0f);
    EXPECT_TRUE(mover.is_finished());  // idle until started
    mover.update(1.0f);
    // The update before start changed nothing, so the position still has its initial 0.
    EXPECT_EQ(mover.position().x(), 0.0f);
    mover.start(c.backwards);
    EXPECT_FALSE(mover.is_finished());
    EXPECT_EQ(mover.progress(), 0.0f);
    run(mover, c.steps);
  }
}

TEST(PositionsPathMover, ProgressLoopingAndShortPaths) {
  PositionsPath path;
  path.add(Points{{0, 0}, {10, 0}, {10, 0}, {10, 10}});  // one segment of length 0
  PositionsPathMover mover(path);
  mover.set_speed(10.0f);
  mover.start();
  // After 1.5 s the mover has 0.5 s left at the corner. The segment of length 0 passes all of it
  // on, which gives 5 pixels down the last side.
  run(mover, {{0.5f, 5, 0, false}, {1.0f, 10, 5, false}});
  // 15 of 20 pixels are travelled, as the doubled point adds no length.
  EXPECT_FLOAT_EQ(mover.progress(), 0.75f);
  run(mover, {{1.0f, 10, 10, true}});
  EXPECT_FLOAT_EQ(mover.progress(), 1.0f);

  PositionsPath square;
  square.add(Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  PositionsPathMover looping(square);
  looping.set_speed(10.0f);
  looping.set_looping(true);
  looping.start();
  // 3.5 s is 35 pixels: three sides and half of the closing one, back towards the start. At 45
  // pixels the mover is halfway along the first side again, and at 60 it is on the third point.
  run(looping, {{3.5f, 0, 5, false}, {1.0f, 5, 0, false}, {1.5f, 10, 10, false}});

  PositionsPath one;
  one.add(Point2<int>(7, 8));
  PositionsPathMover single(one);
  single.start();
  // No point follows, so the first update finishes and the position stays as start set it.
  run(single, {{0.1f, 7, 8, true}});
  PositionsPathMover still(one);  // a looping path of one point never moves nor ends
  still.set_looping(true);
  still.start();
  run(still, {{0.1f, 7, 8, false}});

  PositionsPath none;
  PositionsPathMover empty(none);
  EXPECT_THROW(empty.start(), std::runtime_error);
}

}  // namespace
}  // namespace orvan::tandel
