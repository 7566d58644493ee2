/*
 * Maps animation time to a local time for one target object and stores the controller's settings
 * in a stream. Derived classes call map_time from their update, and their write and read run the
 * ones here first, so this record always precedes their own fields. The marker at its head decides
 * which fields read expects. The target is a plain pointer; own_target_ keeps it alive only when
 * the read itself created it.
 */
#include "animation/controllers/controller.h"

#include <cmath>

#include "libs/core/copy_context.h"
#include "libs/io/boost_registry.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::g {
namespace {

// Looks the target up in the running copy operation. With no operation running, or no copy of the
// target known to it, the original pointer comes back.
io::Object* copied_target(io::Object* target) {
  if (!target) return nullptr;
  if (CopyContext* context = CopyContext::current()) {
    if (void* copy = context->find_copy(target)) return static_cast<io::Object*>(copy);
  }
  return target;
}

bool read_u16(io::IStream& in, std::uint16_t& value) {
  unsigned char bytes[2];
  if (!in.read_checked(bytes, 2)) return false;
  value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

}  // namespace

Controller::Controller(const Controller& other)
    : io::Object(other),
      target(copied_target(other.target)),
      enabled(other.enabled),
      remove_flag(other.remove_flag),
      mode(other.mode),
      range_start(other.range_start),
      range_end(other.range_end),
      offset(other.offset),
      speed(other.speed),
      local_time(other.local_time),
      own_target_(other.own_target_) {}

// Takes the target pointer as it is, without asking the copy context as the copy constructor does,
// so both controllers then drive the same object.
Controller& Controller::operator=(const Controller& other) {
  if (this == &other) return *this;
  target = other.target;
  enabled = other.enabled;
  remove_flag = other.remove_flag;
  mode = other.mode;
  range_start = other.range_start;
  range_end = other.range_end;
  offset = other.offset;
  speed = other.speed;
  local_time = other.local_time;
  own_target_ = other.own_target_;
  return *this;
}

float Controller::map_time(float time) {
  if (!enabled) return local_time;
  const float local = time * speed + offset;
  local_time = local;
  if (mode != clamp && range_end != std::numeric_limits<float>::infinity()) {
    const float d = range_end - range_start;
    if (d <= 0.0f) {
      local_time = range_start;
    } else {
      // Counts range lengths from the start. For 0..2 and local time 3.5, c is 1.75, n is 1 and f
      // is 0.75: looping gives 1.5, ping-pong gives 0.5.
      const float c = (local - range_start) / d;
      const float n = std::floor(c);
      const float f = c - n;
      // Odd cycles of ping-pong run backwards; fmod keeps the parity test
      // away from an integer conversion of a huge or non-finite cycle count.
      const bool backward = mode != loop && std::fabs(std::fmod(n, 2.0f)) == 1.0f;
      local_time = backward ? range_end - d * f : range_start + d * f;
    }
  } else {
    // The end is tested last, so it wins when the range is reversed: 5 in 100000..0 first becomes
    // 100000, then 0.
    if (local < range_start) local_time = range_start;
    if (range_end < local_time) local_time = range_end;
  }
  return local_time;
}

void Controller::write(io::OStream& out) const {
  const unsigned char marker[2] = {controller_marker & 0xFF, controller_marker >> 8};
  out.write_checked(marker, 2);
  out << enabled << remove_flag;
  out.write_object(target, factory_name_of(target));
  io::write_int32(out, mode);
  io::write_int32(out, range_start);
  io::write_int32(out, range_end);
  io::write_int32(out, offset);
  io::write_int32(out, speed);
}

void Controller::read(io::IStream& in) {
  std::uint16_t marker = 0;
  if (!read_u16(in, marker)) return;
  if (marker <= controller_marker_v0) {
    std::int32_t stored_enabled = 0;
    if (marker == controller_marker_v0) {
      if (!io::stream_ok(io::read_int32(in, stored_enabled))) return;
    } else {
      // No marker: these two bytes were the low half of the enabled flag.
      std::uint16_t high = 0;
      if (!read_u16(in, high)) return;
      // Both halves count: the bytes 00 00 02 00 give marker 0 and high 2, so 0x20000, which is
      // enabled.
      stored_enabled = static_cast<std::int32_t>(marker | std::uint32_t{high} << 16);
    }
    enabled = stored_enabled != 0;
  } else {
    if (!io::stream_ok(io::read_bool(in, enabled))) return;
    if (marker >= controller_marker) {
      if (!io::stream_ok(io::read_bool(in, remove_flag))) return;
    } else {
      remove_flag = false;
    }
  }
  io::Object* read_target = in.read_object();
  target = read_target;
  if (read_target && in.last_object_new()) {
    // Made by this read: nothing else owns it, unless its own body gave it
    // a count block.
    own_target_.assign(read_target, io::stream::boost_registry(in).block_of(read_target));
  }
  // The oldest records end after the target, so mode, range, offset and speed keep the values they
  // had.
  if (in.fail() || marker <= controller_marker_v0) return;
  io::read_int32(in, mode);
  io::read_int32(in, range_start);
  io::read_int32(in, range_end);
  io::read_int32(in, offset);
  io::read_int32(in, speed);
}

}  // namespace orvan::g
