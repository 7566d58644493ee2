#pragma once
// Builds animation files: meshes, materials and their controllers put
// together in memory, written as an ".a3d" object stream.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "animation/a3d/animation.h"
#include "animation/a3d/texture_controllers.h"

namespace orvan::a3d_tool {

using tandel::a3d::Animation;
using tandel::a3d::Material;
using tandel::a3d::Mesh;
using tandel::a3d::MeshVertex;

// (time, value) pairs of a float channel.
using FloatKeys = std::vector<std::pair<float, float>>;

// A rectangle of two triangles at depth z, corners (x, y) to (x + w, y + h)
// in the animation's space (y up), texture coordinates 0..1 with v = 0 at the
// top edge.
Mesh quad_mesh(float x, float y, float w, float h, float z, const std::string& texture,
               std::uint32_t color = 0);
// The same triangle `count` times (the triangle-chunk limit counts them).
Mesh repeated_triangle_mesh(float x, float y, float size, float z, int count,
                            const std::string& texture);
// A triangle morphing between two frames over `period` seconds, looping.
Mesh morph_triangle_mesh(const std::vector<MeshVertex>& frame0,
                         const std::vector<MeshVertex>& frame1, float period,
                         const std::string& texture);

// Controllers added to a material (each looping over its keys).
void add_alpha_keys(Material& material, const FloatKeys& keys);
void add_texture_sequence(Material& material, const std::vector<std::string>& textures,
                          float frame_duration);
void add_texture_offset(Material& material, const FloatKeys& offset_u);
void set_translation(Mesh& mesh, float x, float y, float z);

// The sample scene of the animation tests: a static textured quad with alpha,
// texture sequence and texture offset controllers, a morphing triangle,
// meshes of equal depth, and chunks at and over the triangle limit. Its
// textures: "sky.png", "red.png", "green.png", "blue.png", "checker.png".
// Without `limit_chunks` the two chunks of 5000 and 5001 triangles are left
// out (a file of a few kilobytes).
Animation sample_scene(bool limit_chunks = true);

// Writes the stream header and the animation; false when a byte could not be
// written.
[[nodiscard]] bool write_a3d_file(const Animation& animation, const std::string& path);
std::string a3d_bytes(const Animation& animation);

}  // namespace orvan::a3d_tool
