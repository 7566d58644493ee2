/*
 * Checks the matrix operations against hand-worked values, the inverse against Eigen, and the
 * fallback to the identity when a matrix or quaternion cannot be inverted or normalised.
 * Hand-worked cases compare floats exactly, the random ones within a tolerance.
 */
#include "animation/math/matrix4.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <random>

#include "animation/math/quaternion.h"

namespace orvan::math {
namespace {

// The array constructor is explicit; this helper lets a test write sixteen numbers in braces, row
// after row.
Matrix4 from_rows(std::array<float, 16> v) { return Matrix4(v); }

TEST(Matrix4, DefaultIsIdentityAndProductsFollowRowVectors) {
  Matrix4 m;
  EXPECT_EQ(m, Matrix4::identity());
  // Translation sits in the last row: the point (1, 2, 3) moves by (5, 6, 7).
  const auto p = Matrix4::translation(5, 6, 7).transform(1, 2, 3, 1);
  EXPECT_EQ(p, (std::array<float, 4>{6, 8, 10, 1}));

  // The values tell the two orders apart: a x b has the last row (4, 1, 1, 1), while b x a would
  // give (4, 3, 1, 1).
  Matrix4 a = from_rows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1});
  const Matrix4 b = Matrix4::translation(1, 1, 1);
  a.multiply(b);  // this = this x other
  EXPECT_EQ(a.values(), (std::array<float, 16>{1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 1, 1, 1}));
}

TEST(Matrix4, ColumnScaleBlockProductAndTranslate) {
  Matrix4 m = from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // Row 0 becomes (2, 6, 12, 20); scaling by rows instead would give (2, 4, 6, 8).
  m.scale_columns(2, 3, 4, 5);
  EXPECT_EQ(m.values(),
            (std::array<float, 16>{2, 6, 12, 20, 10, 18, 28, 40, 18, 30, 44, 60, 26, 42, 60, 80}));

  Matrix4 r = Matrix4::translation(1, 2, 3);
  // Swaps x and y. The last row goes through the block too, so the translation (1, 2, 3) becomes
  // (2, 1, 3).
  const float swap_xy[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  r.multiply_3x3(swap_xy);
  EXPECT_EQ(r.values(), (std::array<float, 16>{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 1, 3, 1}));

  Matrix4 t = from_rows({1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  t.translate(Vector3F(1, 2, 3));
  // Row 0 has 2 in column 3, so it gains twice the translation.
  EXPECT_EQ(t.values(), (std::array<float, 16>{3, 4, 6, 2, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
}

TEST(Matrix4, InverseOfTranslationAndPermutation) {
  Matrix4 inverse;
  ASSERT_TRUE(Matrix4::translation(5, 0, 0).inverse(inverse));
  EXPECT_EQ(inverse, Matrix4::translation(-5, 0, 0));
  // Rows that need pivoting: a permutation is its own transpose's inverse.
  const Matrix4 p = from_rows({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
  ASSERT_TRUE(p.inverse(inverse));
  EXPECT_EQ(inverse.values(),
            (std::array<float, 16>{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
}

// A singular matrix would give infinities; the inverse is kept finite.
TEST(Matrix4, SingularMatricesInvertToIdentity) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In the dependent case rows 0 and 1 both score 0.25 in column 0. The later one wins, and
  // subtracting half of it leaves exact zeros, so column 1 has no pivot.
  const std::array<float, 16> cases[] = {
      {},                                                     // all zero
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},       // a zero row
      {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1},       // dependent rows: zero pivot
      {1, 0, 0, 0, 0, 1e-39f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},  // inverse overflows
      {inf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
  };
  for (const auto& values : cases) {
    // Starts away from the identity, so the comparison proves that the failing call wrote its
    // output.
    Matrix4 inverse = Matrix4::translation(9, 9, 9);
    EXPECT_FALSE(Matrix4(values).inverse(inverse));
    EXPECT_EQ(inverse, Matrix4::identity());
  }
}

// Random well-conditioned matrices: a rotation, a scale in [0.5, 2], a
// translation and a small perturbation, compared with Eigen's inverse.
TEST(Matrix4, InverseAgreesWithEigen) {
  // The fixed seed gives the same cases on each run, so a reported case number can be found again.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> factor(0.5f, 2.0f);
  for (int n = 0; n < 1000; ++n) {
    Eigen::Quaternionf q(unit(random), unit(random), unit(random), unit(random));
    // Normalising a very short quaternion would magnify its rounding errors.
    if (q.norm() < 0.1f) q = Eigen::Quaternionf::Identity();
    q.normalize();
    Eigen::Matrix4f e = Eigen::Matrix4f::Identity();
    e.topLeftCorner<3, 3>() =
        q.toRotationMatrix() *
        Eigen::Vector3f(factor(random), factor(random), factor(random)).asDiagonal();
    e.block<1, 3>(3, 0) = Eigen::RowVector3f(unit(random), unit(random), unit(random)) * 10.0f;
    // Disturbs column 3 as well, so the inverse is tested on more than affine matrices.
    for (int i = 0; i < 16; ++i) e(i / 4, i % 4) += 0.05f * unit(random);
    std::array<float, 16> values;
    // Copied by row and column, because Eigen stores columns first by default.
    for (int i = 0; i < 16; ++i) values[static_cast<unsigned>(i)] = e(i / 4, i % 4);
    Matrix4 inverse;
    ASSERT_TRUE(Matrix4(values).inverse(inverse)) << n;
    const Eigen::Matrix4f expected = e.inverse();
    for (int i = 0; i < 16; ++i) {
      // Absolute up to magnitude 1 and relative above it: an expected 4 may be off by 4e-5.
      ASSERT_NEAR(inverse.at(i / 4, i % 4), expected(i / 4, i % 4),
                  1e-5f * std::max(1.0f, std::fabs(expected(i / 4, i % 4))))
          << "case " << n << " element " << i;
    }
  }
}

TEST(Quaternion, NormalizeKeepsZeroAndNonFiniteFinite) {
  QuaternionF q(0, 0, 3, 4);
  EXPECT_TRUE(q.normalize());
  EXPECT_EQ(q, QuaternionF(0, 0, 0.6f, 0.8f));
  QuaternionF zero(0, 0, 0, 0);
  EXPECT_FALSE(zero.normalize());
  EXPECT_EQ(zero, QuaternionF::identity());
  // The NaN spreads to the length, which then fails the test for being greater than 0.
  QuaternionF bad(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1);
  EXPECT_FALSE(bad.normalize());
  EXPECT_EQ(bad, QuaternionF::identity());
  EXPECT_EQ(QuaternionF(1, 2, 3, 4).conjugate(), QuaternionF(-1, -2, -3, 4));
}

}  // namespace
}  // namespace orvan::math
