/*
 * Checks the composed matrix, the time range taken from the keys, and the stored record of the
 * transformation controller. Most cases use only default values, so the expected matrix can be
 * worked out by hand; others add interpolators, a pivot, or input that has no usable inverse or
 * length. The rotation block is also compared with Eigen over many random quaternions. Record
 * tests keep a TestFactories object alive while interpolators pass through the stream.
 */
#include "animation/controllers/transformation_controller.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <numbers>
#include <random>

#include "animation/controllers/controller_test_support.h"
#include "animation/math/animation_test_support.h"

namespace orvan::g {
namespace {

using animation_test::body_of;
using animation_test::read_bytes;
using animation_test::write_bytes;
using math::Matrix4;
using math::QuaternionF;
using math::Vector3F;

// Without interpolators the time has no influence, so update(0) or evaluate(0) shows the defaults
// alone.
TransformationController with_defaults(Vector3F t, QuaternionF q, Vector3F s) {
  TransformationController c;
  c.default_translation = t;
  c.default_rotation = q;
  c.default_scale = s;
  return c;
}

void expect_matrix(const Matrix4& m, const std::array<float, 16>& expected) {
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(m.at(i / 4, i % 4), expected[static_cast<unsigned>(i)], 1e-6f) << i;
}

TEST(TransformationController, WorkedCases) {
  TransformationController moved = with_defaults({1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1});
  moved.update(0);
  EXPECT_EQ(moved.matrix, Matrix4::translation(1, 2, 3));

  TransformationController scaled = with_defaults({0, 0, 0}, {0, 0, 0, 1}, {2, 3, 4});
  scaled.update(0);
  expect_matrix(scaled.matrix, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});

  // Sine and cosine of 45 degrees are equal, so this one value serves as both z and w of a 90
  // degree turn about z.
  const float s45 = std::sin(std::numbers::pi_v<float> / 4);
  TransformationController turned = with_defaults({0, 0, 0}, {0, 0, s45, s45}, {1, 1, 1});
  turned.update(0);
  expect_matrix(turned.matrix, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // A row vector times the matrix picks out its first row, so (1, 0, 0) lands on (0, -1, 0).
  const auto p = turned.matrix.transform(1, 0, 0, 1);
  EXPECT_NEAR(p[0], 0, 1e-6f);
  EXPECT_NEAR(p[1], -1, 1e-6f);

  TransformationController pivoted = with_defaults({0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1});
  pivoted.pivot() = Matrix4::translation(5, 0, 0);
  pivoted.update(0);
  EXPECT_EQ(pivoted.matrix, Matrix4::translation(-5, 0, 0));

  // inverse(pivot) x scale x rotation x translation.
  TransformationController all = with_defaults({10, 0, 0}, {0, 0, s45, s45}, {2, 2, 2});
  all.pivot() = Matrix4::translation(1, 0, 0);
  // The inverse pivot moves this point to the origin, where scale and rotation leave it, and the
  // translation then carries it to (10, 0, 0). Any other order of the steps would give a different
  // point.
  const auto q = all.evaluate(0).transform(1, 0, 0, 1);  // the pivot point itself
  EXPECT_NEAR(q[0], 10, 1e-5f);
  EXPECT_NEAR(q[1], 0, 1e-5f);
}

TEST(TransformationController, InterpolatorsAndDisabledController) {
  TransformationController c;
  c.translation.reset(new LinearVector3Interpolator);
  c.translation->insert({Vector3F(0, 0, 0), 0.0f});
  c.translation->insert({Vector3F(10, 20, 0), 2.0f});
  c.translation->min_time = 0;
  c.translation->max_time = 2;
  c.rotation.reset(new LinearQuaternionInterpolator);
  c.rotation->insert({QuaternionF(0, 0, 0, 2), 0.0f});  // normalised before use
  c.take_key_range();
  EXPECT_EQ(c.range_start, 0);
  EXPECT_EQ(c.range_end, 2);
  // The range 0..2 has length 2, so time 3 is 1.5 cycles and wraps to 1, halfway between the two
  // translation keys.
  c.update(3);  // loops: local time 1
  EXPECT_EQ(c.matrix, Matrix4::translation(5, 10, 0));
  c.enabled = false;
  // An enabled controller would give (2.5, 5, 0) here; the old matrix must stay.
  c.update(0.5f);
  EXPECT_EQ(c.matrix, Matrix4::translation(5, 10, 0));
}

// A singular pivot counts as the identity and a zero rotation as none: the
// matrix stays finite.
TEST(TransformationController, SingularPivotAndZeroQuaternionStayFinite) {
  TransformationController c = with_defaults({1, 2, 3}, {0, 0, 0, 0}, {1, 1, 1});
  c.pivot().set_all({});
  c.update(0);
  EXPECT_EQ(c.matrix, Matrix4::translation(1, 2, 3));
  // The check for length 0 in evaluate covers only the default rotation. With an interpolator the
  // result depends on how normalize treats a zero quaternion, so that path is tested separately.
  c.rotation.reset(new LinearQuaternionInterpolator);
  c.rotation->insert({QuaternionF(0, 0, 0, 0), 0.0f});
  c.update(0);
  EXPECT_EQ(c.matrix, Matrix4::translation(1, 2, 3));
  // A non-unit default rotation is used as it is.
  TransformationController doubled = with_defaults({0, 0, 0}, {0, 0, 0, 2}, {1, 1, 1});
  // With x, y and z all 0 the products in the block vanish whatever w is, so the diagonal stays 1.
  EXPECT_EQ(doubled.evaluate(0).at(0, 0), 1.0f);
}

TEST(TransformationController, RotationBlockAgreesWithEigen) {
  // The fixed seed repeats the same quaternions on each run.
  std::mt19937 random(99);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int n = 0; n < 1000; ++n) {
    QuaternionF q(unit(random), unit(random), unit(random), unit(random));
    // Skips quaternions shorter than 0.1, whose direction is poorly defined before normalising.
    if (q.norm_squared() < 0.01f) continue;
    q.normalize();
    float block[3][3];
    rotation_block(q, block);
    // Eigen's constructor takes w first, unlike QuaternionF, which takes it last.
    const Eigen::Matrix3f expected =
        Eigen::Quaternionf(q.w(), q.x(), q.y(), q.z()).toRotationMatrix();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(block[r][c], expected(r, c), 1e-5f) << n << " " << r << c;
    }
  }
}

