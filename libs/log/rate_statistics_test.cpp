#include "libs/log/rate_statistics.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace orvan {
namespace {

class RateStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetVirtualClock(&clock_); }
  void TearDown() override { platform::SetVirtualClock(nullptr); }

  // One event after `ms`, as the wrapper application's tick records it.
  void event_after(RateStatistics& stats, uint64_t ms) {
    clock_.AdvanceMs(ms);
    stats.sample();
    stats.restart_interval();
  }

  platform::VirtualClock clock_{2000};
};

TEST_F(RateStatisticsTest, RateOverHalfSecondWindows) {
  RateStatistics stats;
  EXPECT_EQ(stats.rate(), 0.0f);
  event_after(stats, 10);
  EXPECT_EQ(stats.rate(), 0.0f);
  for (int i = 1; i < 60; ++i) event_after(stats, 10);
  // The window closed at the 51st event, 510 ms in.
  EXPECT_NEAR(stats.rate(), 100.0f, 0.5f);

  // The next window holds 9 more events at 10 ms and 21 at 20 ms: 30 in 510 ms.
  for (int i = 0; i < 21; ++i) event_after(stats, 20);
  EXPECT_NEAR(stats.rate(), 30 * 1000.0f / 510, 0.01f);
}

TEST_F(RateStatisticsTest, LongestIntervalOverTwoSecondWindows) {
  RateStatistics stats;
  EXPECT_EQ(stats.longest_interval(), 0.0f);
  for (int i = 0; i < 10; ++i) event_after(stats, 10);
  EXPECT_NEAR(stats.longest_interval(), 0.010f, 1e-6f);
  event_after(stats, 300);
  EXPECT_NEAR(stats.longest_interval(), 0.300f, 1e-6f);
  // Once two seconds have passed, the window starts again from the current interval.
  for (int i = 0; i < 180; ++i) event_after(stats, 10);
  EXPECT_NEAR(stats.longest_interval(), 0.010f, 1e-6f);
}

TEST_F(RateStatisticsTest, IntervalRunsUntilRestarted) {
  RateStatistics stats;
  clock_.AdvanceMs(40);
  stats.sample();
  // Without a restart the next interval still counts from the start.
  clock_.AdvanceMs(40);
  stats.sample();
  EXPECT_NEAR(stats.longest_interval(), 0.080f, 1e-6f);
}

}  // namespace
}  // namespace orvan
