/*
 * Checks the discrete interpolator as a step function of time and as a byte record. Expected
 * records are built by hand, so the layout itself is pinned as well as the round trip, and
 * shortened or miscounted records show which keys survive.
 */
#include "animation/interpolators/discrete_interpolator.h"

#include <gtest/gtest.h>

#include "animation/math/animation_test_support.h"

namespace orvan::g {
namespace {

using animation_test::body_of;
using animation_test::Bytes;
using animation_test::read_body;

TEST(DiscreteInterpolator, HoldsEachValueUntilTheNextKey) {
  DiscreteInterpolator i;
  EXPECT_EQ(i.value_at(0.5f), 0);
  i.add_key(1.0f, 5);
  i.add_key(0.0f, 3);
  const struct {
    float time;
    int value;
  } cases[] = {{-1, 3}, {0, 3}, {0.99f, 3}, {1, 5}, {100, 5}};
  for (const auto& c : cases) EXPECT_EQ(i.value_at(c.time), c.value) << c.time;
  // The range follows the last key added and the earliest key.
  EXPECT_EQ(i.max_time, 0.0f);
  EXPECT_EQ(i.min_time, 0.0f);
  i.add_key(1.0f, 8);  // a key of that time exists: unchanged
  EXPECT_EQ(i.value_at(1.0f), 5);
  // The rejected key still moves max_time from 0 to 1, as the range follows the call and not the
  // insertion.
  EXPECT_EQ(i.max_time, 1.0f);
  i.clear();
  EXPECT_TRUE(i.empty());
  EXPECT_EQ(i.min_time, 0.0f);
}

TEST(DiscreteInterpolator, RecordRoundTripsAndStopsAtTheFirstFailure) {
  DiscreteInterpolator i;
  i.add_key(0.0f, 3);
  i.add_key(2.0f, 7);
  const std::string bytes = body_of(i);
  EXPECT_EQ(bytes, Bytes().u8(0).f32(0).f32(2).i32(2).i32(3).f32(0).i32(7).f32(2).str());
  DiscreteInterpolator back;
  // This key must be gone after the read, or the bytes written back would differ.
  back.add_key(5.0f, 1);
  EXPECT_EQ(read_body(bytes, back), 0u);
  EXPECT_EQ(body_of(back), bytes);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    DiscreteInterpolator part;
    read_body(bytes.substr(0, cut), part);
    // Marker, range and count fill 13 bytes and each key 8, so the first key appears with a cut at
    // 21.
    EXPECT_EQ(part.keys.size(), cut < 13 ? 0u : (cut - 13) / 8) << cut;
  }
  for (std::int32_t count : {0x7FFFFFFF, -7}) {
    DiscreteInterpolator lying;
    read_body(Bytes().u8(0).f32(0).f32(1).i32(count).i32(4).f32(0).str(), lying);
    // A negative count reads as 0; the huge one stops when the data ends after one key.
    EXPECT_EQ(lying.keys.size(), count < 0 ? 0u : 1u);
  }
}

}  // namespace
}  // namespace orvan::g
