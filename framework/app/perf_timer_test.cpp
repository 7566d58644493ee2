#include "framework/app/perf_timer.h"

#include <gtest/gtest.h>

#include "framework/app/app_test_support.h"

namespace Quib {
namespace {

TEST(PerfTimerTest, MeasuresOnTheVirtualClockAndKeepsItsLastDuration) {
  test::ScopedVirtualClock clock(1000);
  PerfTimer t;
  EXPECT_EQ(t.start, 0);
  EXPECT_EQ(t.GetDuration(), 0.0);
  EXPECT_FALSE(t.running);
  t.Start();
  clock->AdvanceUs(250500);
  EXPECT_DOUBLE_EQ(t.GetDuration(), 250.5);
  t.Stop();
  clock->AdvanceMs(100);
  EXPECT_DOUBLE_EQ(t.GetDuration(), 250.5);
  // Stopping a stopped timer keeps its last duration.
  t.Stop();
  EXPECT_DOUBLE_EQ(t.GetDuration(), 250.5);
  EXPECT_FALSE(t.running);
  // A restart measures from the new start.
  t.Start();
  clock->AdvanceMs(3);
  t.Stop();
  EXPECT_DOUBLE_EQ(t.GetDuration(), 3.0);
}

}  // namespace
}  // namespace Quib
