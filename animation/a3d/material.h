#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "animation/a3d/texture_lookup.h"
#include "animation/controllers/controlled_obj.h"
#include "animation/math/matrix4.h"

namespace orvan::tandel::a3d {

// The look of a mesh: a texture or a texture list, opacity, draw mode and a
// texture matrix, animated by its controllers.
class Material : public g::ControlledObj {
 public:
  static constexpr const char* factory_name = "class orvan::tandel::a3d::Material";
  static constexpr std::int32_t record_version = 2;

  Material() = default;
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;
  Material(Material&&) noexcept = default;
  Material& operator=(Material&&) noexcept = default;

  std::int32_t texture_index = 0;
  float alpha = 1.0f;
  std::int32_t draw_mode = 0;
  std::string texture;
  std::vector<std::string> texture_names;
  std::vector<ImagePtr> textures;
  ImagePtr current_texture;
  math::Matrix4 texture_matrix;

  void set_alpha(float value) { alpha = value; }
  // Stores the index; with a texture list the current texture becomes the
  // entry at the index, an index outside the list taking the nearest entry.
  void set_texture_index(std::int32_t index);
  void set_texture_matrix(const math::Matrix4& matrix) { texture_matrix = matrix; }
  void add_texture_name(const std::string& name) { texture_names.push_back(name); }
  void load_textures(ImageSource& source, const std::string& directory);

  // The colour alpha of the triangles: alpha x 255 cut toward zero, kept
  // within 0..255 (a value that is not a number draws nothing).
  int color_alpha() const;
};

io::OStream& operator<<(io::OStream& out, const Material& material);
io::IStream& operator>>(io::IStream& in, Material& material);

}  // namespace orvan::tandel::a3d
