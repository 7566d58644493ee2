/*
 * Turns a playback time into a texture index, by a fixed frame rate in one class and by a table of
 * switch times in the other, and stores both kinds in a stream. Reading must take the fields in
 * the order in which writing puts them, since the records carry no field names.
 */
#include "animation/a3d/texture_animation.h"

#include <cmath>

#include "animation/a3d/mesh.h"
#include "libs/io/stream_primitives.h"

namespace orvan::tandel::a3d {
namespace {

constexpr std::int32_t texture_animation_record_version = 0;

}  // namespace

std::int32_t TextureSequence::frame_at(float time) const {
  if (frame_count <= 1) return 0;
  // With 4 frames of 0.5 from start 1, time 2.2 gives 2.4 and so frame 2; time 9 gives 16, which
  // is held at frame 3.
  const float frames = std::trunc((time - start) / frame_duration);
  // Compared as floats before the cast, since converting an infinite or oversized float to an
  // int32 is undefined.
  if (frames >= static_cast<float>(frame_count)) return frame_count - 1;
  if (!(frames >= 0.0f)) return 0;  // negative, or not a number
  return static_cast<std::int32_t>(frames);
}

void TextureSequence::write(io::OStream& out) const {
  io::write_int32(out, texture_animation_record_version);
  io::write_int32(out, frame_duration);
  io::write_int32(out, start);
  io::write_int32(out, frame_count);
}

void TextureSequence::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  io::read_int32(in, frame_duration);
  io::read_int32(in, start);
  io::read_int32(in, frame_count);
}

std::int32_t TextureSwitcher::frame_at(float time) const {
  if (switches.empty()) return 0;
  const std::int32_t index = switches.value_at(time);
  if (index >= count) return count - 1;
  if (index < 0) return 0;
  return index;
}

void TextureSwitcher::write(io::OStream& out) const {
  // One byte here, where TextureSequence stores its version as an int32.
  out << static_cast<unsigned char>(texture_animation_record_version);
  io::write_int32(out, end);
  write_strings(out, names);
  switches.write(out);
}

void TextureSwitcher::read(io::IStream& in) {
  unsigned char version = 0;
  in >> version;
  // A failed read ends the record and leaves the fields after it as they were.
  if (!io::stream_ok(io::read_int32(in, end))) return;
  if (!io::stream_ok(read_strings(in, names))) return;
  switches.read(in);
}

}  // namespace orvan::tandel::a3d
