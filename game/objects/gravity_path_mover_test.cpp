/*
 * Walks movers along short paths and checks where they end, after how many updates, and that no
 * position or drop turns into NaN. Each test builds a path, sets the speed, starts the mover and
 * then feeds it fixed time steps; the test for zero speed changes the speed during the flight
 * instead. The paths stay local to the tests because the mover keeps just a pointer to them.
 */
#include "game/objects/gravity_path_mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/random.h"
#include "tandel/spots/positions_path.h"

namespace orvan::velmora {
namespace {

using math::Point2;

// Updates until the mover finishes (or a bound runs out); the number taken.
int run(GravityPathMover& mover, float dt, int bound = 10000) {
  int steps = 0;
  // The bound ends the loop for a mover that never arrives; the count returned then equals the
  // bound and fails the comparison.
  while (!mover.is_finished() && steps < bound) {
    mover.update(dt);
    ++steps;
  }
  return steps;
}

TEST(GravityPathMover, WalksEachPathToItsEndAtItsSpeed) {
  struct Case {
    std::vector<Point2<int>> points;
    bool backwards;
    float speed, dt;
    int steps;  // the update on which the end is reached
  };
  // In the third case the walk starts with the 30 px segment: two steps make 48 px, 18 px go over
  // to the 50 px segment, and two more steps make 66, past its end. In the fourth, the first
  // update passes the empty segment with all its 0.6 s and gets 6 px along the next.
  const Case cases[] = {
      {{{0, 0}, {100, 0}}, false, 500, 0.033f, 7},        // 16.5 px a step: 6 steps make 99 px
      {{{0, 0}, {0, 50}, {30, 50}}, false, 80, 0.3f, 4},  // 24 px a step over 80 px
      {{{0, 0}, {0, 50}, {30, 50}}, true, 80, 0.3f, 4},
      {{{5, 5}, {5, 5}, {15, 5}}, false, 10, 0.6f, 2},  // a zero-length segment on the way
      {{{7, -3}}, false, 500, 0.033f, 1},               // one point: nothing to walk
  };
  for (const Case& c : cases) {
    tandel::GravityPath path;
    path.add(c.points);
    GravityPathMover mover(path);
    mover.set_speed(c.speed);
    mover.start(c.backwards);
    const Point2<int> end = c.backwards ? c.points.front() : c.points.back();
    EXPECT_EQ(run(mover, c.dt), c.steps) << c.points.size() << " points";
    EXPECT_FLOAT_EQ(mover.position().x(), static_cast<float>(end.x()));
    EXPECT_FLOAT_EQ(mover.position().y(), static_cast<float>(end.y()));
    EXPECT_FLOAT_EQ(mover.progress(), 1.0f);
  }
}

TEST(GravityPathMover, StartEqualToTargetIsReachedOnTheFirstUpdateEvenWithoutTime) {
  // A time step of zero counts too, because a segment without length is passed whatever the time.
  for (float dt : {0.033f, 0.0f}) {
    tandel::GravityPath path;
    path.add({40, 60});
    path.add({40, 60});
    GravityPathMover mover(path);
    mover.set_speed(500);
    mover.start();
    mover.update(dt);
    EXPECT_TRUE(mover.is_finished()) << dt;
    EXPECT_EQ(mover.position(), math::Vector2<float>(40, 60));
    EXPECT_FALSE(std::isnan(mover.drop()));
  }
}

TEST(GravityPathMover, TheDropOfAShortFlightStaysBelowOnePixel) {
  tandel::GravityPath path;
  path.add({0, 0});
  path.add({100, 0});
  GravityPathMover mover(path);
  // The flight takes seven updates of 0.033 s, after which the drop is about 0.5.
  mover.set_speed(500);  // before the start: the fall begins at rest
  mover.start();
  float last = 0;
  while (!mover.is_finished()) {
    mover.update(0.033f);
    EXPECT_GE(mover.drop(), last);  // falling, never rising
    last = mover.drop();
  }
  EXPECT_GT(last, 0.0f);
  EXPECT_LT(last, 1.0f);
}

TEST(GravityPathMover, ASpeedOfZeroNeitherMovesNorBreaksTheFall) {
  tandel::GravityPath path;
  path.add({0, 0});
  path.add({10, 0});
  GravityPathMover mover(path);
  mover.start();
  mover.update(0.1f);  // the segment is set up now
  // The segment is 10 px long by now, so dividing it by this speed would make the fall infinite.
  // Set before the first update, the speed would not test that.
  mover.set_speed(0);
  mover.update(0.1f);
  EXPECT_FALSE(mover.is_finished());
  EXPECT_FALSE(std::isnan(mover.position().x()));
  EXPECT_FALSE(std::isnan(mover.drop()));
  EXPECT_FALSE(std::isinf(mover.drop()));
}

TEST(GravityPathMover, RandomFlightsEndAtTheirTargetsWithoutNaN) {
  // A fixed seed gives the same flights on each run.
  platform::srand(7);
  auto coordinate = [] { return platform::rand() % 801; };  // on the field
  for (int flight = 0; flight < 300; ++flight) {
    const Point2<int> from(coordinate(), coordinate());
    // Every fourth flight lands where it starts.
    const Point2<int> to = flight % 4 == 0 ? from : Point2<int>(coordinate(), coordinate());
    // From 0 to 99 ms. With 0 a flight between different points never ends, hence the step bound
    // below and the condition after the loop.
    const float dt = static_cast<float>(platform::rand() % 100) / 1000.0f;
    tandel::GravityPath path;
    path.add(from);
    path.add(to);
    GravityPathMover mover(path);
    mover.set_speed(500);
    mover.start();
    for (int step = 0; step < 2000 && !mover.is_finished(); ++step) {
      mover.update(dt);
      ASSERT_FALSE(std::isnan(mover.position().x()) || std::isnan(mover.position().y()) ||
                   std::isnan(mover.drop()))
          << flight;
    }
    if (dt > 0 || from == to) {
      ASSERT_TRUE(mover.is_finished()) << flight;
      // Compared after rounding, since the position is a float and the target has whole
      // coordinates.
      EXPECT_EQ(math::round_to_point(mover.position()), to);
    }
  }
}

}  // namespace
}  // namespace orvan::velmora