TEST(TransformationController, KeyRangeAfterLoading) {
  test::TestFactories factories;
  // Writes a controller with the chosen interpolators and returns the range found after reading.
  // take_key_range is not called before writing, so the stored range is still the default and the
  // result can only come from the interpolators.
  auto range_of = [](bool t, bool r, bool s, float lo, float hi) {
    TransformationController c;
    auto v = RefHandle<LinearVector3Interpolator>(new LinearVector3Interpolator);
    v->min_time = lo;
    v->max_time = hi;
    auto q = RefHandle<LinearQuaternionInterpolator>(new LinearQuaternionInterpolator);
    q->min_time = lo;
    q->max_time = hi;
    if (t) c.translation = v;
    if (r) c.rotation = q;
    if (s) c.scale = v;
    TransformationController back;
    read_bytes(write_bytes([&](io::OStream& out) { c.write(out); }),
               [&](io::IStream& in) { back.read(in); });
    return std::pair(back.range_start, back.range_end);
  };
  EXPECT_EQ(range_of(true, true, true, 0.5f, 2), std::pair(0.5f, 2.0f));
  EXPECT_EQ(range_of(false, true, false, 1, 3), std::pair(1.0f, 3.0f));
  // With nothing to widen it, the range keeps its starting values.
  EXPECT_EQ(range_of(false, false, false, 1, 3), std::pair(100000.0f, 0.0f));
}

TEST(TransformationController, RecordRoundTripSharesInterpolators) {
  test::TestFactories factories;
  TransformationController a = with_defaults({1, 2, 3}, {0, 0, 1, 0}, {4, 5, 6});
  a.pivot() = Matrix4::translation(7, 8, 9);
  a.translation.reset(new LinearVector3Interpolator);
  a.translation->insert({Vector3F(1, 1, 1), 0.5f});
  a.translation->min_time = 0.5f;
  a.translation->max_time = 0.5f;
  // Needed for the byte comparison below: reading derives the range from the keys, so the written
  // range has to be the derived one already.
  a.take_key_range();
  // The copy holds the same interpolator, and both go into one stream, so reading must give one
  // shared object again and not two equal ones.
  TransformationController b = a;
  const std::string bytes = write_bytes([&](io::OStream& out) {
    a.write(out);
    b.write(out);
  });
  TransformationController a2, b2;
  EXPECT_EQ(read_bytes(bytes,
                       [&](io::IStream& in) {
                         a2.read(in);
                         b2.read(in);
                       }),
            0u);
  EXPECT_EQ(a2.translation.get(), b2.translation.get());
  EXPECT_EQ(body_of(a2), body_of(a));
  EXPECT_EQ(a2.pivot(), a.pivot());
  EXPECT_EQ(a2.default_rotation, QuaternionF(0, 0, 1, 0));

  // Cuts fall inside every field of the first record, including the pivot. Whatever part was read,
  // evaluate must still give finite numbers; cuts beyond the first record leave it whole.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TransformationController part;
    read_bytes(bytes.substr(0, cut), [&](io::IStream& in) { part.read(in); });
    EXPECT_TRUE(part.evaluate(0).is_finite()) << cut;
  }
}

}  // namespace
}  // namespace orvan::g
