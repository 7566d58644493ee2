/*
 * Holds a material's textures, turns its opacity into a colour alpha and streams its record.
 * Loading resolves names into images and picks the current one; a later index change picks another
 * from that list without loading again. Drawing code reads the results, and the controllers are
 * stored after the plain fields.
 */
#include "animation/a3d/material.h"

#include <algorithm>

#include "animation/a3d/mesh.h"
#include "libs/io/stream_primitives.h"

namespace orvan::tandel::a3d {

void Material::set_texture_index(std::int32_t index) {
  texture_index = index;
  // Without a list the loaded single texture stays current. The early return also keeps the clamp
  // below from getting an upper bound of -1.
  if (textures.empty()) return;
  const auto last = static_cast<std::int32_t>(textures.size()) - 1;
  current_texture = textures[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

void Material::load_textures(ImageSource& source, const std::string& directory) {
  if (texture_names.empty()) {
    current_texture = find_texture(source, texture, directory);
    return;
  }
  textures.assign(texture_names.size(), nullptr);
  for (std::size_t i = 0; i < texture_names.size(); ++i)
    textures[i] = find_texture(source, texture_names[i], directory);
  current_texture = textures.front();
}

int Material::color_alpha() const {
  const float scaled = alpha * 255.0f;
  // Written as a negated comparison so that NaN lands here too, before the conversion to int,
  // which is undefined for NaN and for values out of range.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<int>(scaled);
}

io::OStream& operator<<(io::OStream& out, const Material& material) {
  io::write_int32(out, Material::record_version);
  out << material.texture;
  io::write_int32(out, material.alpha);
  io::write_int32(out, material.draw_mode);
  write_strings(out, material.texture_names);
  material.write(out);
  return out;
}

io::IStream& operator>>(io::IStream& in, Material& material) {
  std::int32_t version = 0;
  if (!io::stream_ok(io::read_int32(in, version))) return in;
  if (!io::stream_ok(io::read_string(in, material.texture))) return in;
  if (!io::stream_ok(io::read_int32(in, material.alpha))) return in;
  if (version >= 1) {
    if (!io::stream_ok(io::read_int32(in, material.draw_mode))) return in;
  } else {
    // The object may have been used before, so a version 0 record must reset the mode it does not
    // carry.
    material.draw_mode = 0;
  }
  if (version >= 2 && !io::stream_ok(read_strings(in, material.texture_names))) return in;
  material.read(in);
  return in;
}

}  // namespace orvan::tandel::a3d
