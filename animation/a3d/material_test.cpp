/*
 * Tests the parts that change a mesh's look over time: morph blending, material records, texture
 * lists, and the controllers that pick a frame or move the texture. The early tests call the pure
 * calculations with values worked out by hand. The record tests build old layouts byte by byte or
 * write an object and read it back, then run update to see that the loaded controllers drive the
 * new object. The last test joins these pieces on one material.
 */
#include "animation/a3d/material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "animation/a3d/a3d_test_support.h"
#include "animation/a3d/animation_factories.h"
#include "animation/a3d/mesh_morph.h"
#include "animation/a3d/texture_animation.h"
#include "animation/a3d/texture_controllers.h"
#include "animation/math/animation_test_support.h"

namespace orvan::tandel::a3d {
namespace {

using animation_test::Bytes;
using animation_test::read_bytes;
using animation_test::write_bytes;

// One vertex in two frames, at times 0 and 1. A key is given as value first and time second, so
// {1, 1.0f} shows frame 1 at 1 s.
MeshMorph two_frame_morph() {
  MeshMorph morph;
  morph.frames = {{MeshVertex{0, 0, 0, 0, 0, 0xFF000000}},
                  {MeshVertex{4, 8, -4, 1, 0.5f, 0xFF0000FF}}};
  morph.frame_keys.insert({0, 0.0f});
  morph.frame_keys.insert({1, 1.0f});
  morph.indices = {0};
  return morph;
}

TEST(MeshMorph, BlendsFramesAtTheMorphTime) {
  const MeshMorph morph = two_frame_morph();
  MeshVertex v;
  ASSERT_TRUE(MorphBlend(morph, 0.25f).vertex(0, v));
  // A quarter of the way: 4 x 0.25 = 1, 8 x 0.25 = 2 and -4 x 0.25 = -1, all exact in float.
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 2.0f);
  EXPECT_EQ(v.z, -1.0f);
  EXPECT_EQ(v.u, 0.25f);
  for (float t : {1.0f, 7.0f}) {
    ASSERT_TRUE(MorphBlend(morph, t).vertex(0, v));
    EXPECT_EQ(v, morph.frames[1][0]);
  }
  // Before the first key its frame is held. Carrying the line backward would give x = -4 here.
  ASSERT_TRUE(MorphBlend(morph, -1.0f).vertex(0, v));
  EXPECT_EQ(v, morph.frames[0][0]);
  EXPECT_FALSE(MorphBlend(morph, 0.5f).vertex(1, v));  // past the frame
  EXPECT_FALSE(MorphBlend(morph, 0.5f).vertex(-1, v));
  EXPECT_FALSE(MorphBlend(MeshMorph(), 0.5f).vertex(0, v));  // no keys

