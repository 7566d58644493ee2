/*
 * Tests the timer against a virtual clock that moves only when a test advances it, so exact times
 * can be expected. The cases cover unit conversion, offsets that lie ahead of the clock, and
 * setting the elapsed time. The last two follow a timer through pause and resume.
 */
#include "libs/core/interval_timer.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace orvan {
namespace {

class IntervalTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetVirtualClock(&clock_); }
  // The clock is a member of the fixture, so it is unhooked here before it is destroyed.
  void TearDown() override { platform::SetVirtualClock(nullptr); }
  void advance_ms(uint64_t ms) { clock_.AdvanceMs(ms); }

  platform::VirtualClock clock_{10000};
};

TEST_F(IntervalTimerTest, ConversionsFollowTheFrequency) {
  uint64_t f = performance_frequency();
  ASSERT_GT(f, 0u);
  EXPECT_EQ(ticks_to_ms(f), 1000u);
  EXPECT_EQ(ms_to_ticks(250), f / 4);
  // The round trip is exact only if 1234 ms is a whole number of ticks; a fraction cut off on the
  // way would bring back 1233.
  EXPECT_EQ(ticks_to_ms(ms_to_ticks(1234)), 1234u);
}

TEST_F(IntervalTimerTest, CountsFromStart) {
  IntervalTimer t;
  t.start(0);
  EXPECT_EQ(t.elapsed_ticks(), 0u);
  advance_ms(150);
  EXPECT_EQ(t.elapsed_ms(), 150u);
  EXPECT_EQ(t.ticks_since_start(), ms_to_ticks(150));
}

TEST_F(IntervalTimerTest, StartWithOffsetDoesNotWrap) {
  IntervalTimer t;
  t.start(ms_to_ticks(100));
  EXPECT_EQ(t.elapsed_ms(), 0u);
  advance_ms(60);
  EXPECT_EQ(t.elapsed_ms(), 0u);
  advance_ms(60);
  // 120 ms have passed since the start, and the offset takes 100 of them.
  EXPECT_EQ(t.elapsed_ms(), 20u);
}

TEST_F(IntervalTimerTest, SetElapsedStartsAnInterval) {
  IntervalTimer t;
  t.start(0);
  advance_ms(500);
  t.set_elapsed(0);
  EXPECT_EQ(t.elapsed_ms(), 0u);
  advance_ms(40);
  EXPECT_EQ(t.elapsed_ms(), 40u);

  t.set_elapsed_ms(300);
  EXPECT_EQ(t.elapsed_ms(), 300u);
  // The frozen value is written although the timer is running.
  EXPECT_EQ(t.frozen(), ms_to_ticks(300));
}

TEST_F(IntervalTimerTest, SetElapsedAboveTheClockLeavesOriginAtZero) {
  IntervalTimer t;
  uint64_t now = now_ticks();
  t.set_elapsed(now + 5);
  EXPECT_EQ(t.origin(), 0u);
  EXPECT_EQ(t.frozen(), now + 5);
  // The clock has not passed the value yet: it reads the ticks since 0.
  EXPECT_EQ(t.elapsed_ticks(), now);
}

TEST_F(IntervalTimerTest, PauseAndResume) {
  IntervalTimer t;
  t.start(0);
  advance_ms(100);
  t.pause();
  EXPECT_TRUE(t.paused());
  advance_ms(1000);
  // A second pause keeps the first frozen value.
  t.pause();
  EXPECT_EQ(t.elapsed_ms(), 100u);
  // ticks_since_start ignores the pause.
  EXPECT_EQ(ticks_to_ms(t.ticks_since_start()), 1100u);
  t.resume();
  EXPECT_FALSE(t.paused());
  // The 1000 ms spent paused are left out, because resume moved the origin forward.
  EXPECT_EQ(t.elapsed_ms(), 100u);
  advance_ms(25);
  EXPECT_EQ(t.elapsed_ms(), 125u);
  // Resume on a running timer changes nothing.
  t.resume();
  EXPECT_EQ(t.elapsed_ms(), 125u);
}

// Setting the elapsed time does not end a pause: the timer stays at 0 for the next 500 ms and
// counts only after resume.
TEST_F(IntervalTimerTest, RestartWhilePaused) {
  IntervalTimer t;
  t.start(0);
  advance_ms(70);
  t.pause();
  t.set_elapsed(0);
  EXPECT_TRUE(t.paused());
  EXPECT_EQ(t.elapsed_ticks(), 0u);
  advance_ms(500);
  EXPECT_EQ(t.elapsed_ticks(), 0u);
  t.resume();
  EXPECT_EQ(t.elapsed_ticks(), 0u);
  advance_ms(30);
  EXPECT_EQ(t.elapsed_ms(), 30u);
}

}  // namespace
}  // namespace orvan
