/*
 * Checks the linear interpolator for float, vector, integer and quaternion values: first lookup
 * and blending, then the stored records. with_keys builds most of the interpolators, and value_at
 * or keys_around is compared with values worked out by hand. The record tests write a body and
 * read it back, or feed hand-built bytes for the older shapes, cut records and false counts, and
 * look at the keys and range left in the object.
 */
#include "animation/interpolators/linear_interpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "animation/math/animation_test_support.h"

namespace orvan::g {
namespace {

using animation_test::body_of;
using animation_test::Bytes;
using animation_test::read_body;
using math::QuaternionF;
using math::Vector3F;

// Inserting leaves min_time and max_time alone, so they are set here from the first and last key
// listed. The list therefore must not be empty and has to be in time order.
template <class I>
I with_keys(std::initializer_list<typename I::key_type> keys) {
  I interpolator;
  for (const auto& key : keys) interpolator.insert(key);
  interpolator.min_time = keys.begin()->time;
  interpolator.max_time = std::prev(keys.end())->time;
  return interpolator;
}

TEST(LinearInterpolator, FloatClampsAtTheEndsAndBlendsBetween) {
  const auto i = with_keys<LinearFloatInterpolator>({{10.0f, 0.0f}, {20.0f, 1.0f}});
  // At 0.5 the fraction is (0.5 - 0) / (1 - 0), halfway from 10 to 20; at 1 no later key exists,
  // so the last value is returned unblended.
  const struct { float time, value; } cases[] = {{-5, 10}, {0, 10}, {0.5f, 15}, {1, 20}, {7, 20}};
  for (const auto& c : cases) EXPECT_EQ(i.value_at(c.time), c.value) << c.time;
  EXPECT_EQ(LinearFloatInterpolator().value_at(3), 0.0f);
}

TEST(LinearInterpolator, Vector3PerComponent) {
  const auto i = with_keys<LinearVector3Interpolator>(
      {{Vector3F(0, 10, -4), 1.0f}, {Vector3F(2, 20, 4), 3.0f}});
  // The fraction is (2 - 1) / (3 - 1) = 0.5, applied to each component: 0 to 2 gives 1, 10 to 20
  // gives 15, -4 to 4 gives 0.
  EXPECT_EQ(i.value_at(2.0f), Vector3F(1, 15, 0));
  EXPECT_EQ(i.value_at(0.0f), Vector3F(0, 10, -4));
}

TEST(LinearInterpolator, IntKeysAround) {
  // value_at is not available for integer values, so the lookup is tested through keys_around,
  // which hands out the two keys and leaves the blending to its caller.
  const auto i = with_keys<LinearIntInterpolator>({{0, 0.0f}, {1, 1.0f}, {2, 2.0f}});
  auto [a, b] = i.keys_around(-1.0f);
  EXPECT_EQ(a->value, 0);
  EXPECT_EQ(b, nullptr);
  std::tie(a, b) = i.keys_around(1.0f);  // at a key: that key and the next
  EXPECT_EQ(a->value, 1);
  EXPECT_EQ(b->value, 2);
  std::tie(a, b) = i.keys_around(2.0f);
  EXPECT_EQ(a->value, 2);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(LinearIntInterpolator().keys_around(0).first, nullptr);
}

TEST(LinearInterpolator, QuaternionTakesTheShorterArc) {
  // q and -q are one rotation: the second is negated, and nothing moves.
  const auto same = with_keys<LinearQuaternionInterpolator>(
      {{QuaternionF(0, 0, 0, 1), 0.0f}, {QuaternionF(0, 0, 0, -1), 1.0f}});
  for (float f : {0.0f, 0.3f, 0.5f, 0.99f})
    EXPECT_EQ(same.value_at(f), QuaternionF(0, 0, 0, 1)) << f;

  // The sine and cosine of 45 degrees are equal, so s45 in both z and w is a rotation of 90
  // degrees about z.
  const float s45 = std::sin(std::numbers::pi_v<float> / 4);
  const auto quarter = with_keys<LinearQuaternionInterpolator>(
      {{QuaternionF(0, 0, 0, 1), 0.0f}, {QuaternionF(0, 0, s45, s45), 1.0f}});
  // Halfway is a turn of 45 degrees, stored as the sine and cosine of half that angle. A plain
  // average would give z near 0.354 instead of 0.383 and a squared norm near 0.854, so these
  // checks tell the two apart.
  const QuaternionF half = quarter.value_at(0.5f);
  EXPECT_NEAR(half.z(), std::sin(std::numbers::pi_v<float> / 8), 1e-6f);
  EXPECT_NEAR(half.w(), std::cos(std::numbers::pi_v<float> / 8), 1e-6f);
  EXPECT_NEAR(half.norm_squared(), 1.0f, 1e-6f);

  // Nearly parallel, non-unit keys are blended linearly and not normalised.
  const auto scaled = with_keys<LinearQuaternionInterpolator>(
      {{QuaternionF(0, 0, 0, 2), 0.0f}, {QuaternionF(0, 0, 0, 4), 1.0f}});
  // A normalised result would have w = 1 instead of 3.
  EXPECT_EQ(scaled.value_at(0.5f), QuaternionF(0, 0, 0, 3));
}

TEST(LinearInterpolator, RecordsRoundTrip) {
  auto q = with_keys<LinearQuaternionInterpolator>(
      {{QuaternionF(0, 0, 0, 1), -1.0f}, {QuaternionF(1, 0, 0, 0), 2.5f}});
  LinearQuaternionInterpolator q_back;
  EXPECT_EQ(read_body(body_of(q), q_back), 0u);
  EXPECT_EQ(q_back.min_time, -1.0f);
  EXPECT_EQ(q_back.max_time, 2.5f);
  ASSERT_EQ(q_back.keys.size(), 2u);
  EXPECT_EQ(q_back.keys.rbegin()->value, QuaternionF(1, 0, 0, 0));

  auto v = with_keys<LinearVector3Interpolator>({{Vector3F(1, 2, 3), 0.0f}});
  EXPECT_EQ(body_of(v), Bytes().i32(-255).f32(0).f32(0).i32(1).f32(1).f32(2).f32(3).f32(0).str());
  // The current marker empties the table first.
  LinearVector3Interpolator v_back = with_keys<LinearVector3Interpolator>({{Vector3F(), 9.0f}});
  read_body(body_of(v), v_back);
  // The old key's time, 9, differs from the new key's, 0, so without the emptying both would be in
  // the table.
  ASSERT_EQ(v_back.keys.size(), 1u);
  EXPECT_EQ(v_back.keys.begin()->value, Vector3F(1, 2, 3));

  auto n = with_keys<LinearIntInterpolator>({{4, 0.0f}, {7, 1.0f}});
  LinearIntInterpolator n_back;
  read_body(body_of(n), n_back);
  // Comparing the written bytes covers the range, the count and each key at once.
  EXPECT_EQ(body_of(n_back), body_of(n));
}

// The older marker and the unmarked record share a layout; equal key times
// keep the first key.
TEST(LinearInterpolator, LegacyShapes) {
  // After the range 0.5 to 2 come three value and time pairs: 1 at 0.5, 9 at 0.5 and 2 at 2. The
  // second is dropped for its repeated time, which leaves two keys.
  const std::string keys =
      Bytes().f32(0.5f).f32(2).i32(3).f32(1).f32(0.5f).f32(9).f32(0.5f).f32(2).f32(2).str();
  // Without a marker the first four bytes are the float 0.5, whose bits match neither marker, so
  // read takes them as min_time.
  for (const std::string& bytes : {Bytes().i32(-256).raw(keys).str(), keys}) {
    LinearFloatInterpolator i;
    EXPECT_EQ(read_body(bytes, i), 0u);
    EXPECT_EQ(i.min_time, 0.5f);
    EXPECT_EQ(i.max_time, 2.0f);
    ASSERT_EQ(i.keys.size(), 2u);
    EXPECT_EQ(i.keys.begin()->value, 1.0f);
    EXPECT_EQ(i.value_at(2.0f), 2.0f);
  }
}

// Every cut of a record ends with the keys completed before it; absurd
// counts end at the end of the data.
TEST(LinearInterpolator, TruncatedAndLyingRecordsKeepWhatWasRead) {
  const auto full = with_keys<LinearFloatInterpolator>({{1, 0}, {2, 1}, {3, 2}});
  const std::string bytes = body_of(full);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    LinearFloatInterpolator i;
    EXPECT_NE(read_body(bytes.substr(0, cut), i), 0u);
    // Marker, range and count take 16 bytes and each key 8: a cut at 31 keeps one key, a cut at 32
    // two.
    const std::size_t complete = cut < 16 ? 0 : (cut - 16) / 8;
    EXPECT_EQ(i.keys.size(), complete) << cut;
  }
  for (std::int32_t count : {0x7FFFFFFF, -7}) {
    // Both markers lead to the same key loop, which ends at the first failed read, so a count of
    // 0x7FFFFFFF costs no more than the data present.
    for (std::int32_t marker : {-255, -256}) {
      LinearFloatInterpolator i;
      read_body(Bytes().i32(marker).f32(0).f32(1).i32(count).f32(5).f32(0).str(), i);
      EXPECT_EQ(i.keys.size(), count < 0 ? 0u : 1u);
    }
  }
}

}  // namespace
}  // namespace orvan::g
