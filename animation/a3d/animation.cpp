/*
 * Plays mesh animations on a 2-D screen and reads and writes their files. Drawing, bounds and
 * pixel colours share one path: create_chunks first moves the controllers to the asked time, then
 * turns each mesh into one chunk of screen triangles keyed by depth. That time stays set on the
 * meshes afterwards, so these queries change the animation although they only return values.
 * Chunks point at the materials of the meshes, so a chunk map must not outlive them or a change to
 * the mesh list. Reading keeps whatever was complete before a failure.
 */
#include "animation/a3d/animation.h"

#include <algorithm>
#include <cmath>

#include "animation/a3d/animation_factories.h"
#include "animation/a3d/vector_io.h"
#include "framework/graphics/color.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/pak_interface.h"
#include "libs/io/file_system.h"
#include "libs/io/pak_ifstream.h"
#include "libs/io/stream_primitives.h"
#include "libs/log/profile_scope.h"

namespace orvan::tandel::a3d {
namespace {

// Written in front of each mesh. The reader takes the number in but does not branch on it.
constexpr std::int32_t mesh_version = 0;
// The least a stored mesh takes: its version and four counts or versions.
constexpr std::size_t min_mesh_size = 20;

// The colour needs no test, being an integer; a NaN or infinity can only come in through the
// position or the texture coordinates.
bool finite(const Quib::TexVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

// Turns mesh vertices into screen vertices with the mesh's placement and
// texture matrix, a triangle at a time.
class ChunkBuilder {
 public:
  ChunkBuilder(const Mesh& mesh, float x, float y) : mesh_(mesh), x_(x), y_(y) {
    chunk_.material = &mesh.material;
  }

  // A triangle some of whose vertices could not be had, or would not be
  // finite on the screen, is left out.
  template <class VertexAt>
  void add_triangles(const std::vector<std::int32_t>& indices, VertexAt vertex_at) {
    // Rounds down to whole triangles: 7 indices reserve room for 6 vertices.
    chunk_.triangles.reserve(indices.size() - indices.size() % 3);
    // The test is t + 2 < size, not t < size - 2, because the unsigned subtraction would wrap for
    // fewer than two indices. One or two indices left over at the end are ignored.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      Quib::TexVertex corners[3];
      // Kept apart from the chunk until all three corners are good, so a triangle that is left out
      // cannot change the chunk's place in the drawing order.
      float depth = 0.0f;
      bool good = true;
      for (std::size_t k = 0; k < 3 && good; ++k) {
        MeshVertex v;
        good = vertex_at(indices[t + k], v) && emit(v, corners[k], depth);
      }
      if (!good) continue;
      chunk_.triangles.insert(chunk_.triangles.end(), corners, corners + 3);
      chunk_.depth = depth;
    }
  }

  // Call it once, after the last triangle, since it moves the chunk away. A mesh that gave no
  // triangle adds no entry. The key is finite here, because emit refuses other depths; a NaN key
  // would break the ordering of the map.
  void finish(ChunkMap& chunks) {
    if (!chunk_.triangles.empty()) chunks.emplace(chunk_.depth, std::move(chunk_));
  }

 private:
  // Flips y from up to down: with y_ at 100, a transformed y of 10 lands at 90. Negating z makes
  // larger z sort first, so a mesh at z 5 (depth -5) is drawn before, and so beneath, one at z 0.
  bool emit(const MeshVertex& v, Quib::TexVertex& out, float& depth) const {
    const auto p = mesh_.transform.matrix.transform(v.x, v.y, v.z, 1.0f);
    // The texture coordinates go in as (u, v, 1, 1), so the matrix parts that belong to the third
    // and fourth components are both added in full.
    const auto t = mesh_.material.texture_matrix.transform(v.u, v.v, 1.0f, 1.0f);
    out.x = x_ + p[0];
    out.y = y_ - p[1];
    out.u = t[0];
    out.v = t[1];
    out.color = v.color;
    depth = -p[2];
    return finite(out) && std::isfinite(depth);
  }

  const Mesh& mesh_;
  float x_;
  float y_;
  TriangleChunk chunk_;
};

}  // namespace

void Animation::set_time(float time) {
  ProfileScope scope("Animation::set_time");
  for (Mesh& mesh : meshes) {
    mesh.transform.update(time);
    mesh.material.update(time);
    mesh.morph.update(time);
  }
}

// The time must be set before any vertex is built: the builder reads the transformation and
// texture matrices, and the blend reads the morph time, all as the controllers left them.
void Animation::create_chunks(ChunkMap& chunks, float x, float y, float time) {
  set_time(time);
  for (const Mesh& mesh : meshes) {
    ChunkBuilder builder(mesh, x, y);
    // Fixed geometry takes precedence: morphing geometry is used only when the mesh has no fixed
    // indices.
    if (!mesh.mesh.indices.empty()) {
      ProfileScope scope("Animation::render.create_static_mesh_chunks");
      const auto& vertices = mesh.mesh.vertices;
      builder.add_triangles(mesh.mesh.indices, [&](std::int32_t index, MeshVertex& v) {
        // Indices come from the file and may point anywhere. In a quad of 4 vertices, index 4
        // costs only the triangle that uses it.
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) return false;
        v = vertices[static_cast<std::size_t>(index)];
        return true;
      });
    } else if (!mesh.morph.indices.empty()) {
      ProfileScope scope("Animation::render.create_morph_mesh_chunks");
      const MorphBlend blend(mesh.morph, mesh.morph.morph_time);
      builder.add_triangles(mesh.morph.indices, [&](std::int32_t index, MeshVertex& v) {
        return blend.vertex(index, v);
      });
    }
    builder.finish(chunks);
  }
}

