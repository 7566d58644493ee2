#pragma once
#include <cstdint>
#include <limits>

#include "libs/core/ref_handle.h"
#include "libs/io/object.h"

namespace orvan::g {

// Record markers of a controller: 0xFF00 holds only the enabled flag and the
// target, 0xFF01 adds the time mapping, 0xFF02 the removal flag. A first
// value below 0xFF00 is no marker: the record is a 0xFF00 one.
inline constexpr std::uint16_t controller_marker_v0 = 0xFF00;
inline constexpr std::uint16_t controller_marker_v1 = 0xFF01;
inline constexpr std::uint16_t controller_marker = 0xFF02;

// Animates one target object: maps the animation's time to a local time in
// its range (clamped, looped or ping-ponged) and writes a value into the
// target.
class Controller : public io::Object {
 public:
  enum Mode : std::int32_t { clamp = 0, loop = 1, ping_pong = 2 };

  Controller() = default;
  // The target becomes the copy made of it in the current copy operation,
  // or else stays the same object: the copy does not own it, so a copy made
  // here would belong to no one.
  Controller(const Controller& other);
  Controller& operator=(const Controller& other);

  io::Object* target = nullptr;
  bool enabled = true;
  bool remove_flag = false;
  std::int32_t mode = loop;
  float range_start = 0.0f;
  // +infinity: the range has no end and the time is only clamped at its start.
  float range_end = std::numeric_limits<float>::infinity();
  float offset = 0.0f;
  float speed = 1.0f;
  float local_time = 0.0f;

  // The local time for the animation time; stored in local_time. A
  // disabled controller answers its last local time.
  float map_time(float time);
  void set_range_start(float start) { range_start = start; }
  void set_range_end(float end) { range_end = end; }

  virtual void update(float time) = 0;
  virtual bool query() { return false; }

  void write(io::OStream& out) const override;
  // Stops at the first failed read, keeping the fields read so far.
  void read(io::IStream& in) override;

 private:
  // A target that only this controller's record held (a controller stored on
  // its own, not inside its owner); it lives as long as the controller and
  // its copies.
  RefHandle<io::Object> own_target_;
};

}  // namespace orvan::g
