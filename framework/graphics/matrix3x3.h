#pragma once

namespace Quib {

// A 2-D homogeneous transform, m[row][column]; a point is the column (x, y, 1)
// and m[0][2], m[1][2] are the translation. Each of Translate, Rotate and Scale
// applies after what the matrix already does.
class Matrix3x3 {
 public:
  float m[3][3];

  Matrix3x3() { SetIdentity(); }
  // Identity when true; left unset when false.
  explicit Matrix3x3(bool identity) {
    if (identity) SetIdentity();
  }

  void SetIdentity();
  // result = this x other.
  void Multiply(const Matrix3x3& other, Matrix3x3& result) const;
  void Translate(float tx, float ty);
  void Rotate(float radians);
  void Scale(float sx, float sy);

  void TransformPoint(float x, float y, float& outX, float& outY) const;
  void TransformVector(float x, float y, float z, float& outX, float& outY, float& outZ) const;

 private:
  void PreMultiply(const Matrix3x3& left);
};

}  // namespace Quib
