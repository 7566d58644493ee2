/*
 * Builds a placement matrix from translation, rotation and scale, each taken from its interpolator
 * or, when there is none, from a default value. update maps the time and stores what evaluate
 * returns; evaluate itself ignores the enabled flag and leaves the matrix member alone. Reading
 * ends by deriving the time range from the interpolators.
 */
#include "animation/controllers/transformation_controller.h"

#include "animation/math/raw_value_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"

namespace orvan::g {

void rotation_block(const math::QuaternionF& q, float block[3][3]) {
  const math::QuaternionF c = q.conjugate();
  const float x = c.x(), y = c.y(), z = c.z(), w = c.w();
  const float x2 = 2.0f * x, y2 = 2.0f * y, z2 = 2.0f * z;
  const float xx = x2 * x, xy = x2 * y, xz = x2 * z;
  const float yy = y2 * y, yz = y2 * z, zz = z2 * z;
  const float wx = x2 * w, wy = y2 * w, wz = z2 * w;
  // The row-vector block of the conjugate is the transpose of its usual
  // matrix, which holds the usual matrix of q itself.
  block[0][0] = 1.0f - (yy + zz);
  block[0][1] = xy + wz;
  block[0][2] = xz - wy;
  block[1][0] = xy - wz;
  block[1][1] = 1.0f - (xx + zz);
  block[1][2] = yz + wx;
  block[2][0] = xz + wy;
  block[2][1] = yz - wx;
  block[2][2] = 1.0f - (xx + yy);
}

void TransformationController::update(float time) {
  if (!enabled) return;
  matrix = evaluate(map_time(time));
}

math::Matrix4 TransformationController::evaluate(float local_time) const {
  const math::Vector3F t = translation ? translation->value_at(local_time) : default_translation;
  math::QuaternionF q = default_rotation;
  if (rotation) {
    q = rotation->value_at(local_time);
    q.normalize();
  } else if (!(q.norm_squared() > 0.0f) || !std::isfinite(q.norm_squared())) {
    // Its rotation block would hold non-numbers.
    q = math::QuaternionF::identity();
  }
  const math::Vector3F s = scale ? scale->value_at(local_time) : default_scale;

  // Each step applies after the ones before it, since points are row vectors; changing the order
  // would, for example, scale the translation.
  math::Matrix4 m = pivot_inverse();
  m.scale_columns(s.x(), s.y(), s.z(), 1.0f);
  float block[3][3];
  rotation_block(q, block);
  m.multiply_3x3(block);
  m.translate(t);
  return m;
}

const math::Matrix4& TransformationController::pivot_inverse() const {
  // The two cached matrices start out default-built like the pivot, so nothing is inverted until
  // the pivot differs from the default.
  if (!(inverted_pivot_ == pivot_)) {
    pivot_.inverse(pivot_inverse_);
    inverted_pivot_ = pivot_;
  }
  return pivot_inverse_;
}

void TransformationController::write(io::OStream& out) const {
  Controller::write(out);
  io::write_handle(out, translation);
  io::write_handle(out, rotation);
  io::write_handle(out, scale);
  math::write_raw_value(out, default_translation);
  math::write_raw_value(out, default_rotation);
  math::write_raw_value(out, default_scale);
  math::write_raw_value(out, pivot_);
}

void TransformationController::read(io::IStream& in) {
  Controller::read(in);
  if (!in.fail()) io::read_handle(in, translation);
  if (!in.fail()) io::read_handle(in, rotation);
  if (!in.fail()) io::read_handle(in, scale);
  if (!in.fail() && math::read_raw_value(in, default_translation) &&
      math::read_raw_value(in, default_rotation) && math::read_raw_value(in, default_scale)) {
    math::read_raw_value(in, pivot_);
  }
  take_key_range();
}

void TransformationController::take_key_range() {
  // Without interpolators the start stays above the end, and map_time then answers 100000 when
  // looping.
  float start = 100000.0f;
  float end = 0.0f;
  auto widen = [&](float min_time, float max_time) {
    if (min_time < start) start = min_time;
    if (max_time > end) end = max_time;
  };
  if (translation) widen(translation->min_time, translation->max_time);
  if (rotation) widen(rotation->min_time, rotation->max_time);
  if (scale) widen(scale->min_time, scale->max_time);
  key_range_start = start;
  key_range_end = end;
  set_range_start(start);
  set_range_end(end);
}

}  // namespace orvan::g
