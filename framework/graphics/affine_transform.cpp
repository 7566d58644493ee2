/*
 * Gathers translations and either scales or rotations as plain numbers, and falls back to a matrix
 * when those cannot express the result. The step to the matrix is one-way until Reset. From then
 * on operations change the matrix directly and leave matrixStale false, because a rebuild from the
 * parts would discard them.
 */
#include "framework/graphics/affine_transform.h"

namespace Quib {

void AffineTransform::Reset() {
  matrixStale = true;
  matrixForm = false;
  rotated = false;
  scaled = false;
  offsetX = offsetY = 0;
  postX = postY = 0;
  scaleX = scaleY = 1;
  angle = 0;
}

void AffineTransform::Translate(float x, float y) {
  if (matrixForm) {
    matrix.Translate(x, y);
    return;
  }
  matrixStale = true;
  if (rotated || scaled) {
    postX += x;
    postY += y;
  } else {
    offsetX += x;
    offsetY += y;
  }
}

void AffineTransform::RotateRadians(float radians) {
  if (!matrixForm && !scaled) {
    matrixStale = true;
    rotated = true;
    angle += radians;
    return;
  }
  SwitchToMatrixForm();
  matrix.Rotate(radians);
}

void AffineTransform::RotateDegrees(float degrees) { RotateRadians(degrees * 3.1415927f / 180.0f); }

void AffineTransform::Scale(float sx, float sy) {
  // The simple form can hold a scale, or a horizontal mirror, but only with no
  // offset before it (the blits scale about the image centre).
  const bool simple = !matrixForm && !rotated && offsetX == 0 && offsetY == 0 && sy >= 0 &&
                      (sx >= 0 || sx * scaleX == -1.0f);
  if (simple) {
    matrixStale = true;
    scaled = true;
    scaleX *= sx;
    scaleY *= sy;
    return;
  }
  SwitchToMatrixForm();
  matrix.Scale(sx, sy);
}

const Matrix3x3& AffineTransform::Matrix() {
  Rebuild();
  return matrix;
}

// Folds the parts held so far into the matrix. rotated, scaled and the offsets keep their old
// values, so a reader must check matrixForm before using them.
void AffineTransform::SwitchToMatrixForm() {
  if (matrixForm) return;
  matrixForm = true;
  Rebuild();
}

void AffineTransform::Rebuild() {
  if (!matrixStale) return;
  matrixStale = false;
  matrix.SetIdentity();
  matrix.m[0][2] = offsetX;
  matrix.m[1][2] = offsetY;
  // Writing the diagonal is enough here: Scale accepts this form only while both offsets are zero.
  if (scaled) {
    matrix.m[0][0] = scaleX;
    matrix.m[1][1] = scaleY;
  } else if (rotated) {
    matrix.Rotate(angle);
  }
  if (postX != 0 || postY != 0) matrix.Translate(postX, postY);
}

}  // namespace Quib
