/*
 * Looks up step values in a set ordered by time, maintains the stored time range beside it, and
 * writes and reads both as one record: a marker byte, the range, a count, then value and time of
 * each key.
 */
#include "animation/interpolators/discrete_interpolator.h"

#include <cmath>

#include "animation/interpolators/key_table_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::g {

std::int32_t DiscreteInterpolator::value_at(float time) const {
  if (keys.empty()) return 0;
  // With keys at 0 and 1, time 1 finds the end and steps back to the key at 1, while -1 finds the
  // first key and has nothing to step back to.
  const auto after = keys.upper_bound(time);
  if (after == keys.begin()) return after->value;
  return std::prev(after)->value;
}

void DiscreteInterpolator::add_key(float time, std::int32_t value) {
  // NaN compares neither before nor after any key, so the set would take it as equal to whatever
  // it met; read leaves such times out too.
  if (std::isnan(time)) return;
  keys.insert(Key{value, time});
  max_time = time;
  // The set cannot be empty here: either the key went in or one of the same time was already
  // there.
  min_time = keys.begin()->time;
}

void DiscreteInterpolator::clear() {
  keys.clear();
  // A cleared interpolator has the range 0 to 0, not the defaults of a new one.
  min_time = 0.0f;
  max_time = 0.0f;
}

void DiscreteInterpolator::write(io::OStream& out) const {
  out << static_cast<unsigned char>(0);
  io::write_int32(out, min_time);
  io::write_int32(out, max_time);
  io::write_int32(out, static_cast<std::int32_t>(keys.size()));
  for (const Key& key : keys) {
    if (!io::stream_ok(io::write_int32(io::write_int32(out, key.value), key.time))) break;
  }
}

void DiscreteInterpolator::read(io::IStream& in) {
  keys.clear();
  unsigned char marker = 0;
  in >> marker;
  if (!io::stream_ok(io::read_int32(in, min_time)) || !io::stream_ok(io::read_int32(in, max_time)))
    return;
  std::int32_t count = 0;
  if (!read_key_count(in, count, false)) return;
  for (std::int32_t i = 0; i < count; ++i) {
    Key key;
    // A failed value read is caught by the check on the time after it, so a key goes in when both
    // parts were read.
    io::read_int32(in, key.value);
    if (!io::stream_ok(io::read_int32(in, key.time))) break;
    if (!std::isnan(key.time)) keys.insert(key);
  }
}

}  // namespace orvan::g
