/*
 * Evaluates a two-dimensional curve through timed keys, using cubic Hermite segments whose
 * tangents follow from bias, tension and continuity. Adding or clearing keys and setting an end
 * tangent only mark the curve as unprepared; the next value_at sorts the keys and computes the
 * tangents. The record holds the computed tangents together with the prepared flag, so a curve
 * stored as prepared is used after loading without being computed again.
 */
#include "animation/interpolators/cubic_interpolator.h"

#include <algorithm>
#include <cmath>

#include "animation/interpolators/key_table_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::g {
namespace {

using Vector2 = CubicInterpolator::Vector2;

Vector2 times(float f, const Vector2& v) { return Vector2(f * v.x(), f * v.y()); }

// Bytes of one key in the stream: value 8, time 4 and two tangents of 8 each.
constexpr std::size_t stored_key_size = 28;

}  // namespace

void CubicInterpolator::add_key(const Vector2& value, float time) {
  keys.emplace_back(value, time);
  prepared = false;
}

void CubicInterpolator::clear_keys() {
  keys.clear();
  prepared = false;
}

void CubicInterpolator::set_start_tangent(float x, float y) {
  start_tangent = Vector2(x, y);
  has_start_tangent = true;
  prepared = false;
}

void CubicInterpolator::set_end_tangent(float x, float y) {
  end_tangent = Vector2(x, y);
  has_end_tangent = true;
  prepared = false;
}

void CubicInterpolator::prepare_tangents() {
  // Times that are not numbers go last, so the order stays strict.
  std::stable_sort(keys.begin(), keys.end(), [](const CubicKey& a, const CubicKey& b) {
    return !std::isnan(a.time) && (std::isnan(b.time) || a.time < b.time);
  });
  const std::size_t n = keys.size();
  for (std::size_t i = 0; i < n; ++i) {
    CubicKey& key = keys[i];
    if (i == 0) {
      // The first key needs only a start tangent and the last only an end tangent, since no
      // segment lies beyond them. A single key takes this branch and gets no end tangent.
      if (has_start_tangent) {
        key.start_tangent = start_tangent;
      } else if (n > 1) {
        key.start_tangent = keys[1].value - keys[0].value;
      }
    } else if (i == n - 1) {
      key.end_tangent = has_end_tangent ? end_tangent : keys[n - 1].value - keys[n - 2].value;
    } else {
      // With bias, tension and continuity at 0 both tangents are the mean of the two steps: d0 =
      // (2, 0) and d1 = (4, 0) give o = (2, 0), v = (2, 0) and tangents of (3, 0).
      const Vector2 d0 = key.value - keys[i - 1].value;
      const Vector2 d1 = keys[i + 1].value - key.value;
      const Vector2 o = times(1.0f + bias, d0);
      const Vector2 v = times(1.0f - bias, d1) - o;
      key.start_tangent = times(1.0f - tension, o + times(0.5f * (1.0f + continuity), v));
      key.end_tangent = times(1.0f - tension, o + times(0.5f * (1.0f - continuity), v));
    }
  }
  prepared = true;
}

Vector2 CubicInterpolator::value_at(float time) {
  if (!prepared) prepare_tangents();
  if (keys.empty()) return Vector2(0.0f, 0.0f);
  if (time < keys[0].time) return keys[0].value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    // Takes the first key strictly later than the time. In sorted keys the one before it is not
    // later than the time, so the divisor below is above 0 even where keys share a time.
    if (keys[i].time > time) {
      const CubicKey& k0 = keys[i - 1];
      const CubicKey& k1 = keys[i];
      const float t = (time - k0.time) / (k1.time - k0.time);
      const float t2 = t * t;
      const float t3 = t2 * t;
      // Hermite weights: at t = 0.5 the two values count 0.5 each and the tangents 0.125 and
      // -0.125.
      const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
      const float h10 = t3 - 2.0f * t2 + t;
      const float h01 = -2.0f * t3 + 3.0f * t2;
      const float h11 = t3 - t2;
      return times(h00, k0.value) + times(h10, k0.start_tangent) + times(h01, k1.value) +
             times(h11, k1.end_tangent);
    }
  }
  // Reached at or after the last key's time, and with a single key.
  return keys.back().value;
}

void write_cubic_keys(io::OStream& out, const std::vector<CubicKey>& keys) {
  io::write_int32(out, static_cast<std::int32_t>(keys.size()));
  for (const CubicKey& key : keys) {
    io::write_raw8(out, key.value);
    io::write_int32(out, key.time);
    io::write_raw8(out, key.start_tangent);
    if (!io::stream_ok(io::write_raw8(out, key.end_tangent))) break;
  }
}

void read_cubic_keys(io::IStream& in, std::vector<CubicKey>& keys) {
  keys.clear();
  std::int32_t count = 0;
  if (!read_key_count(in, count, true) || count == 0) return;
  keys.reserve(reservation_for(in, count, stored_key_size));
  for (std::int32_t i = 0; i < count; ++i) {
    CubicKey key;
    io::read_raw8(in, key.value);
    io::read_int32(in, key.time);
    io::read_raw8(in, key.start_tangent);
    // A key cut short by the end of the data is dropped; the complete ones before it stay.
    if (!io::stream_ok(io::read_raw8(in, key.end_tangent))) break;
    keys.push_back(key);
  }
}

void CubicInterpolator::write(io::OStream& out) const {
  io::write_int32(out, version);
  io::write_int32(out, bias);
  io::write_int32(out, tension);
  io::write_int32(out, continuity);
  write_cubic_keys(out, keys);
  out << prepared << has_start_tangent << has_end_tangent;
  io::write_raw8(out, start_tangent);
  io::write_raw8(out, end_tangent);
}

void CubicInterpolator::read(io::IStream& in) {
  // Read only to step past it: the fields that follow are the same for every version.
  std::int32_t stored_version = 0;
  io::read_int32(in, stored_version);
  io::read_int32(in, bias);
  io::read_int32(in, tension);
  if (!io::stream_ok(io::read_int32(in, continuity))) return;
  read_cubic_keys(in, keys);
  if (in.fail()) return;
  in >> prepared >> has_start_tangent >> has_end_tangent;
  io::read_raw8(in, start_tangent);
  io::read_raw8(in, end_tangent);
}

}  // namespace orvan::g