void Animation::render(Quib::Graphics& g, float x, float y, float time) {
  ProfileScope scope("Animation::render");
  const int draw_mode = g.GetDrawMode();
  const bool tint = g.GetTintImages();
  // The material's alpha reaches the screen through the current colour, which counts only while
  // images are tinted. The caller's tint flag and draw mode are put back after the loop.
  g.SetTintImages(true);
  ChunkMap chunks;
  create_chunks(chunks, x, y, time);
  // The map runs from the lowest depth up, so later chunks paint over earlier ones. No depth is
  // compared per pixel.
  for (const auto& [depth, chunk] : chunks) {
    const int count = static_cast<int>(chunk.triangles.size() / 3);
    // A chunk of exactly 5000 triangles is still drawn.
    if (count > max_chunk_triangles) continue;
    // White leaves the texture's own colours alone, so only the alpha has an effect.
    g.SetColor(Quib::Color(255, 255, 255, chunk.material->color_alpha()));
    g.SetDrawMode(chunk.material->draw_mode);
    ProfileScope draw_scope("Animation::render.DrawTrianglesTex");
    if (chunk.material->current_texture) {
      g.DrawTexturedTriangles(chunk.material->current_texture.get(), chunk.triangles.data(), count);
    }
  }
  g.SetTintImages(tint);
  g.SetDrawMode(draw_mode);
}

void Animation::load_textures(ImageSource& source, const std::string& directory) {
  for (Mesh& mesh : meshes) mesh.material.load_textures(source, directory);
}

// Built at the origin, so the box is relative to the point later given to render. With no
// triangles the starting values stay, left greater than right, and no point lies inside.
Bounds Animation::bounds(float time) {
  ChunkMap chunks;
  create_chunks(chunks, 0.0f, 0.0f, time);
  Bounds box;
  for (const auto& [depth, chunk] : chunks) {
    for (const Quib::TexVertex& v : chunk.triangles) {
      box.left = std::min(box.left, v.x);
      box.top = std::min(box.top, v.y);
      box.right = std::max(box.right, v.x);
      box.bottom = std::max(box.bottom, v.y);
    }
  }
  return box;
}

// Draws the whole animation into a cleared 2 by 2 image, shifted so that the asked pixel falls on
// its first one: for (20, 30) it renders at (-20, -30). A pixel inside the bounds that no triangle
// covers keeps the clear value 0.
std::uint32_t Animation::color_at(int x, int y, float time) {
  const Bounds box = bounds(time);
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  // Right and bottom are exclusive: a box from 0 to 50 holds pixel 49 but not 50. The inverted box
  // of an empty animation fails here too.
  if (fx < box.left || fy < box.top || fx >= box.right || fy >= box.bottom) return 0;
  Quib::MemoryImage image(nullptr);
  const std::uint32_t clear[4] = {0, 0, 0, 0};
  image.SetBits(clear, 2, 2, true);
  Quib::Graphics g(&image);
  render(g, -fx, -fy, time);
  return image.GetBits()[0];
}

