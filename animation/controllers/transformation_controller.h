#pragma once
#include "animation/controllers/controller.h"
#include "animation/interpolators/linear_interpolator.h"
#include "animation/math/matrix4.h"
#include "animation/math/quaternion.h"
#include "animation/math/vector3.h"
#include "libs/core/ref_handle.h"

namespace orvan::g {

// The rotation block of a quaternion for row vectors: the rows are those of
// the usual rotation matrix of q, built as the row-vector block of q's
// conjugate.
void rotation_block(const math::QuaternionF& q, float block[3][3]);

// Places a mesh or a named track: translation, rotation and scale evaluated
// at the local time, composed with the inverse of a fixed pivot into
// inverse(pivot) x scale x rotation x translation.
class TransformationController : public Controller {
 public:
  static constexpr const char* factory_name = "class orvan::g::TransformationController";

  TransformationController() = default;
  TransformationController(const TransformationController&) = default;
  TransformationController& operator=(const TransformationController&) = default;
  TransformationController(TransformationController&&) noexcept = default;
  TransformationController& operator=(TransformationController&&) noexcept = default;

  RefHandle<LinearVector3Interpolator> translation;
  RefHandle<LinearQuaternionInterpolator> rotation;
  RefHandle<LinearVector3Interpolator> scale;
  math::Vector3F default_translation{0.0f, 0.0f, 0.0f};
  math::QuaternionF default_rotation{0.0f, 0.0f, 0.0f, 1.0f};
  math::Vector3F default_scale{1.0f, 1.0f, 1.0f};
  float key_range_start = 0.0f;
  float key_range_end = 1.0f;
  math::Matrix4 matrix;

  math::Matrix4& pivot() { return pivot_; }
  const math::Matrix4& pivot() const { return pivot_; }

  // When enabled, matrix = the transform at the mapped local time.
  void update(float time) override;
  // The transform at a local time. A pivot without inverse counts as the
  // identity and a rotation of length 0 as no rotation, so the result stays
  // finite for finite keys.
  math::Matrix4 evaluate(float local_time) const;

  void write(io::OStream& out) const override;
  // The stored time range is replaced by the key range of the interpolators.
  void read(io::IStream& in) override;
  void take_key_range();

 private:
  // The inverse of the pivot, kept with the pivot it was computed from: the
  // pivot is fixed once loaded, and a comparison costs less than an inverse.
  const math::Matrix4& pivot_inverse() const;

  math::Matrix4 pivot_;
  mutable math::Matrix4 inverted_pivot_;
  mutable math::Matrix4 pivot_inverse_;
};

}  // namespace orvan::g
