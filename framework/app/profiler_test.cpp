/*
 * Checks the profiler's bookkeeping on a virtual clock, so the expected times are exact and don't
 * depend on the machine. Each fixture test starts a profile, enters and leaves sections while
 * moving the clock by hand, stops, and then reads the sections or the report. The profiler's state
 * is static and outlives a test, so the fixture resets it afterwards. Sections are told apart by
 * the address of the name, hence the static arrays.
 */
#include "framework/app/profiler.h"

#include <gtest/gtest.h>

#include "framework/app/app_test_support.h"

namespace Quib {
namespace {

class ProfilerTest : public testing::Test {
 protected:
  // The body runs before clock_ is destroyed, so the reset still happens under the virtual clock.
  ~ProfilerTest() override { Profiler::Start(true); }
  test::ScopedVirtualClock clock_{5000};
};

TEST_F(ProfilerTest, ANestedSectionCountsItsCallsAndOneInterval) {
  static const char kDraw[] = "Draw";
  static const char kUpdate[] = "Update";
  Profiler::Start(false);
  ASSERT_TRUE(Profiler::IsRunning());
  clock_->AdvanceMs(10);
  Profiler::EnterSection(kDraw);
  clock_->AdvanceMs(5);
  Profiler::EnterSection(kDraw);  // nested: a call, not a new interval
  Profiler::EnterSection(kUpdate);
  clock_->AdvanceMs(2);
  Profiler::LeaveSection(kUpdate);
  clock_->AdvanceMs(3);
  Profiler::LeaveSection(kDraw);
  clock_->AdvanceMs(10);
  Profiler::LeaveSection(kDraw);
  Profiler::EnterSection(kUpdate);
  clock_->AdvanceMs(6);
  Profiler::LeaveSection(kUpdate);
  clock_->AdvanceMs(64);
  Profiler::Stop();
  EXPECT_FALSE(Profiler::IsRunning());

  const auto& sections = Profiler::GetSections();
  ASSERT_EQ(sections.count(kDraw), 1u);
  EXPECT_EQ(sections.at(kDraw).calls, 2);
  // One interval from the outer enter to the outer leave: 5 + 2 + 3 + 10 = 20 ms, which is
  // therefore also the longest.
  EXPECT_DOUBLE_EQ(sections.at(kDraw).totalMs, 20.0);
  EXPECT_DOUBLE_EQ(sections.at(kDraw).longest, 20.0);
  EXPECT_EQ(sections.at(kUpdate).calls, 2);
  // Update's intervals are 2 ms inside Draw and 6 ms alone; the 2 ms count for both sections.
  EXPECT_DOUBLE_EQ(sections.at(kUpdate).longest, 6.0);
  EXPECT_DOUBLE_EQ(Profiler::GetTotalTime(), 100.0);

  // Lines follow the map's order of the name objects.
  std::string draw = "Draw (2 calls, %20.00 time): 20.00 (10.00 avg, 20.00 longest)\n";
  std::string update = "Update (2 calls, %8.00 time): 8.00 (4.00 avg, 6.00 longest)\n";
  // The two arrays have no guaranteed order in memory, so either order of lines is accepted;
  // std::less orders unrelated pointers where a plain < need not.
  const std::string lines = std::less<const char*>()(kDraw, kUpdate) ? draw + update : update + draw;
  EXPECT_EQ(Profiler::GetReport(), "Total Time: 100.00\n" + lines);
}

TEST_F(ProfilerTest, ALeaveOfAnUnknownSectionIsIgnored) {
  static const char kKnown[] = "Known";
  static const char kUnknown[] = "Unknown";
  static const char kSameText[] = "Known";  // another name object with the same text
  Profiler::Start(false);
  Profiler::LeaveSection(kUnknown);
  Profiler::EnterSection(kKnown);
  clock_->AdvanceMs(4);
  Profiler::LeaveSection(kSameText);  // not the entered section
  Profiler::LeaveSection(kKnown);
  Profiler::LeaveSection(kKnown);  // once more than entered
  Profiler::EnterSection(kKnown);
  clock_->AdvanceMs(1);
  Profiler::LeaveSection(kKnown);
  Profiler::Stop();
  const auto& sections = Profiler::GetSections();
  EXPECT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections.at(kKnown).calls, 2);
  // 4 ms + 1 ms: the surplus leaves neither add time nor spoil the next enter.
  EXPECT_DOUBLE_EQ(sections.at(kKnown).totalMs, 5.0);
  EXPECT_DOUBLE_EQ(sections.at(kKnown).longest, 4.0);
}

TEST_F(ProfilerTest, AProfileWithoutEventsHasTheTotalLineOnly) {
  Profiler::Start(false);
  clock_->AdvanceUs(42500);
  Profiler::Stop();
  EXPECT_EQ(Profiler::GetReport(), "Total Time: 42.50\n");
}

TEST_F(ProfilerTest, AResetDiscardsTheSectionsAndDoesNotRun) {
  static const char kName[] = "Name";
  Profiler::Start(false);
  Profiler::EnterSection(kName);
  Profiler::LeaveSection(kName);
  Profiler::Stop();
  ASSERT_EQ(Profiler::GetSections().size(), 1u);
  Profiler::Start(true);
  EXPECT_FALSE(Profiler::IsRunning());
  EXPECT_TRUE(Profiler::GetSections().empty());
  Profiler::EnterSection(kName);  // not running: not recorded
  Profiler::Stop();
  EXPECT_TRUE(Profiler::GetSections().empty());
}

TEST_F(ProfilerTest, ManyEventsAreAppliedInBatches) {
  static const char kTick[] = "Tick";
  Profiler::Start(false);
  for (int i = 0; i < 10000; ++i) {
    // The scope closes at the end of each pass, after the clock moved: 10000 passes of 3 us make
    // 30 ms.
    ProfilerScope scope(kTick);
    clock_->AdvanceUs(3);
  }
  Profiler::Stop();
  EXPECT_EQ(Profiler::GetSections().at(kTick).calls, 10000);
  EXPECT_DOUBLE_EQ(Profiler::GetSections().at(kTick).totalMs, 30.0);
}

TEST(ProfilerSpeedTest, TheCPUSpeedIsPositive) { EXPECT_GE(Profiler::GetCPUSpeed(), 1); }

}  // namespace
}  // namespace Quib
