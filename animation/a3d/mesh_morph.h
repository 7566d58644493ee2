#pragma once
#include <cstdint>
#include <vector>

#include "animation/a3d/mesh.h"
#include "animation/controllers/controlled_obj.h"
#include "animation/interpolators/linear_interpolator.h"

namespace orvan::tandel::a3d {

// Vertex frames blended over time; every frame is indexed by one triangle
// list. Its controllers set the morph time.
class MeshMorph : public g::ControlledObj {
 public:
  static constexpr const char* factory_name = "class orvan::tandel::a3d::MeshMorph";
  static constexpr std::int32_t record_version = 1;

  MeshMorph() = default;
  MeshMorph(const MeshMorph&) = default;
  MeshMorph& operator=(const MeshMorph&) = default;
  MeshMorph(MeshMorph&&) noexcept = default;
  MeshMorph& operator=(MeshMorph&&) noexcept = default;

  std::vector<std::vector<MeshVertex>> frames;
  g::LinearIntInterpolator frame_keys;
  std::vector<std::int32_t> indices;
  float morph_time = 0.0f;

  void set_morph_time(float time) { morph_time = time; }
};

// The blend of a morph's frames at one morph time, found once and applied to
// every vertex emitted.
class MorphBlend {
 public:
  MorphBlend(const MeshMorph& morph, float time);

  // The vertex at `index` of the blended frames; false (and nothing set)
  // when a key names no frame or the index lies outside a frame.
  bool vertex(std::int32_t index, MeshVertex& out) const;

 private:
  const std::vector<MeshVertex>* first_ = nullptr;
  const std::vector<MeshVertex>* second_ = nullptr;  // null: the first frame alone
  float b_ = 0.0f;
};

// c0 + (c1 - c0) x b on the packed colours taken as one number, the
// difference signed, cut toward zero.
std::uint32_t blend_color(std::uint32_t c0, std::uint32_t c1, float b);

io::OStream& operator<<(io::OStream& out, const MeshMorph& morph);
io::IStream& operator>>(io::IStream& in, MeshMorph& morph);

}  // namespace orvan::tandel::a3d
