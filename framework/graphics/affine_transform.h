#pragma once
#include "framework/graphics/matrix3x3.h"

namespace Quib {

// A 2-D transform that keeps plain offset, rotation or scale, and post offset
// as long as it can, so that drawing can use the cheaper specialised blits;
// the full matrix is built only when a combination needs it.
class AffineTransform {
 public:
  Matrix3x3 matrix;
  bool matrixStale = true;
  bool matrixForm = false;
  bool rotated = false;
  bool scaled = false;
  float offsetX = 0, offsetY = 0;
  float postX = 0, postY = 0;
  float scaleX = 1, scaleY = 1;
  float angle = 0;

  AffineTransform() { Reset(); }

  void Reset();
  void Translate(float x, float y);
  void RotateRadians(float radians);
  void RotateDegrees(float degrees);
  void Scale(float sx, float sy);
  const Matrix3x3& Matrix();

 private:
  void SwitchToMatrixForm();
  void Rebuild();
};

}  // namespace Quib
