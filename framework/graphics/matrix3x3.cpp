/*
 * Builds and applies 3x3 transforms to points held as columns. Translate, Rotate and Scale each
 * fill a small matrix and multiply it in from the left, so they take effect in the order they are
 * called: Translate(5, 0) and then Scale(2, 2) sends the origin to (10, 0).
 */
#include "framework/graphics/matrix3x3.h"

#include <cmath>

namespace Quib {

void Matrix3x3::SetIdentity() {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = (r == c) ? 1.0f : 0.0f;
}

void Matrix3x3::Multiply(const Matrix3x3& other, Matrix3x3& result) const {
  // The product is built aside because result may be one of the factors; PreMultiply passes the
  // same matrix as both other and result.
  Matrix3x3 out(false);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      long double sum = 0;
      for (int k = 0; k < 3; ++k)
        sum += static_cast<long double>(m[r][k]) * static_cast<long double>(other.m[k][c]);
      out.m[r][c] = static_cast<float>(sum);
    }
  }
  result = out;
}

void Matrix3x3::PreMultiply(const Matrix3x3& left) { left.Multiply(*this, *this); }

void Matrix3x3::Translate(float tx, float ty) {
  Matrix3x3 t;
  t.m[0][2] = tx;
  t.m[1][2] = ty;
  PreMultiply(t);
}

// A quarter turn takes (1, 0) to about (0, -1), which is counterclockwise where y grows downward.
void Matrix3x3::Rotate(float radians) {
  Matrix3x3 r;
  const float c = static_cast<float>(std::cos(static_cast<double>(radians)));
  const float s = static_cast<float>(std::sin(static_cast<double>(radians)));
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  PreMultiply(r);
}

void Matrix3x3::Scale(float sx, float sy) {
  Matrix3x3 s;
  s.m[0][0] = sx;
  s.m[1][1] = sy;
  PreMultiply(s);
}

// The bottom row is not read and nothing is divided by it, so this suits matrices whose bottom row
// is 0, 0, 1.
void Matrix3x3::TransformPoint(float x, float y, float& outX, float& outY) const {
  const long double lx = x, ly = y;
  outX = static_cast<float>(m[0][0] * lx + m[0][1] * ly + m[0][2]);
  outY = static_cast<float>(m[1][0] * lx + m[1][1] * ly + m[1][2]);
}

// With z = 1 the translation column counts in full; with z = 0 it drops out, as a direction needs.
void Matrix3x3::TransformVector(float x, float y, float z, float& outX, float& outY,
                                float& outZ) const {
  const long double v[3] = {x, y, z};
  long double out[3];
  for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  outX = static_cast<float>(out[0]);
  outY = static_cast<float>(out[1]);
  outZ = static_cast<float>(out[2]);
}

}  // namespace Quib