  MeshMorph missing = two_frame_morph();
  // The bad key matters just where it takes part: between keys 1 and 2 and after the last one. At
  // 0.5 the two good frames still blend.
  missing.frame_keys.insert({5, 2.0f});  // names no frame
  EXPECT_FALSE(MorphBlend(missing, 1.5f).vertex(0, v));
  EXPECT_FALSE(MorphBlend(missing, 3.0f).vertex(0, v));
  EXPECT_TRUE(MorphBlend(missing, 0.5f).vertex(0, v));
}

TEST(MeshMorph, ColorsBlendAsOneNumber) {
  // Half of 255 is 127.5. Going up gives 0x7F and so does going down, which needs a signed
  // difference; an unsigned one would wrap around.
  EXPECT_EQ(blend_color(0xFF000000, 0xFF0000FF, 0.5f), 0xFF00007Fu);
  EXPECT_EQ(blend_color(0xFF0000FF, 0xFF000000, 0.5f), 0xFF00007Fu);
  EXPECT_EQ(blend_color(0x00000000, 0xFFFFFFFF, 1.0f), 0xFFFFFFFFu);
  EXPECT_EQ(blend_color(0x10, 0x20, std::numeric_limits<float>::quiet_NaN()), 0u);
}

TEST(MeshMorph, RecordRoundTripAndVersionZero) {
  AnimationFactories factories;
  MeshMorph morph = two_frame_morph();
  auto* time = new MorphTimeController;
  time->constant = 0.5f;
  morph.add_controller(g::ControllerHandle(time));
  const std::string bytes = write_bytes([&](io::OStream& out) { out << morph; });
  MeshMorph back;
  EXPECT_EQ(read_bytes(bytes, [&](io::IStream& in) { in >> back; }), 0u);
  EXPECT_EQ(back.frames, morph.frames);
  EXPECT_EQ(back.indices, morph.indices);
  EXPECT_EQ(back.frame_keys.keys.size(), 2u);
  ASSERT_EQ(back.controllers.size(), 1u);
  back.update(0);
  // The morph time has no place in the record, so 0.5 can come only from the controller that was
  // read back and run on this object.
  EXPECT_EQ(back.morph_time, 0.5f);

  MeshMorph empty;
  // A version 0 record ends the read right after the version, so 99 is not taken as a number of
  // frames.
  EXPECT_EQ(read_bytes(
                Bytes().i32(0).i32(99).str(), [&](io::IStream& in) { in >> empty; }, false),
            0u);
  EXPECT_TRUE(empty.frames.empty());
  EXPECT_TRUE(empty.controllers.empty());
}

TEST(Material, RecordVersions) {
  AnimationFactories factories;
  Material v0;
  // Set beforehand to show that reading a version 0 record puts the mode back to 0.
  v0.draw_mode = 1;
  read_bytes(
      Bytes().i32(0).str("a.png").f32(0.5f).i32(0).str(), [&](io::IStream& in) { in >> v0; },
      false);
  EXPECT_EQ(v0.texture, "a.png");
  EXPECT_EQ(v0.alpha, 0.5f);
  EXPECT_EQ(v0.draw_mode, 0);
  Material v1;
  // The string length 0xFFFFFFFF reads as an empty name. Version 1 carries a draw mode but no name
  // list, so the closing 0 already belongs to the controllers.
  read_bytes(
      Bytes().i32(1).u32(0xFFFFFFFF).f32(1).i32(1).i32(0).str(), [&](io::IStream& in) { in >> v1; },
      false);
  EXPECT_EQ(v1.texture, "");
  EXPECT_EQ(v1.draw_mode, 1);
  EXPECT_TRUE(v1.texture_names.empty());
  Material v2;
  read_bytes(
      Bytes().i32(2).str("x").f32(1).i32(0).i32(-2).i32(2).str("p").str("q").i32(0).str(),
      [&](io::IStream& in) { in >> v2; }, false);
  EXPECT_EQ(v2.texture_names, (std::vector<std::string>{"p", "q"}));

  Material m;
  m.texture = "t.png";
  m.alpha = 0.25f;
  m.draw_mode = 1;
  m.texture_names = {"a", "b"};
  auto* alpha = new AlphaController;
  alpha->constant = 0.75f;
  m.add_controller(g::ControllerHandle(alpha));
  const std::string bytes = write_bytes([&](io::OStream& out) { out << m; });
  Material back;
  EXPECT_EQ(read_bytes(bytes, [&](io::IStream& in) { in >> back; }), 0u);
  EXPECT_EQ(back.texture_names, m.texture_names);
  EXPECT_EQ(back.draw_mode, 1);
  // The record itself holds alpha 0.25. Getting 0.75 shows that the controller was restored and
  // acts on the copy.
  back.update(3);
  EXPECT_EQ(back.alpha, 0.75f);
}

TEST(Material, TextureListAndIndex) {
  test::MapImageSource source;
  test::MessageBoxLog boxes;
  // The stored names have no extension, yet the material asks for "a.png": the lookup joins the
  // directory and drops the ending.
  for (const char* name : {"dir/a", "dir/b", "dir/c"})
    source.images[name] = test::solid_texture(0xFF112233);
  Material list;
  list.texture_names = {"a.png", "b.png", "c.png"};
  list.load_textures(source, "dir/");
  EXPECT_EQ(list.current_texture, list.textures[0]);
  list.set_texture_index(2);
  EXPECT_EQ(list.current_texture, list.textures[2]);
  list.set_texture_index(9);  // past the list: the last entry
  EXPECT_EQ(list.current_texture, list.textures[2]);
  list.set_texture_index(-3);
  EXPECT_EQ(list.current_texture, list.textures[0]);
  EXPECT_TRUE(source.no_cache_every_time);

  Material single;
  single.texture = "a.png";
  single.load_textures(source, "dir/");
  const ImagePtr first = single.current_texture;
  // With a single texture the index is kept as a number and the image does not change.
  single.set_texture_index(2);
  EXPECT_EQ(single.texture_index, 2);
  EXPECT_EQ(single.current_texture, first);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(Material, ColorAlphaStaysInRange) {
  // 0.5 gives 127.5 and is cut to 127. Values beyond either end stop at 0 or 255, and NaN counts
  // as 0.
  const struct {
    float alpha;
    int expected;
  } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0},
               {1.5f, 255}, {-0.5f, 0},  {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    Material m;
    m.alpha = c.alpha;
    EXPECT_EQ(m.color_alpha(), c.expected) << c.alpha;
  }
}

TEST(TextureSequence, FrameAt) {
  TextureSequence s;
  s.frame_count = 10;
  s.frame_duration = 0.1f;
  s.start = 1.0f;
  EXPECT_EQ(s.frame_at(0.5f), 0);
  // (1.25 - 1) / 0.1 is 2.5, which is frame 2. At 5.0 the result would be 40 and is held at the
  // last frame, 9.
  EXPECT_EQ(s.frame_at(1.25f), 2);
  EXPECT_EQ(s.frame_at(5.0f), 9);
  EXPECT_FLOAT_EQ(s.end_time(), 2.0f);
  // A duration of 0 saturates instead of overflowing.
  s.frame_duration = 0.0f;
  // 0.5 / 0 is positive infinity and becomes the last frame; before the start it is negative
  // infinity and becomes frame 0.
  EXPECT_EQ(s.frame_at(1.5f), 9);
  EXPECT_EQ(s.frame_at(0.5f), 0);
  EXPECT_EQ(s.frame_at(1.0f), 0);  // 0 / 0
  s.frame_count = 1;
  EXPECT_EQ(s.frame_at(100.0f), 0);
}

TEST(TextureSwitcher, FrameAtAndRecord) {
  TextureSwitcher s;
  EXPECT_EQ(s.frame_at(1), 0);
  // The time comes first, then the frame, which is held until the next switch: at 0.5 the answer
  // is still 2, with no blending toward 7.
  s.add_switch(0.0f, 2);
  s.add_switch(1.0f, 7);
  s.add_switch(2.0f, -4);
  EXPECT_EQ(s.frame_at(0.5f), 2);
  // The stored -4 is raised to 0.
  EXPECT_EQ(s.frame_at(2.5f), 0);
  // With a count of 5 the highest frame is 4, so the 7 that applies at 1.5 s comes out as 4.
  s.count = 5;
  EXPECT_EQ(s.frame_at(1.5f), 4);
  s.names = {"one", "two"};
  TextureSwitcher back;
  EXPECT_EQ(animation_test::read_body(animation_test::body_of(s), back), 0u);
  EXPECT_EQ(back.names, s.names);
  EXPECT_EQ(back.switches.keys.size(), 3u);
  EXPECT_EQ(back.end_time(), 1e12f);
}

// Sends (u, v) through the matrix as a point. The small tolerance is needed for the quarter turn,
// whose angle float can't hold exactly.
void expect_maps(const math::Matrix4& m, float u, float v, float eu, float ev) {
  const auto p = m.transform(u, v, 1, 1);
  EXPECT_NEAR(p[0], eu, 1e-6f) << u << "," << v;
  EXPECT_NEAR(p[1], ev, 1e-6f) << u << "," << v;
}

TEST(TextureTransformationController, TextureMatrix) {
  TextureTransformationController c;
  EXPECT_EQ(c.texture_matrix(0), math::Matrix4::identity());
  // The order is u offset, v offset, u scale, v scale, angle. The offset is subtracted: 0.5 - 0.25
  // = 0.25.
  c.defaults = {0.25f, 0, 1, 1, 0};
  expect_maps(c.texture_matrix(0), 0.5f, 0.5f, 0.25f, 0.5f);
  c.defaults = {0, 0, 1, 1, std::numbers::pi_v<float> / 2};
  // The turn is about the texture's centre: (1, 0.5) lies 0.5 to the right of it and ends 0.5
  // above, at (0.5, 0).
  expect_maps(c.texture_matrix(0), 1, 0.5f, 0.5f, 0);
  c.defaults = {0, 0, 2, 2, 0};
  // Scaling leaves the centre in place: 0.5 + 0.25 x 2 = 1, while 0.5 stays 0.5.
  expect_maps(c.texture_matrix(0), 0.75f, 0.75f, 1, 1);
  expect_maps(c.texture_matrix(0), 0.5f, 0.5f, 0.5f, 0.5f);
  // A channel with keys overrides its default.
  c.channels[TextureTransformationController::scale_u].insert({1.0f, 0.0f});
  expect_maps(c.texture_matrix(0), 0.75f, 0.75f, 0.75f, 1);
}

TEST(TextureControllers, DriveTheirMaterial) {
  AnimationFactories factories;
  test::MapImageSource source;
  for (const char* name : {"a", "b", "c"}) source.images[name] = test::solid_texture(0xFF000000);
  Material m;
  m.texture_names = {"a", "b", "c"};
  m.load_textures(source, "");
  auto sequence = std::make_shared<TextureSequence>();
  sequence->frame_count = 3;
  sequence->frame_duration = 1.0f;
  auto* animated = new TextureAnimationController;
  animated->animation = sequence;
  auto* moved = new TextureTransformationController;
  moved->defaults = {0.5f, 0, 1, 1, 0};
  m.add_controller(g::ControllerHandle(animated));
  m.add_controller(g::ControllerHandle(moved));
  // Added after the working one, so it would spoil the checks below if it wrote an index of its
  // own.
  m.add_controller(g::ControllerHandle(new TextureAnimationController));  // no animation: nothing
  m.update(2.5f);
  // At 2.5 s with frames of 1 s the sequence shows frame 2, the last of three.
  EXPECT_EQ(m.texture_index, 2);
  EXPECT_EQ(m.current_texture, m.textures[2]);
  expect_maps(m.texture_matrix, 0.5f, 0.5f, 0.0f, 0.5f);

  // Both controllers share the sequence after a round trip, and take its range.
  auto* second = new TextureAnimationController;
  second->animation = sequence;
  m.add_controller(g::ControllerHandle(second));
  const std::string bytes = write_bytes([&](io::OStream& out) { out << m; });
  Material back;
  EXPECT_EQ(read_bytes(bytes, [&](io::IStream& in) { in >> back; }), 0u);
  std::vector<TextureAnimationController*> loaded;
  for (auto& entry : back.controllers) {
    // The filter passes over the transformation controller and the one without an animation,
    // leaving the two that had a sequence.
    if (auto* c = dynamic_cast<TextureAnimationController*>(entry.get()); c && c->animation)
      loaded.push_back(c);
  }
  ASSERT_EQ(loaded.size(), 2u);
  // The same pointer, not just equal contents: the sequence was restored as one object for both.
  // Its three frames of 1 s give the end of 3.
  EXPECT_EQ(loaded[0]->animation, loaded[1]->animation);
  EXPECT_EQ(loaded[0]->range_end, 3.0f);
}

}  // namespace
}  // namespace orvan::tandel::a3d
