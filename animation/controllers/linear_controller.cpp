/*
 * Maps the time, samples the interpolator or takes the constant, and hands the value to apply.
 */
#include "animation/controllers/linear_controller.h"

#include <algorithm>

#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::g {

void LinearController::update(float time) {
  if (!enabled) return;
  const float local = map_time(time);
  apply(interpolator ? interpolator->value_at(local) : constant);
}

void LinearController::write(io::OStream& out) const {
  Controller::write(out);
  // Holds a place in the record: read consumes this byte and drops it, so both sides must keep it.
  out << static_cast<unsigned char>(0);
  io::write_handle(out, interpolator);
  io::write_int32(out, constant);
}

void LinearController::read(io::IStream& in) {
  Controller::read(in);
  if (!in.fail()) {
    unsigned char unused = 0;
    in >> unused;
    if (!in.fail()) io::read_handle(in, interpolator);
    if (!in.fail()) io::read_int32(in, constant);
  }
  // Runs after a failed read too, so the range matches whatever interpolator is held. The end
  // starts from 0 and is never negative.
  take_key_range();
}

void LinearController::take_key_range() {
  key_range_start = no_min_time;
  key_range_end = 0.0f;
  if (interpolator) {
    key_range_start = std::min(no_min_time, interpolator->min_time);
    key_range_end = std::max(0.0f, interpolator->max_time);
  }
  set_range_start(key_range_start);
  set_range_end(key_range_end);
}

}  // namespace orvan::g
