/*
 * Checks the cubic curve against hand-worked values, Boost's cubic Hermite and hand-built records.
 * Keys and shape parameters go in first; the tangents are then computed by prepare_tangents or by
 * the first value_at, and several tests read them straight from the keys. The record tests use
 * body_of and read_body, which work without a stream header and with exceptions masked off, so a
 * short record shows in the stream state and in what the object holds.
 */
#include "animation/interpolators/cubic_interpolator.h"

#include <gtest/gtest.h>

#include <boost/math/interpolators/cubic_hermite.hpp>
#include <random>
#include <vector>

#include "animation/math/animation_test_support.h"

namespace orvan::g {
namespace {

using animation_test::body_of;
using animation_test::Bytes;
using animation_test::read_body;
using V = CubicInterpolator::Vector2;

TEST(CubicInterpolator, KeysAddedOutOfOrderEvaluateAsIfInOrder) {
  CubicInterpolator ordered, shuffled;
  ordered.add_key(V(0, 0), 0);
  ordered.add_key(V(4, 2), 1);
  ordered.add_key(V(1, 8), 3);
  shuffled.add_key(V(1, 8), 3);
  shuffled.add_key(V(0, 0), 0);
  shuffled.add_key(V(4, 2), 1);
  // Exact equality holds because both curves evaluate the same sorted keys; -1 and 9 lie outside
  // them and give the first and last value.
  for (float t : {-1.0f, 0.0f, 0.25f, 1.0f, 2.2f, 3.0f, 9.0f})
    EXPECT_EQ(shuffled.value_at(t), ordered.value_at(t)) << t;
  EXPECT_EQ(shuffled.value_at(-1), V(0, 0));
  EXPECT_EQ(shuffled.value_at(9), V(1, 8));
  EXPECT_EQ(shuffled.value_at(1), V(4, 2));
}

TEST(CubicInterpolator, SingleKeyAndNoKeys) {
  CubicInterpolator none;
  EXPECT_EQ(none.value_at(1), V(0, 0));
  CubicInterpolator one;
  one.add_key(V(3, -2), 5);
  // One key makes no segment, so times before, at and after it give the same value.
  for (float t : {-10.0f, 5.0f, 50.0f}) EXPECT_EQ(one.value_at(t), V(3, -2));
}

TEST(CubicInterpolator, Tangents) {
  CubicInterpolator c;
  c.add_key(V(0, 0), 0);
  c.add_key(V(2, 4), 1);
  c.add_key(V(6, 4), 2);
  c.prepare_tangents();
  // Shape parameters 0: both tangents of an interior key are half the
  // difference between its neighbours.
  EXPECT_EQ(c.keys[1].start_tangent, V(3, 2));
  EXPECT_EQ(c.keys[1].end_tangent, V(3, 2));
  // An end key has one neighbour, so its tangent is that whole difference, not half: (2, 4) - (0,
  // 0) at the start and (6, 4) - (2, 4) = (4, 0) at the end.
  EXPECT_EQ(c.keys[0].start_tangent, V(2, 4));
  EXPECT_EQ(c.keys[2].end_tangent, V(4, 0));

  c.set_start_tangent(1, 1);
  c.set_end_tangent(-1, 0);
  c.bias = 0.5f;
  c.continuity = 0.5f;
  c.tension = 0.5f;
  // bias, continuity and tension are plain fields, and assigning them cannot touch the flag; it is
  // the tangent setters above that make the next value_at prepare again.
  EXPECT_FALSE(c.prepared);
  c.value_at(0.5f);
  EXPECT_TRUE(c.prepared);
  EXPECT_EQ(c.keys[0].start_tangent, V(1, 1));
  EXPECT_EQ(c.keys[2].end_tangent, V(-1, 0));
  // start = (1-t)((1+b)(1-c)/2 d0 + (1-b)(1+c)/2 d1), end with c negated.
  const V d0(2, 4), d1(4, 0);
  // With all three parameters at 0.5 the start weights are 1.5 * 0.5 / 2 = 0.375 for both
  // differences, and the end weights 1.5 * 1.5 / 2 = 1.125 and 0.5 * 0.5 / 2 = 0.125. The x
  // components become 1.125 and 1.375.
  EXPECT_FLOAT_EQ(c.keys[1].start_tangent.x(), 0.5f * (0.375f * d0.x() + 0.375f * d1.x()));
  EXPECT_FLOAT_EQ(c.keys[1].end_tangent.x(), 0.5f * (1.125f * d0.x() + 0.125f * d1.x()));
  EXPECT_FLOAT_EQ(c.keys[1].end_tangent.y(), 0.5f * (1.125f * d0.y() + 0.125f * d1.y()));
}

// With evenly spaced keys and continuity 0 each key has one tangent, which
// is a derivative once divided by the key interval.
TEST(CubicInterpolator, AgreesWithBoostCubicHermite) {
  std::mt19937 random(77);
  std::uniform_real_distribution<float> value(-10, 10);
  std::uniform_real_distribution<float> shape(-0.9f, 0.9f);
  for (int round = 0; round < 50; ++round) {
    CubicInterpolator c;
    const int n = 2 + round % 5;
    const float h = 0.5f + static_cast<float>(round % 3);
    for (int i = 0; i < n; ++i)
      c.add_key(V(value(random), value(random)), static_cast<float>(i) * h);
    c.bias = shape(random);
    c.tension = shape(random);
    c.set_start_tangent(value(random), value(random));
    c.set_end_tangent(value(random), value(random));
    c.prepare_tangents();
    std::vector<double> xs, ys, dx, xv, yv, dy;
    for (int i = 0; i < n; ++i) {
      const CubicKey& k = c.keys[static_cast<std::size_t>(i)];
      // The last key has no segment after it, so the tangent arriving there is the one that shapes
      // the curve; at interior keys the two are equal here.
      const V tangent = i == n - 1 ? k.end_tangent : k.start_tangent;
      xs.push_back(k.time);
      ys.push_back(k.time);
      xv.push_back(k.value.x());
      yv.push_back(k.value.y());
      dx.push_back(tangent.x() / h);
      dy.push_back(tangent.y() / h);
    }
    // Boost takes its vectors by move, which is why the key times were collected twice, once for
    // each component.
    boost::math::interpolators::cubic_hermite<std::vector<double>> bx(std::move(xs), std::move(xv),
                                                                      std::move(dx));
    boost::math::interpolators::cubic_hermite<std::vector<double>> by(std::move(ys), std::move(yv),
                                                                      std::move(dy));
    for (int s = 0; s < 40; ++s) {
      // The samples run from 0 to 39/40 of the key range, so they stay inside the interval where
      // Boost's interpolator is defined.
      const float t = static_cast<float>(s) * h * static_cast<float>(n - 1) / 40.0f;
      const V v = c.value_at(t);
      EXPECT_NEAR(v.x(), bx(t), 1e-3) << round << " " << t;
      EXPECT_NEAR(v.y(), by(t), 1e-3) << round << " " << t;
    }
  }
}

TEST(CubicInterpolator, RecordRoundTripKeepsThePreparedTangents) {
  CubicInterpolator c;
  c.bias = 0.25f;
  c.add_key(V(0, 0), 0);
  c.add_key(V(1, 1), 1);
  c.set_end_tangent(2, 2);
  c.prepare_tangents();
  c.keys[0].start_tangent = V(9, 9);  // saved tangents are used, not recomputed
  const std::string bytes = body_of(c);
  // Version and three shape parameters take 16 bytes, the count 4, each key seven floats (28), the
  // flags 3 and the two end tangents 16: 95 in all.
  EXPECT_EQ(bytes.size(), 16 + 4 + 2 * 28 + 3 + 16u);
  CubicInterpolator back;
  EXPECT_EQ(read_body(bytes, back), 0u);
  EXPECT_EQ(body_of(back), bytes);
  EXPECT_TRUE(back.prepared);
  EXPECT_EQ(back.value_at(0.5f), c.value_at(0.5f));
}

TEST(CubicInterpolator, CountEscapeTruncationAndLyingCounts) {
  const std::string key = Bytes().f32(1).f32(2).f32(0).f32(0).f32(0).f32(0).f32(0).str();
  const std::string head = Bytes().i32(1).f32(0).f32(0).f32(0).str();
  CubicInterpolator escaped;
  // The real count follows the -2; read as a plain count, -2 would become 0 and leave no keys.
  read_body(head + Bytes().i32(-2).i32(3).str() + key + key + key, escaped);
  EXPECT_EQ(escaped.keys.size(), 3u);
  for (std::int32_t count : {0x7FFFFFFF, -7}) {
    for (bool escape : {false, true}) {
      CubicInterpolator lying;
      Bytes b;
      b.raw(head);
      if (escape) b.i32(-2);
      b.i32(count).raw(key);
      read_body(b, lying);
      // The huge count ends at the first key that cannot be read, after the one present; -7 counts
      // as 0, so even that key is left unread.
      EXPECT_EQ(lying.keys.size(), count < 0 ? 0u : 1u);
    }
  }
  const std::string bytes = head + Bytes().i32(2).str() + key + key +
                            Bytes().u8(1).u8(0).u8(0).str() + std::string(16, '\0');
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    CubicInterpolator part;
    read_body(bytes.substr(0, cut), part);
    // The table starts at byte 20 and a key counts once its 28 bytes are there: a cut at 47 leaves
    // none, at 48 one. The prepared flag is byte 76, so it is first seen with a cut at 77.
    EXPECT_EQ(part.keys.size(), cut < 20 ? 0u : std::min<std::size_t>(2, (cut - 20) / 28)) << cut;
    EXPECT_EQ(part.prepared, cut > 76) << cut;
  }
}

}  // namespace
}  // namespace orvan::g
