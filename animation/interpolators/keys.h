#pragma once
#include <cstdint>

#include "libs/core/vector2.h"

namespace orvan::g {

// A value at a time (seconds of the animation's own clock).
template <class T>
struct LinearKey {
  T value{};
  float time = 0.0f;
};

template <class T>
struct DiscreteKey {
  T value{};
  float time = 0.0f;
};

// A key of the cubic interpolator. The tangents are computed when the
// interpolator is prepared: start_tangent leaves this key towards the next,
// end_tangent arrives at it from the previous.
struct CubicKey {
  CubicKey() = default;
  CubicKey(const math::Vector2<float>& v, float t) : value(v), time(t) {}

  math::Vector2<float> value{0.0f, 0.0f};
  float time = 0.0f;
  math::Vector2<float> start_tangent{0.0f, 0.0f};
  math::Vector2<float> end_tangent{0.0f, 0.0f};
};

// Key tables are ordered by time; a key is found by its time alone.
struct KeyTimeLess {
  using is_transparent = void;
  template <class K>
  bool operator()(const K& a, const K& b) const {
    return a.time < b.time;
  }
  template <class K>
  bool operator()(const K& a, float b) const {
    return a.time < b;
  }
  template <class K>
  bool operator()(float a, const K& b) const {
    return a < b.time;
  }
};

// The range defaults of an interpolator that was never given one.
inline constexpr float no_min_time = 3.4028235e38f;
inline constexpr float no_max_time = 1.1754944e-38f;

}  // namespace orvan::g
