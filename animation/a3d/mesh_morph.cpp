/*
 * Blends the vertex frames of a morph at one time and streams the morph's record. The constructor
 * finds the two keys around the time once and keeps pointers to their frames; vertex then mixes
 * one index at a time with the stored weight. Those pointers lead into the morph, so it must
 * outlive the blend and its frames must stay unchanged meanwhile.
 */
#include "animation/a3d/mesh_morph.h"

#include "animation/a3d/vector_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::tandel::a3d {
namespace {

const std::vector<MeshVertex>* frame_of(const MeshMorph& morph, std::int32_t number) {
  if (number < 0 || static_cast<std::size_t>(number) >= morph.frames.size()) return nullptr;
  return &morph.frames[static_cast<std::size_t>(number)];
}

}  // namespace

MorphBlend::MorphBlend(const MeshMorph& morph, float time) {
  const auto [a, b] = morph.frame_keys.keys_around(time);
  if (!a) return;
  first_ = frame_of(morph, a->value);
  if (b) {
    second_ = frame_of(morph, b->value);
    // A key after the time that names no frame disables the blend entirely; keeping first_ would
    // show the earlier frame unblended.
    if (!second_) first_ = nullptr;
    b_ = (time - a->time) / (b->time - a->time);
  }
}

std::uint32_t blend_color(std::uint32_t c0, std::uint32_t c1, float b) {
  // A double holds every 32-bit value exactly, a float does not. As one number, channels run into
  // each other: halfway from 0x100 to 0 is 0x80, green turned into blue.
  const double from = c0;
  const double value = from + (static_cast<double>(c1) - from) * static_cast<double>(b);
  // Between c0 and c1 for 0 <= b < 1; anything else is kept in range.
  if (!(value >= 0.0)) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

bool MorphBlend::vertex(std::int32_t index, MeshVertex& out) const {
  if (!first_ || index < 0) return false;
  const auto i = static_cast<std::size_t>(index);
  if (i >= first_->size()) return false;
  const MeshVertex& v0 = (*first_)[i];
  if (!second_) {
    out = v0;
    return true;
  }
  // Frames may differ in length. This check comes before the first write to out, so a false result
  // leaves it untouched.
  if (i >= second_->size()) return false;
  const MeshVertex& v1 = (*second_)[i];
  const float a = 1.0f - b_;
  out.x = v0.x * a + v1.x * b_;
  out.y = v0.y * a + v1.y * b_;
  out.z = v0.z * a + v1.z * b_;
  out.u = v0.u * a + v1.u * b_;
  out.v = v0.v * a + v1.v * b_;
  out.color = blend_color(v0.color, v1.color, b_);
  return true;
}

io::OStream& operator<<(io::OStream& out, const MeshMorph& morph) {
  io::write_int32(out, MeshMorph::record_version);
  write_vector(out, morph.frames, [](io::OStream& o, const std::vector<MeshVertex>& frame) {
    write_vertices(o, frame);
  });
  morph.frame_keys.write(out);
  write_indices(out, morph.indices);
  morph.write(out);
  return out;
}

io::IStream& operator>>(io::IStream& in, MeshMorph& morph) {
  std::int32_t version = 0;
  // Version 0 leaves the morph as it was, controllers included.
  if (!io::stream_ok(io::read_int32(in, version)) || version < 1) return in;
  read_vector(in, morph.frames, 4,
              [](io::IStream& i, std::vector<MeshVertex>& frame) { read_vertices(i, frame); });
  if (in.fail()) return in;
  morph.frame_keys.read(in);
  if (in.fail()) return in;
  if (!io::stream_ok(read_indices(in, morph.indices))) return in;
  morph.read(in);
  return in;
}

}  // namespace orvan::tandel::a3d
