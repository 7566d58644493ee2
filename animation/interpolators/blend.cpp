/*
 * Computes the value between two keys; the fraction is not clamped, so one outside 0..1
 * extrapolates.
 */
#include "animation/interpolators/blend.h"

#include <cmath>

namespace orvan::g {

float blend(float a, float b, float f) {
  const double a_d = a;
  return static_cast<float>(a_d + (static_cast<double>(b) - a_d) * static_cast<double>(f));
}

math::Vector3F blend(const math::Vector3F& a, const math::Vector3F& b, float f) {
  return math::Vector3F(a.x() + static_cast<float>(static_cast<float>(b.x() - a.x()) * f),
                        a.y() + static_cast<float>(static_cast<float>(b.y() - a.y()) * f),
                        a.z() + static_cast<float>(static_cast<float>(b.z() - a.z()) * f));
}

math::QuaternionF blend(const math::QuaternionF& q0, const math::QuaternionF& b, float f) {
  math::QuaternionF q1 = b;
  float d = q1.x() * q0.x() + q1.y() * q0.y() + q1.z() * q0.z() + q0.w() * q1.w();
  // A quaternion and its negative are the same rotation; flipping one on a negative dot product
  // picks the shorter arc.
  if (d < 0.0f) {
    d = -d;
    q1 = -q1;
  }
  float w0 = 1.0f - f;
  float w1 = f;
  // Above a dot product of 0.99 the linear weights stay, because the sine below would approach 0
  // as a divisor. Otherwise d is at most 0.99, inside the domain of acos.
  if (1.0f - d > 0.01f) {
    const float angle = std::acos(d);
    const float s = std::sin(angle);
    w0 = std::sin((1.0f - f) * angle) / s;
    w1 = std::sin(f * angle) / s;
  }
  return math::QuaternionF(w0 * q0.x() + w1 * q1.x(), w0 * q0.y() + w1 * q1.y(),
                           w0 * q0.z() + w1 * q1.z(), w0 * q0.w() + w1 * q1.w());
}

}  // namespace orvan::g
