/*
 * Assembles animation scenes in memory from quads, triangles and keyed controllers, and writes
 * them as an object stream to a string or a file. Builders return a mesh or extend a material; for
 * a controller they set the keys first, then the time range, and then add it in loop mode.
 * sample_scene() joins the pieces into one test scene, in which the order of the meshes counts.
 */
#include "tools/a3d/a3d_writer.h"

#include <memory>
#include <sstream>

#include "animation/a3d/animation_factories.h"
#include "libs/io/ofstream.h"

namespace orvan::a3d_tool {
namespace {

MeshVertex vertex(float x, float y, float z, float u, float v, std::uint32_t color = 0) {
  return MeshVertex{x, y, z, u, v, color};
}

// Keys come as (time, value) but are inserted as {value, time}. They have to be sorted by time,
// because the first and last ones give the range; with no keys the range stays at its default.
g::LinearFloatInterpolator float_keys(const FloatKeys& keys) {
  g::LinearFloatInterpolator interpolator;
  for (const auto& [time, value] : keys) interpolator.insert({value, time});
  if (!keys.empty()) {
    interpolator.min_time = keys.front().first;
    interpolator.max_time = keys.back().first;
  }
  return interpolator;
}

template <class C>
g::ControllerHandle looping(C* controller) {
  // Takes a controller straight from new; the builders never delete it themselves once the handle
  // has it.
  controller->mode = g::Controller::loop;
  return g::ControllerHandle(controller);
}

}  // namespace

Mesh quad_mesh(float x, float y, float w, float h, float z, const std::string& texture,
               std::uint32_t color) {
  Mesh mesh;
  // The corners are top left, top right, bottom left, bottom right. Both triangles share the edge
  // from 1 to 2 and wind the same way; the sky quad runs from (0, 0) to (800, -600).
  mesh.mesh.vertices = {vertex(x, y + h, z, 0, 0, color), vertex(x + w, y + h, z, 1, 0, color),
                        vertex(x, y, z, 0, 1, color), vertex(x + w, y, z, 1, 1, color)};
  mesh.mesh.indices = {0, 1, 2, 1, 3, 2};
  mesh.material.texture = texture;
  return mesh;
}

Mesh repeated_triangle_mesh(float x, float y, float size, float z, int count,
                            const std::string& texture) {
  Mesh mesh;
  mesh.mesh.vertices = {vertex(x, y + size, z, 0, 0), vertex(x + size, y + size, z, 1, 0),
                        vertex(x, y, z, 0, 1)};
  // Only the index list grows: 5000 triangles make 15000 indices over the same three vertices.
  for (int i = 0; i < count; ++i) mesh.mesh.indices.insert(mesh.mesh.indices.end(), {0, 1, 2});
  mesh.material.texture = texture;
  return mesh;
}

Mesh morph_triangle_mesh(const std::vector<MeshVertex>& frame0,
                         const std::vector<MeshVertex>& frame1, float period,
                         const std::string& texture) {
  Mesh mesh;
  // The geometry goes into the morph part and the plain mesh stays empty. Both frames share the
  // indices 0 to 2, so each needs three vertices in matching order.
  mesh.morph.frames = {frame0, frame1};
  mesh.morph.frame_keys.insert({0, 0.0f});
  mesh.morph.frame_keys.insert({1, period});
  mesh.morph.frame_keys.min_time = 0.0f;
  mesh.morph.frame_keys.max_time = period;
  mesh.morph.indices = {0, 1, 2};
  auto* time = new tandel::a3d::MorphTimeController;
  // The keys map time to itself: with a period of 1, half a second gives 0.5, midway between the
  // two frame keys.
  time->interpolator.reset(
      new g::LinearFloatInterpolator(float_keys({{0.0f, 0.0f}, {period, period}})));
  time->take_key_range();
  mesh.morph.add_controller(looping(time));
  mesh.material.texture = texture;
  return mesh;
}

void add_alpha_keys(Material& material, const FloatKeys& keys) {
  auto* alpha = new tandel::a3d::AlphaController;
  alpha->interpolator.reset(new g::LinearFloatInterpolator(float_keys(keys)));
  alpha->take_key_range();
  material.add_controller(looping(alpha));
}

void add_texture_sequence(Material& material, const std::vector<std::string>& textures,
                          float frame_duration) {
  // Replaces the material's list of names, so a second call doesn't append to the first.
  material.texture_names = textures;
  auto sequence = std::make_shared<tandel::a3d::TextureSequence>();
  sequence->frame_count = static_cast<std::int32_t>(textures.size());
  sequence->frame_duration = frame_duration;
  auto* controller = new tandel::a3d::TextureAnimationController;
  controller->animation = sequence;
  // The range comes from the sequence, so its frame count and duration have to be set before this.
  controller->set_range_start(sequence->start_time());
  controller->set_range_end(sequence->end_time());
  material.add_controller(looping(controller));
}

void add_texture_offset(Material& material, const FloatKeys& offset_u) {
  auto* controller = new tandel::a3d::TextureTransformationController;
  // Only the u channel gets keys.
  controller->channels[tandel::a3d::TextureTransformationController::offset_u] =
      float_keys(offset_u);
  controller->take_key_range();
  material.add_controller(looping(controller));
}

void set_translation(Mesh& mesh, float x, float y, float z) {
  mesh.transform.default_translation.set(x, y, z);
}

Animation sample_scene(bool limit_chunks) {
  Animation scene;
  // Far back: the sky over the whole screen (y up: the top edge at 0).
  scene.meshes.push_back(quad_mesh(0, -600, 800, 600, 10, "sky.png"));

  // The animated quad: alpha 1 to 0.5 and back over 2 s, three textures at
  // 0.5 s each, the texture sliding in u over 4 s.
  Mesh quad = quad_mesh(0, 0, 240, 180, 5, "red.png");
  // The first and last alpha are equal, so the loop has no jump; at 0.5 s the alpha is 0.75.
  add_alpha_keys(quad.material, {{0.0f, 1.0f}, {1.0f, 0.5f}, {2.0f, 1.0f}});
  add_texture_sequence(quad.material, {"red.png", "green.png", "blue.png"}, 0.5f);
  add_texture_offset(quad.material, {{0.0f, 0.0f}, {4.0f, 1.0f}});
  // Moves the quad from its own origin to x 80 to 320 and y -300 to -120.
  set_translation(quad, 80, -300, 0);
  scene.meshes.push_back(std::move(quad));

  // In front of the quad: a triangle morphing between two shapes over 1 s.
  const std::vector<MeshVertex> frame0 = {vertex(200, -150, 1, 0, 0, 0xFFFFFFFF),
                                          vertex(400, -150, 1, 1, 0, 0xFFFFFFFF),
                                          vertex(200, -350, 1, 0, 1, 0xFFFFFFFF)};
  const std::vector<MeshVertex> frame1 = {vertex(260, -120, 1, 0, 0, 0xFF8080FF),
                                          vertex(460, -220, 1, 1, 0, 0xFF8080FF),
                                          vertex(240, -300, 1, 0, 1, 0xFF8080FF)};
  scene.meshes.push_back(morph_triangle_mesh(frame0, frame1, 1.0f, "checker.png"));

  // Two overlapping quads of equal depth: the later one is drawn over.
  scene.meshes.push_back(quad_mesh(500, -420, 160, 120, 3, "red.png"));
  // Overlaps the red quad at x 560 to 660 and y -420 to -360, so swapping the two pushes would
  // change the picture there.
  scene.meshes.push_back(quad_mesh(560, -480, 160, 120, 3, "blue.png"));

  // Chunks at the triangle limit (drawn) and one over it (not drawn).
  if (limit_chunks) {
    scene.meshes.push_back(
        repeated_triangle_mesh(40, -560, 80, 2, Animation::max_chunk_triangles, "green.png"));
    scene.meshes.push_back(
        repeated_triangle_mesh(160, -560, 80, 2, Animation::max_chunk_triangles + 1, "green.png"));
  }

  // A named track moving from (100, 100) to (300, 200) over 2 s.
  g::TransformationController track;
  track.translation.reset(new g::LinearVector3Interpolator);
  // Y points up, so a screen position of 100 is stored as -100. Halfway, at 1 s, the track is at
  // (200, -150).
  track.translation->insert({math::Vector3F(100, -100, 0), 0.0f});
  track.translation->insert({math::Vector3F(300, -200, 0), 2.0f});
  // Set by hand, as float_keys() covers float channels only, and needed before take_key_range().
  track.translation->min_time = 0.0f;
  track.translation->max_time = 2.0f;
  track.take_key_range();
  scene.tracks.emplace("walker", std::move(track));
  return scene;
}

std::string a3d_bytes(const Animation& animation) {
  // Declared before the stream that writes into it, so it also outlives that stream.
  std::stringbuf buffer;
  io::OStream out(&buffer);
  out.write_header();
  tandel::a3d::write_animation(out, animation);
  return buffer.str();
}

bool write_a3d_file(const Animation& animation, const std::string& path) {
  io::OFStream out(path.c_str(), open_mode::out | open_mode::trunc, 0);
  if (out.fail()) return false;
  tandel::a3d::write_animation(out, animation);
  // Closing comes first because bytes still buffered may fail only then; fail() afterwards reports
  // that too.
  return out.close() && !out.fail();
}

}  // namespace orvan::a3d_tool
