#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/a3d/material.h"
#include "animation/a3d/mesh.h"
#include "animation/a3d/mesh_morph.h"
#include "animation/a3d/texture_lookup.h"
#include "animation/controllers/transformation_controller.h"
#include "framework/graphics/tex_vertex.h"
#include "libs/core/vector2.h"

namespace Quib {
class Graphics;
}

namespace orvan::tandel::a3d {

// One mesh of an animation: fixed and morphing geometry, their look and
// their placement.
struct Mesh {
  g::TransformationController transform;
  Material material;
  StaticMesh mesh;
  MeshMorph morph;
};

// The screen-space triangles of one mesh in one frame.
struct TriangleChunk {
  float depth = 0.0f;  // minus the z of the last vertex emitted
  std::vector<Quib::TexVertex> triangles;
  const Material* material = nullptr;
};

// Ascending depth; equal depths keep mesh order.
using ChunkMap = std::multimap<float, TriangleChunk>;

// The drawn rectangle of an animation.
struct Bounds {
  float left = 9999999.0f;
  float top = 9999999.0f;
  float right = -999999.0f;
  float bottom = -999999.0f;
};

// A 3-D animation: meshes drawn as depth-ordered textured triangles, and
// named transformation tracks without geometry. There is no camera: x runs
// right and y up in pixels, and z only orders the meshes.
class Animation {
 public:
  // Chunks of more triangles are not drawn.
  static constexpr int max_chunk_triangles = 5000;
  static constexpr std::int32_t record_version = 1;

  std::vector<Mesh> meshes;
  std::map<std::string, g::TransformationController> tracks;

  // Runs every mesh's transformation, material and morph controllers.
  void set_time(float time);
  void render(Quib::Graphics& g, float x, float y, float time);
  void create_chunks(ChunkMap& chunks, float x, float y, float time);
  void load_textures(ImageSource& source, const std::string& directory);

  Bounds bounds(float time);
  // The colour drawn at the pixel, 0 outside the bounds.
  std::uint32_t color_at(int x, int y, float time);
  // From the earliest range start to the latest range end of every
  // controller whose range has a length; 0 when none has.
  float duration() const;
  // The transformed origin of the track (y downwards), (0, 0) for no track.
  math::Vector2<float> track_position(const std::string& name, float time);
};

io::OStream& operator<<(io::OStream& out, const Mesh& mesh);
io::IStream& operator>>(io::IStream& in, Mesh& mesh);
io::OStream& write_animation(io::OStream& out, const Animation& animation);
// Reads with the animation file's factories registered for the read.
io::IStream& read_animation(io::IStream& in, Animation& animation);

// True when the pak file interface (an open archive, else the disk) knows
// the file.
bool file_exists(const std::string& path);
// Loads an animation file and its textures, which are looked up beside it.
// Empty when the file is missing or cannot be opened; an animation (perhaps
// without meshes) otherwise, even when the file ends early.
std::shared_ptr<Animation> load_animation(const std::string& path,
                                          ImageSource& source = image_source());

}  // namespace orvan::tandel::a3d
