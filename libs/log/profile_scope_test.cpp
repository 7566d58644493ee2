/*
 * Checks ProfileScope and ProfileTimer against a virtual clock, so that the expected times are
 * exact. The suite installs the clock once and opens the first scope under it; the tests then
 * advance that clock and read the results through profile_roots(). Both the clock and the tree
 * carry over from test to test, so tests that count scopes use name constants of their own.
 */
#include "libs/log/profile_scope.h"

#include <gtest/gtest.h>

#include <cstring>

#include "libs/core/interval_timer.h"
#include "platform/clock.h"

namespace orvan {
namespace {

// Nodes are keyed by the address of the name, not by its text, so the scopes and the lookups must
// share one constant.
const char first_name[] = "first";
const char outer_name[] = "outer";
const char inner_name[] = "inner";

class ProfileScopeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetVirtualClock(&clock_);
    // The first scope of the run calibrates under itself.
    ProfileScope first(first_name);
  }
  static void TearDownTestSuite() { platform::SetVirtualClock(nullptr); }

  static uint64_t ticks(uint64_t ms) { return ms_to_ticks(ms); }

  static platform::VirtualClock clock_;
};

platform::VirtualClock ProfileScopeTest::clock_{1000};

TEST_F(ProfileScopeTest, CalibrationRanOnceUnderTheFirstScope) {
  auto it = profile_roots().find(first_name);
  ASSERT_NE(it, profile_roots().end());
  ASSERT_EQ(it->second.children.size(), 1u);
  const auto& [name, node] = *it->second.children.begin();
  EXPECT_STREQ(name, "one_profile_time_measure");
  EXPECT_EQ(node.count, 100);
  // A clock that stands still gives no cost per scope.
  EXPECT_EQ(profile_scope_overhead(), 0u);
  EXPECT_EQ(current_profile_scope(), nullptr);
}

TEST_F(ProfileScopeTest, NestedScopesFormATree) {
  {
    ProfileScope outer(outer_name);
    EXPECT_EQ(current_profile_scope(), &outer);
    clock_.AdvanceMs(5);
    {
      ProfileScope inner(inner_name);
      EXPECT_EQ(inner.parent(), &outer);
      EXPECT_EQ(outer.node()->scope, &outer);
      EXPECT_EQ(inner.node()->scope, &inner);
      clock_.AdvanceMs(3);
      {
        // The same constant nested in itself gives a nested node of that name.
        ProfileScope again(inner_name);
        EXPECT_EQ(again.node(), &inner.node()->children[inner_name]);
        clock_.AdvanceMs(1);
      }
    }
    {
      ProfileScope inner(inner_name);
      clock_.AdvanceMs(2);
    }
  }
  EXPECT_EQ(current_profile_scope(), nullptr);

  const ProfileNode& outer = profile_roots()[outer_name];
  EXPECT_EQ(outer.count, 1);
  // 5 ms directly in the scope, 3 + 1 under the first inner scope and 2 under the second: a node's
  // time includes its children's.
  EXPECT_EQ(outer.time, ticks(11));
  EXPECT_EQ(outer.scope, nullptr);
  ASSERT_EQ(outer.children.size(), 1u);
  const ProfileNode& inner = outer.children.at(inner_name);
  EXPECT_EQ(inner.count, 2);
  // 3 + 1 ms from the first inner scope and 2 from the second, added up in one node.
  EXPECT_EQ(inner.time, ticks(6));
  ASSERT_EQ(inner.children.size(), 1u);
  EXPECT_EQ(inner.children.at(inner_name).count, 1);
  EXPECT_EQ(inner.children.at(inner_name).time, ticks(1));
  // count() looks the name up without inserting it, as operator[] would.
  EXPECT_EQ(profile_roots().count(inner_name), 0u);
}

TEST_F(ProfileScopeTest, SameTextInDifferentObjectsGivesTwoNodes) {
  static const char a[] = "same";
  static const char b[] = "same";
  ASSERT_NE(static_cast<const void*>(a), static_cast<const void*>(b));
  { ProfileScope s(a); }
  { ProfileScope s(b); }
  EXPECT_EQ(profile_roots()[a].count, 1);
  EXPECT_EQ(profile_roots()[b].count, 1);
}

TEST_F(ProfileScopeTest, ExplicitLeaveCountsTheTimeOnce) {
  static const char name[] = "left_early";
  {
    ProfileScope s(name);
    clock_.AdvanceMs(4);
    s.leave();
    EXPECT_EQ(current_profile_scope(), nullptr);
    // These 50 ms fall after leave(): if the destructor counted the scope again, the count below
    // would be 2.
    clock_.AdvanceMs(50);
  }
  const ProfileNode& node = profile_roots()[name];
  EXPECT_EQ(node.count, 1);
  EXPECT_EQ(node.time, ticks(4));
}

TEST_F(ProfileScopeTest, ProfileTimer) {
  ProfileTimer t;
  t.start(0);
  clock_.AdvanceMs(7);
  EXPECT_EQ(t.elapsed(), ticks(7));
  // The start is set back by 2 ms, so the timer reads that much at once, without the clock moving.
  EXPECT_EQ(t.restart(ticks(2)), ticks(2));
  EXPECT_EQ(t.elapsed(), ticks(2));
  // A start ahead of the clock reads 0 until it is reached.
  t.start(ticks(10));
  EXPECT_EQ(t.elapsed(), 0u);
}

}  // namespace
}  // namespace orvan
