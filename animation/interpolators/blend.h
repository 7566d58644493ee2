#pragma once
// The value between two keys at fraction f of the way from a to b.
#include "animation/math/quaternion.h"
#include "animation/math/vector3.h"

namespace orvan::g {

// a + (b - a) * f, rounded to float once at the end.
float blend(float a, float b, float f);
// Per component a + float(float(b - a) * f).
math::Vector3F blend(const math::Vector3F& a, const math::Vector3F& b, float f);
// Spherical interpolation along the shorter arc; nearly parallel rotations
// are blended linearly. The result is not normalised.
math::QuaternionF blend(const math::QuaternionF& a, const math::QuaternionF& b, float f);

}  // namespace orvan::g