// Joins the ranges of the mesh transformations and of the material and morph controllers. Ranges 1
// to 3 and 2 to 6 give 5, gaps between ranges included. A range without length is passed over, so
// it cannot pull the start or end towards its own time.
float Animation::duration() const {
  bool any = false;
  float start = 0.0f;
  float end = 0.0f;
  auto count = [&](const g::Controller& c) {
    if (c.range_start == c.range_end) return;
    start = any ? std::min(start, c.range_start) : c.range_start;
    end = any ? std::max(end, c.range_end) : c.range_end;
    any = true;
  };
  for (const Mesh& mesh : meshes) {
    count(mesh.transform);
    for (const auto& entry : mesh.material.controllers) {
      if (entry) count(*entry);
    }
    for (const auto& entry : mesh.morph.controllers) {
      if (entry) count(*entry);
    }
  }
  return any ? end - start : 0.0f;
}

// Looks the name up without inserting it, so asking for an unknown track leaves the map alone. The
// pivot is copied before it is multiplied, so repeated calls do not build up.
math::Vector2<float> Animation::track_position(const std::string& name, float time) {
  auto found = tracks.find(name);
  if (found == tracks.end()) return math::Vector2<float>(0.0f, 0.0f);
  g::TransformationController& track = found->second;
  math::Matrix4 m = track.pivot();
  m.multiply(track.evaluate(track.map_time(time)));
  return math::Vector2<float>(m.at(3, 0), -m.at(3, 1));
}

// The order of the parts is the file layout, and the reader below must follow it exactly.
io::OStream& operator<<(io::OStream& out, const Mesh& mesh) {
  io::write_int32(out, mesh_version);
  out << mesh.mesh << mesh.morph << mesh.material;
  mesh.transform.write(out);
  return out;
}

// Starts from a fresh mesh so that nothing of its earlier content survives; after a failure the
// parts not reached keep their defaults.
io::IStream& operator>>(io::IStream& in, Mesh& mesh) {
  mesh = Mesh();
  std::int32_t version = 0;
  if (!io::stream_ok(io::read_int32(in, version))) return in;
  if (!io::stream_ok(in >> mesh.mesh)) return in;
  if (!io::stream_ok(in >> mesh.morph)) return in;
  if (!io::stream_ok(in >> mesh.material)) return in;
  mesh.transform.read(in);
  return in;
}

io::OStream& write_animation(io::OStream& out, const Animation& animation) {
  // Must live until the last object is written, as must its counterpart in read_animation.
  AnimationFactories factories;
  io::write_int32(out, Animation::record_version);
  write_vector(out, animation.meshes, [](io::OStream& o, const Mesh& mesh) { o << mesh; });
  io::write_int32(out, static_cast<std::int32_t>(animation.tracks.size()));
  for (const auto& [name, track] : animation.tracks) {
    out << name;
    track.write(out);
    if (out.fail()) break;
  }
  return out;
}

io::IStream& read_animation(io::IStream& in, Animation& animation) {
  AnimationFactories factories;
  std::int32_t version = 0;
  if (!io::stream_ok(io::read_int32(in, version))) return in;
  read_vector(in, animation.meshes, min_mesh_size, [](io::IStream& i, Mesh& mesh) { i >> mesh; });
  // Version 0 ends after the meshes, so no track count may be read there.
  if (version < 1 || in.fail()) return in;
  animation.tracks.clear();
  std::int32_t count = 0;
  if (!io::stream_ok(io::read_int32(in, count))) return in;
  // The count is not trusted: a negative one skips the loop, and one that is too large ends at the
  // first failed read.
  for (std::int32_t i = 0; i < count; ++i) {
    std::string name;
    g::TransformationController track;
    if (!io::stream_ok(io::read_string(in, name))) break;
    track.read(in);
    if (in.fail()) break;
    // Reached only after a complete read, so a track cut short is not kept. A repeated name
    // replaces the earlier track.
    animation.tracks.insert_or_assign(std::move(name), std::move(track));
  }
  return in;
}

bool file_exists(const std::string& path) { return Quib::PakFileExists(path.c_str()); }

std::shared_ptr<Animation> load_animation(const std::string& path, ImageSource& source) {
  if (!file_exists(path)) return nullptr;
  PakIFStream in(path.c_str());
  if (!in.is_open()) return nullptr;
  // A damaged file ends the read where it goes wrong; what was read is kept.
  in.exceptions(0);
  const SplitPath parts = split_path(path.c_str());
  auto animation = std::make_shared<Animation>();
  read_animation(in, *animation);
  std::string directory(parts.folder.view());
  // A bare file name has no folder; adding the slash there would turn "sky" into "/sky".
  if (!directory.empty()) directory += "/";
  animation->load_textures(source, directory);
  in.close();
  return animation;
}

}  // namespace orvan::tandel::a3d
