#pragma once
// What an emitter throws: the fields of a 128-byte little-endian description
// file, with the image every particle draws. Speeds, gravities and
// accelerations are held per 0.01 s step (the file's values divided by 100).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Quib {
class Image;
}

namespace orvan::tandel {

class Skin;

constexpr std::size_t particle_description_size = 128;
// Bit of the file's first word: set, particles draw in the normal mode; clear, additively.
constexpr uint32_t particle_normal_draw_flag = 0x20000;

struct ParticleDescription {
  // The file's first word; in memory the image takes its place.
  uint32_t draw_flags = 0;
  std::shared_ptr<Quib::Image> image;
  int32_t emission = 0;        // particles per second
  float emitter_lifetime = 0;  // seconds; exactly -1 = without end
  float life_min = 0;
  float life_max = 0;
  float direction = 0;  // radians; 0 is up the screen, clockwise positive
  float spread = 0;     // full cone width, radians
  bool relative = false;
  float speed_min = 0;
  float speed_max = 0;
  float gravity_min = 0;
  float gravity_max = 0;
  float radial_min = 0;
  float radial_max = 0;
  float tangential_min = 0;
  float tangential_max = 0;
  float size_start = 0;
  float size_end = 0;
  float size_variation = 0;
  float spin_start = 0;
  float spin_end = 0;
  float spin_variation = 0;
  float color_start[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  float color_end[4] = {0, 0, 0, 0};
  float color_variation = 0;
  float alpha_variation = 0;

  bool draws_additively() const { return (draw_flags & particle_normal_draw_flag) == 0; }
};

// The description in the first 128 of `size` bytes; fewer give the zero
// description (nothing is born).
ParticleDescription parse_particle_description(const uint8_t* data, std::size_t size);
// Reads a description file through the pak-aware file calls; a file that
// cannot be opened or is shorter than 128 bytes gives the zero description.
ParticleDescription load_particle_description(const std::string& file);
// The description of a skin path: the file named by its "psi" value under the data folder.
ParticleDescription particle_description_at(Skin& skin, const std::string& path);

}  // namespace orvan::tandel
