#pragma once
#include <array>

#include "animation/math/vector3.h"

namespace orvan::math {

// A 4x4 matrix of floats stored row by row (element (r, c) is value 4r + c),
// used with row vectors: a point (x, y, z, 1) is transformed as the row
// vector times the matrix, so a translation sits in the last row.
class Matrix4 {
 public:
  // The identity.
  Matrix4();
  explicit Matrix4(const std::array<float, 16>& values) : m_(values) {}

  static Matrix4 identity() { return Matrix4(); }
  static Matrix4 translation(float x, float y, float z);

  float at(int row, int column) const { return m_[static_cast<unsigned>(4 * row + column)]; }
  void set(int row, int column, float value) {
    m_[static_cast<unsigned>(4 * row + column)] = value;
  }
  // All sixteen values in storage order.
  void set_all(const std::array<float, 16>& values) { m_ = values; }
  const std::array<float, 16>& values() const { return m_; }

  void set_identity();
  // this = this x other.
  Matrix4& multiply(const Matrix4& other);
  // Element (r, c) multiplied by factor c.
  void scale_columns(float f0, float f1, float f2, float f3);
  // Columns 0 to 2 of each row replaced by the row's first three elements
  // times the 3x3 block; column 3 unchanged.
  void multiply_3x3(const float block[3][3]);
  // The product with the identity whose last row is (t.x, t.y, t.z, 1):
  // element (r, c) += t_c x element (r, 3) for c = 0, 1, 2.
  void translate(const Vector3F& t);

  // The inverse by LU decomposition (Crout, partial pivoting with implicit
  // row scaling). A singular matrix, or one whose inverse would not be
  // finite, has no inverse here: `out` becomes the identity and the answer
  // is false, so no infinity reaches the drawing code.
  bool inverse(Matrix4& out) const;

  // The row vector (x, y, z, w) times the matrix.
  std::array<float, 4> transform(float x, float y, float z, float w) const;

  bool is_finite() const;

  friend bool operator==(const Matrix4&, const Matrix4&) = default;

 private:
  std::array<float, 16> m_;
};

}  // namespace orvan::math
