/*
 * Does the arithmetic on sixteen floats for row-vector transforms, from composing products to
 * solving for an inverse. Operations that change the matrix in place first copy whatever they
 * still need after overwriting it. The inverse factors a local copy once, then solves for one
 * column of the result at a time and hands it over if it is finite.
 */
#include "animation/math/matrix4.h"

#include <cmath>

namespace orvan::math {

Matrix4::Matrix4() { set_identity(); }

Matrix4 Matrix4::translation(float x, float y, float z) {
  Matrix4 m;
  m.set(3, 0, x);
  m.set(3, 1, y);
  m.set(3, 2, z);
  return m;
}

void Matrix4::set_identity() {
  m_.fill(0.0f);
  m_[0] = m_[5] = m_[10] = m_[15] = 1.0f;
}

Matrix4& Matrix4::multiply(const Matrix4& other) {
  // Collected apart from m_ so that at() keeps reading the old elements; this also makes
  // m.multiply(m) work.
  std::array<float, 16> product{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += at(r, k) * other.at(k, c);
      product[static_cast<unsigned>(4 * r + c)] = sum;
    }
  }
  m_ = product;
  return *this;
}

void Matrix4::scale_columns(float f0, float f1, float f2, float f3) {
  const float f[4] = {f0, f1, f2, f3};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) set(r, c, at(r, c) * f[c]);
  }
}

void Matrix4::multiply_3x3(const float block[3][3]) {
  for (int r = 0; r < 4; ++r) {
    // Copied first, because writing column 0 would change a value that columns 1 and 2 still need.
    const float row[3] = {at(r, 0), at(r, 1), at(r, 2)};
    for (int c = 0; c < 3; ++c)
      set(r, c, row[0] * block[0][c] + row[1] * block[1][c] + row[2] * block[2][c]);
  }
}

void Matrix4::translate(const Vector3F& t) {
  const float tc[3] = {t.x(), t.y(), t.z()};
  for (int r = 0; r < 4; ++r) {
    // Column 3 is read but not written, so no copy is needed.
    for (int c = 0; c < 3; ++c) set(r, c, at(r, c) + tc[c] * at(r, 3));
  }
}

bool Matrix4::inverse(Matrix4& out) const {
  constexpr int n = 4;
  float a[n][n];
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) a[r][c] = at(r, c);
  }
  // Implicit scaling: each row measured against its largest element.
  float row_scale[n];
  for (int r = 0; r < n; ++r) {
    float largest = 0.0f;
    for (int c = 0; c < n; ++c) largest = std::fmax(largest, std::fabs(a[r][c]));
    // fmax passes over a NaN, so a row of NaN and zeros ends at 0 and fails like a zero row; an
    // infinity fails the second test.
    if (!(largest > 0.0f) || !std::isfinite(largest)) {
      out.set_identity();
      return false;
    }
    row_scale[r] = 1.0f / largest;
  }
  int pivot_row[n];
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      float sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    float best = 0.0f;
    int best_row = j;
    for (int i = j; i < n; ++i) {
      float sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      // A later row wins a tie.
      const float candidate = row_scale[i] * std::fabs(sum);
      // A NaN candidate compares false and is not picked.
      if (candidate >= best) {
        best = candidate;
        best_row = i;
      }
    }
    if (best_row != j) {
      for (int k = 0; k < n; ++k) std::swap(a[best_row][k], a[j][k]);
      // Half a swap is enough: row j is finished and its scale is not read again.
      row_scale[best_row] = row_scale[j];
    }
    pivot_row[j] = best_row;
    if (a[j][j] == 0.0f) {
      out.set_identity();
      return false;
    }
    if (j != n - 1) {
      const float reciprocal = 1.0f / a[j][j];
      for (int i = j + 1; i < n; ++i) a[i][j] *= reciprocal;
    }
  }
  Matrix4 result;
  for (int column = 0; column < n; ++column) {
    float b[n] = {};
    b[column] = 1.0f;
    // Forward substitution, skipping the leading zeros of the unit vector.
    int first = -1;
    for (int i = 0; i < n; ++i) {
      const int p = pivot_row[i];
      // Replays the factorisation's row swaps on b while solving. The lower factor has ones on its
      // diagonal, so nothing is divided here.
      float sum = b[p];
      b[p] = b[i];
      if (first >= 0) {
        for (int k = first; k < i; ++k) sum -= a[i][k] * b[k];
      } else if (sum != 0.0f) {
        first = i;
      }
      b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
      float sum = b[i];
      for (int k = i + 1; k < n; ++k) sum -= a[i][k] * b[k];
      b[i] = sum / a[i][i];
    }
    for (int r = 0; r < n; ++r) result.set(r, column, b[r]);
  }
  // A tiny pivot passes the zero test yet can overflow: the reciprocal of 1e-39 is beyond the
  // float range.
  if (!result.is_finite()) {
    out.set_identity();
    return false;
  }
  // Written after the last read of this matrix, so `out` may be the matrix itself.
  out = result;
  return true;
}

std::array<float, 4> Matrix4::transform(float x, float y, float z, float w) const {
  std::array<float, 4> p{};
  for (int c = 0; c < 4; ++c)
    p[static_cast<unsigned>(c)] = x * at(0, c) + y * at(1, c) + z * at(2, c) + w * at(3, c);
  return p;
}

bool Matrix4::is_finite() const {
  for (float v : m_) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace orvan::math
