/*
 * Drives a material's texture over time: one controller picks the texture index, the other builds
 * a matrix for the texture coordinates. An update maps the given time to a local time, computes
 * the value from it and hands it to the target if that is a Material. Reading restores the base
 * controller first and then replaces its time range by that of the animation or keys.
 */
#include "animation/a3d/texture_controllers.h"

#include <cmath>

#include "animation/a3d/material.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::tandel::a3d {

void TextureAnimationController::update(float time) {
  if (!enabled) return;
  const float local = map_time(time);
  auto* material = dynamic_cast<Material*>(target);
  if (!animation || !material) return;
  material->set_texture_index(animation->frame_at(local));
}

void TextureAnimationController::write(io::OStream& out) const {
  Controller::write(out);
  io::write_shared(out, animation);
}

void TextureAnimationController::read(io::IStream& in) {
  Controller::read(in);
  if (!in.fail()) io::read_shared(in, animation);
  if (animation) {
    set_range_start(animation->start_time());
    set_range_end(animation->end_time());
  }
}

void TextureTransformationController::update(float time) {
  if (!enabled) return;
  // Stored even when the target is no Material, so the member holds the latest result either way.
  matrix = texture_matrix(map_time(time));
  if (auto* material = dynamic_cast<Material*>(target)) material->set_texture_matrix(matrix);
}

math::Matrix4 TextureTransformationController::texture_matrix(float local_time) const {
  float value[5];
  // A channel without keys falls back to its default, so a controller without any keys and with
  // the initial defaults gives offsets 0, scales 1 and angle 0.
  for (std::size_t c = 0; c < 5; ++c)
    value[c] = channels[c].empty() ? defaults[c] : channels[c].value_at(local_time);
  math::Matrix4 m;
  // The centre (0.5, 0.5) goes to the origin before turning and scaling and back afterwards, so
  // that both act about it. With scale_u 2 alone this entry runs -0.5, -1, -0.5, and u 0.5 stays
  // at 0.5.
  m.set(2, 0, -value[offset_u] - 0.5f);
  m.set(2, 1, -value[offset_v] - 0.5f);
  if (value[angle] != 0.0f) {
    const float a = -value[angle];
    const float c = std::cos(a);
    const float s = std::sin(a);
    math::Matrix4 r;
    r.set(0, 0, c);
    r.set(0, 1, s);
    r.set(1, 0, -s);
    r.set(1, 1, c);
    m.multiply(r);
  }
  if (value[scale_u] != 1.0f || value[scale_v] != 1.0f)
    m.scale_columns(value[scale_u], value[scale_v], 1.0f, 1.0f);
  m.set(2, 0, m.at(2, 0) + 0.5f);
  m.set(2, 1, m.at(2, 1) + 0.5f);
  return m;
}

void TextureTransformationController::write(io::OStream& out) const {
  Controller::write(out);
  for (const auto& channel : channels) channel.write(out);
  for (float value : defaults) io::write_int32(out, value);
}

void TextureTransformationController::read(io::IStream& in) {
  Controller::read(in);
  for (auto& channel : channels) {
    if (in.fail()) break;
    channel.read(in);
  }
  for (float& value : defaults) {
    if (in.fail()) break;
    io::read_int32(in, value);
  }
  take_key_range();
}

void TextureTransformationController::take_key_range() {
  // These starting values bound the result: lo never exceeds 100000 and hi never drops below 0. A
  // channel without keys still takes part with its min_time and max_time.
  float lo = 100000.0f;
  float hi = 0.0f;
  for (const auto& channel : channels) {
    lo = std::min(lo, channel.min_time);
    hi = std::max(hi, channel.max_time);
  }
  key_range_start = lo;
  key_range_end = hi;
  set_range_start(lo);
  set_range_end(hi);
}

}  // namespace orvan::tandel::a3d
