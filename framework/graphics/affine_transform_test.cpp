/*
 * Checks the order in which matrix operations combine, when AffineTransform gives up its simple
 * form, and how Ratio reduces. The transform tests read the public fields to see which form was
 * kept, then send a point through Matrix() to check that the form gives the right geometry.
 */
#include "framework/graphics/affine_transform.h"

#include <gtest/gtest.h>

#include "framework/graphics/matrix3x3.h"
#include "framework/graphics/ratio.h"

namespace Quib {
namespace {

TEST(Matrix3x3, OperationsApplyAfterWhatTheMatrixDoes) {
  Matrix3x3 m;
  m.Scale(2, 3);
  m.Translate(10, 20);
  float x, y;
  m.TransformPoint(1, 1, x, y);
  EXPECT_FLOAT_EQ(x, 12);  // scaled first, then moved
  EXPECT_FLOAT_EQ(y, 23);

  Matrix3x3 r;
  r.Rotate(3.1415927f / 2);
  // A quarter turn takes (1, 0) to (0, -1), which is counter-clockwise where y grows downward.
  r.TransformPoint(1, 0, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, -1, 1e-6);

  float vx, vy, vz;
  m.TransformVector(1, 1, 0, vx, vy, vz);  // no translation for a direction
  EXPECT_FLOAT_EQ(vx, 2);
  EXPECT_FLOAT_EQ(vy, 3);
  EXPECT_FLOAT_EQ(vz, 0);

  Matrix3x3 product(false);
  // (1, 0) is turned to (0, -1), scaled by m to (0, -3) and moved to (10, 17).
  m.Multiply(r, product);  // product applies r first, then m
  product.TransformPoint(1, 0, x, y);
  EXPECT_NEAR(x, 10, 1e-5);
  EXPECT_NEAR(y, 17, 1e-5);
}

// One sequence of calls and the flags it must leave. Lambdas without captures convert to a plain
// function pointer, so the table needs no heavier wrapper.
struct FormCase {
  const char* name;
  void (*apply)(AffineTransform&);
  bool matrixForm, rotated, scaled;
};

TEST(AffineTransform, SwitchesFormAsCombinationsNeed) {
  const FormCase cases[] = {
      {"translate then scale",
       [](AffineTransform& t) {
         t.Translate(10, 0);
         t.Scale(2, 2);
       },
       true, false, false},
      {"scale then translate",
       [](AffineTransform& t) {
         t.Scale(2, 2);
         t.Translate(10, 0);
       },
       false, false, true},
      {"one mirror", [](AffineTransform& t) { t.Scale(-1, 1); }, false, false, true},
      {"two mirrors",
       [](AffineTransform& t) {
         t.Scale(-1, 1);
         // The product is -1 * -1 = 1, and Scale takes a negative factor only when the product is
         // -1, so this goes to the matrix while scaled stays set.
         t.Scale(-1, 1);
       },
       true, false, true},
      {"vertical mirror", [](AffineTransform& t) { t.Scale(1, -1); }, true, false, false},
      {"rotate then scale",
       [](AffineTransform& t) {
         t.RotateDegrees(10);
         t.Scale(2, 2);
       },
       true, true, false},
      {"scale then rotate",
       [](AffineTransform& t) {
         t.Scale(2, 2);
         // Once in matrix form the rotation goes to the matrix alone, so rotated stays false
         // although the transform does rotate.
         t.RotateDegrees(10);
       },
       true, false, true},
      {"two rotations",
       [](AffineTransform& t) {
         t.RotateRadians(0.25f);
         t.RotateRadians(0.5f);
       },
       false, true, false},
  };
  for (const FormCase& c : cases) {
    AffineTransform t;
    c.apply(t);
    EXPECT_EQ(t.matrixForm, c.matrixForm) << c.name;
    EXPECT_EQ(t.rotated, c.rotated) << c.name;
    EXPECT_EQ(t.scaled, c.scaled) << c.name;
  }
}

TEST(AffineTransform, SimpleFormKeepsItsParts) {
  AffineTransform t;
  t.Scale(2, 2);
  t.Translate(10, 0);
  EXPECT_FLOAT_EQ(t.postX, 10);
  EXPECT_FLOAT_EQ(t.offsetX, 0);
  float x, y;
  // (1, 1) is scaled to (2, 2), then the post offset moves it to (12, 2).
  t.Matrix().TransformPoint(1, 1, x, y);
  EXPECT_FLOAT_EQ(x, 12);
  EXPECT_FLOAT_EQ(y, 2);

  AffineTransform r;
  r.RotateRadians(0.25f);
  r.RotateRadians(0.5f);
  EXPECT_FLOAT_EQ(r.angle, 0.75f);

  AffineTransform d;
  d.RotateDegrees(180);
  EXPECT_EQ(d.angle, 180 * 3.1415927f / 180);
}

TEST(AffineTransform, RotatedMatrixAndOffsets) {
  AffineTransform t;
  t.Translate(5, 6);
  t.RotateDegrees(90);
  t.Translate(100, 0);
  float x, y;
  // (1, 0) is moved to (6, 6), turned to (6, -6) and moved to (106, -6).
  t.Matrix().TransformPoint(1, 0, x, y);
  // Offset first, then the rotation, then the post offset.
  EXPECT_NEAR(x, 6 + 100, 1e-4);
  EXPECT_NEAR(y, -6, 1e-4);
  AffineTransform plain;
  plain.RotateDegrees(90);
  plain.Matrix().TransformPoint(1, 0, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, -1, 1e-6);
}

TEST(AffineTransform, MatrixFormTakesLaterOperationsOnTheMatrix) {
  AffineTransform t;
  t.Translate(10, 0);
  t.Scale(2, 2);  // switches
  t.Translate(1, 1);
  float x, y;
  // (0, 0) is moved to (10, 0), doubled to (20, 0) and moved to (21, 1).
  t.Matrix().TransformPoint(0, 0, x, y);
  EXPECT_FLOAT_EQ(x, 21);
  EXPECT_FLOAT_EQ(y, 1);
  // Reset marks the matrix stale, so the next Matrix() call starts again from the identity.
  t.Reset();
  EXPECT_FALSE(t.matrixForm);
  t.Matrix().TransformPoint(3, 4, x, y);
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(y, 4);
}

// 800:600 is divided by 200 to give 4:3, and 0:0 must become 1:1. The lowest int is written as
// -2147483647 - 1 because 2147483648 does not fit an int literal.
TEST(Ratio, ReducesAndKeepsOneToOneWithoutDivisor) {
  struct Case {
    int a, b, num, den;
  } cases[] = {{800, 600, 4, 3},
               {6, 0, 1, 0},
               {0, 5, 0, 1},
               {0, 0, 1, 1},
               {-4, 6, -2, 3},
               {7, 7, 1, 1},
               {-2147483647 - 1, -1, -2147483647 - 1, 1}};
  for (const Case& c : cases) {
    Ratio r;
    r.Set(c.a, c.b);
    EXPECT_EQ(r.numerator, c.num) << c.a << ":" << c.b;
    EXPECT_EQ(r.denominator, c.den) << c.a << ":" << c.b;
  }
  EXPECT_EQ(Ratio().numerator, 1);
  EXPECT_EQ(Ratio().denominator, 1);
}

}  // namespace
}  // namespace Quib
