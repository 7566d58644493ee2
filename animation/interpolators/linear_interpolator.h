#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "animation/interpolators/blend.h"
#include "animation/interpolators/key_table_io.h"
#include "animation/interpolators/keys.h"
#include "animation/math/quaternion.h"
#include "animation/math/raw_value_io.h"
#include "animation/math/vector3.h"
#include "libs/io/object.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::g {

// The names the interpolators are registered and stored under.
template <class T>
struct LinearInterpolatorName;
template <>
struct LinearInterpolatorName<std::int32_t> {
  static constexpr const char* value =
      "class orvan::g::LinearInterpolator<struct orvan::g::LinearKey<int> >";
};
template <>
struct LinearInterpolatorName<float> {
  static constexpr const char* value =
      "class orvan::g::LinearInterpolator<struct orvan::g::LinearKey<float> >";
};
template <>
struct LinearInterpolatorName<math::Vector3F> {
  static constexpr const char* value =
      "class orvan::g::LinearInterpolator<struct orvan::g::LinearKey<class "
      "orvan::math::Vector3<float> > >";
};
template <>
struct LinearInterpolatorName<math::QuaternionF> {
  static constexpr const char* value =
      "class orvan::g::LinearInterpolator<struct orvan::g::LinearKey<class "
      "orvan::math::Quaternion<float> > >";
};

// Record markers of the linear interpolator: the current one, and the older
// one whose key count was read without regard to the stream's state.
inline constexpr std::int32_t linear_marker = -255;
inline constexpr std::int32_t linear_marker_old = -256;

// A value over time as keys ordered by time (one key per time) and blended
// linearly between them. min_time and max_time are stored data: the range
// controllers take, never recomputed from the keys.
template <class Key>
class LinearInterpolator : public io::Object {
 public:
  using key_type = Key;
  using value_type = decltype(Key::value);
  using KeySet = std::set<Key, KeyTimeLess>;
  static constexpr const char* factory_name = LinearInterpolatorName<value_type>::value;

  LinearInterpolator() = default;
  LinearInterpolator(const LinearInterpolator&) = default;
  LinearInterpolator& operator=(const LinearInterpolator&) = default;
  LinearInterpolator(LinearInterpolator&&) noexcept = default;
  LinearInterpolator& operator=(LinearInterpolator&&) noexcept = default;

  float min_time = no_min_time;
  float max_time = no_max_time;
  KeySet keys;

  bool empty() const { return keys.empty(); }
  // Inserts a key; a key of the same time already present stays.
  bool insert(const Key& key) { return keys.insert(key).second; }

  // The value at `time`: the first or last key's value outside the keys,
  // blended between the two keys around it otherwise. Without keys, the
  // value type's zero.
  value_type value_at(float time) const requires(!std::is_same_v<value_type, std::int32_t>) {
    if (keys.empty()) return value_type{};
    const auto [a, b] = keys_around(time);
    if (!b) return a->value;
    const float f = (time - a->time) / (b->time - a->time);
    return blend(a->value, b->value, f);
  }

  // The key at or before `time` and the one after it; at either end the one
  // key there and null. Both null without keys.
  std::pair<const Key*, const Key*> keys_around(float time) const {
    if (keys.empty()) return {nullptr, nullptr};
    const auto after = keys.upper_bound(time);
    if (after == keys.begin()) return {&*after, nullptr};
    if (after == keys.end()) return {&*keys.rbegin(), nullptr};
    return {&*std::prev(after), &*after};
  }

  void write(io::OStream& out) const override {
    io::write_int32(out, linear_marker);
    io::write_int32(out, min_time);
    io::write_int32(out, max_time);
    io::write_int32(out, static_cast<std::int32_t>(keys.size()));
    for (const Key& key : keys) {
      if (!math::write_raw_value(out, key.value) || !io::stream_ok(io::write_int32(out, key.time)))
        break;
    }
  }

  // Three shapes: the current marker (the table is emptied first), the old
  // marker, and no marker at all, whose first four bytes are min_time. Every
  // shape stops at the first failed read and keeps the keys read so far.
  void read(io::IStream& in) override {
    std::uint32_t first = 0;
    if (!in.read_raw4(first)) return;
    const auto marker = static_cast<std::int32_t>(first);
    if (marker == linear_marker) {
      keys.clear();
      if (!io::stream_ok(io::read_int32(in, min_time))) return;
    } else if (marker == linear_marker_old) {
      if (!io::stream_ok(io::read_int32(in, min_time))) return;
    } else {
      min_time = std::bit_cast<float>(first);
    }
    if (!io::stream_ok(io::read_int32(in, max_time))) return;
    std::int32_t count = 0;
    if (!read_key_count(in, count, false)) return;
    for (std::int32_t i = 0; i < count; ++i) {
      Key key;
      if (!math::read_raw_value(in, key.value) || !io::stream_ok(io::read_int32(in, key.time)))
        break;
      // A time that is not a number has no place in the order.
      if (!std::isnan(key.time)) keys.insert(key);
    }
  }
};

using LinearIntInterpolator = LinearInterpolator<LinearKey<std::int32_t>>;
using LinearFloatInterpolator = LinearInterpolator<LinearKey<float>>;
using LinearVector3Interpolator = LinearInterpolator<LinearKey<math::Vector3F>>;
using LinearQuaternionInterpolator = LinearInterpolator<LinearKey<math::QuaternionF>>;

}  // namespace orvan::g
