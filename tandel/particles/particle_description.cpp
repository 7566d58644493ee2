/*
 * Turns a 128-byte record into a ParticleDescription, going from skin path to file name, to bytes,
 * to fields. The size is checked at both the read and the parse, so a record is decoded whole or
 * replaced by the default one. The image stays null here.
 */
#include "tandel/particles/particle_description.h"

#include <bit>
#include <vector>

#include "framework/util/pak_interface.h"
#include "platform/warning.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

namespace {

// Built from single bytes, so neither the host's byte order nor the alignment of the address
// matters: bytes 01 02 00 00 give 0x201.
uint32_t word_at(const uint8_t* data, std::size_t offset) {
  const uint8_t* p = data + offset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

float float_at(const uint8_t* data, std::size_t offset) {
  return std::bit_cast<float>(word_at(data, offset));
}

}  // namespace

ParticleDescription parse_particle_description(const uint8_t* data, std::size_t size) {
  ParticleDescription d;
  if (data == nullptr || size < particle_description_size) return d;
  d.draw_flags = word_at(data, 0);
  d.emission = static_cast<int32_t>(word_at(data, 4));
  d.emitter_lifetime = float_at(data, 8);
  d.life_min = float_at(data, 12);
  d.life_max = float_at(data, 16);
  d.direction = float_at(data, 20);
  d.spread = float_at(data, 24);
  // The flag is a single byte; 29 to 31 are skipped and the floats resume at 32.
  d.relative = data[28] != 0;
  // The order of these pointers is the file's layout: this list takes bytes 32 to 63 and the next
  // one 64 to 127, so moving an entry shifts what it reads.
  float* per_step[] = {&d.speed_min,  &d.speed_max,  &d.gravity_min,    &d.gravity_max,
                       &d.radial_min, &d.radial_max, &d.tangential_min, &d.tangential_max};
  std::size_t offset = 32;
  for (float* field : per_step) {
    *field = float_at(data, offset) / 100.0f;
    offset += 4;
  }
  float* rest[] = {&d.size_start,     &d.size_end,       &d.size_variation,  &d.spin_start,
                   &d.spin_end,       &d.spin_variation, &d.color_start[0],  &d.color_start[1],
                   &d.color_start[2], &d.color_start[3], &d.color_end[0],    &d.color_end[1],
                   &d.color_end[2],   &d.color_end[3],   &d.color_variation, &d.alpha_variation};
  for (float* field : rest) {
    *field = float_at(data, offset);
    offset += 4;
  }
  return d;
}

ParticleDescription load_particle_description(const std::string& file) {
  Quib::PakFileHandle* f = Quib::PakFileOpen(file.c_str(), "rb");
  // A missing file is passed over silently; only a short one warns.
  if (f == nullptr) return {};
  std::vector<uint8_t> bytes(particle_description_size);
  const std::size_t got = Quib::PakFileRead(bytes.data(), 1, bytes.size(), f);
  Quib::PakFileClose(f);
  // A short file would leave fields unset: it describes nothing.
  if (got != particle_description_size) {
    platform::Warn("particle description \"" + file + "\" has only " + std::to_string(got) +
                   " of 128 bytes: nothing is emitted");
    return {};
  }
  return parse_particle_description(bytes.data(), got);
}

ParticleDescription particle_description_at(Skin& skin, const std::string& path) {
  return load_particle_description(skin.particle_description_file(path));
}

}  // namespace orvan::tandel
