// Damaged and crafted animation files: each reads as a partial animation or
// not at all, and plays, draws and answers queries without a crash or hang.
#include <gtest/gtest.h>

#include <random>

#include "animation/a3d/a3d_test_support.h"
#include "animation/a3d/animation.h"
#include "animation/a3d/animation_factories.h"
#include "animation/math/animation_test_support.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/graphics/rasterize_triangles.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "framework/rasterizer/triangle_routines.h"
#include "libs/core/log_capture_test_support.h"
#include "tools/a3d/a3d_writer.h"

namespace orvan::tandel::a3d {
namespace {

class MutationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Quib::InitTriangleRoutines();
    previous_ = Quib::SetTriangleRasterizer(nullptr);
    Quib::InstallSoftwareRasterizer();
    screen_.SetBits(std::vector<std::uint32_t>(48 * 36, 0xFF000000).data(), 48, 36, true);
  }
  void TearDown() override { Quib::SetTriangleRasterizer(previous_); }

  // Reads the bytes, gives every material a texture, then plays and draws.
  std::unique_ptr<Animation> read_and_play(const std::string& bytes) {
    auto animation = std::make_unique<Animation>();
    animation_test::read_bytes(bytes, [&](io::IStream& in) { read_animation(in, *animation); });
    for (Mesh& mesh : animation->meshes) {
      mesh.material.textures.assign(mesh.material.texture_names.size(), texture_);
      mesh.material.current_texture = texture_;
    }
    Quib::Graphics g(&screen_);
    for (float t : {0.0f, 1.7f, 1e9f}) {
      animation->render(g, -20, 30, t);
      animation->bounds(t);
      animation->duration();
      for (const auto& [name, track] : animation->tracks) animation->track_position(name, t);
    }
    animation->color_at(20, 20, 0.5f);
    EXPECT_TRUE(Quib::drawtest::SentinelIntact(screen_));
    return animation;
  }

  testing_support::CaptureSink quiet_;
  Quib::TriangleRasterizer previous_ = nullptr;
  Quib::MemoryImage screen_{nullptr};
  ImagePtr texture_ = test::solid_texture(0x80FF8040, 8);
};

TEST_F(MutationTest, TruncationsAndByteFlips) {
  // Without the large chunks the loop stays fast; the limit is tested elsewhere.
  const std::string bytes = a3d_tool::a3d_bytes(a3d_tool::sample_scene(false));
  std::mt19937 random(20261212);
  std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 3000; ++n) {
    std::string damaged = bytes;
    if (n % 3 == 0) {
      damaged.resize(position(random));
    } else {
      for (int flips = 1 + n % 4; flips > 0; --flips)
        damaged[position(random)] = static_cast<char>(byte(random));
    }
    SCOPED_TRACE(n);
    read_and_play(damaged);
  }
}

TEST_F(MutationTest, CraftedFiles) {
  auto crafted = [](auto change) {
    Animation scene;
    scene.meshes.push_back(a3d_tool::quad_mesh(0, 0, 50, 50, 0, "a.png"));
    change(scene);
    return a3d_tool::a3d_bytes(scene);
  };
  // An index past the vertex count: the other triangle is drawn.
  auto past = read_and_play(crafted([](Animation& s) { s.meshes[0].mesh.indices[4] = 4; }));
  ASSERT_EQ(past->meshes.size(), 1u);
  ChunkMap chunks;
  past->create_chunks(chunks, 0, 0, 0);
  EXPECT_EQ(chunks.begin()->second.triangles.size(), 3u);

  // A frame key naming a missing frame.
  read_and_play(crafted([](Animation& s) {
    s.meshes[0] = a3d_tool::morph_triangle_mesh(
        {{0, 0, 0, 0, 0, 0}, {9, 0, 0, 0, 0, 0}, {0, 9, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0}, {0, 5, 0, 0, 0, 0}}, 1.0f, "a");
    s.meshes[0].morph.frame_keys.insert({7, 0.5f});
  }));

  // Texture indices far outside the list, and a sequence whose frames last 0 s.
  auto indices = read_and_play(crafted([](Animation& s) {
    a3d_tool::add_texture_sequence(s.meshes[0].material, {"a", "b"}, 0.0f);
    auto switcher = std::make_shared<TextureSwitcher>();
    switcher->add_switch(0.0f, 1 << 30);
    switcher->add_switch(1.0f, -(1 << 30));
    auto* controller = new TextureAnimationController;
    controller->animation = switcher;
    s.meshes[0].material.add_controller(g::ControllerHandle(controller));
  }));
  EXPECT_EQ(indices->meshes[0].material.current_texture, texture_);

  // A singular pivot and a zero rotation: finite matrices.
  auto singular = read_and_play(crafted([](Animation& s) {
    s.meshes[0].transform.pivot().set_all({});
    s.meshes[0].transform.default_rotation.set(0, 0, 0, 0);
  }));
  EXPECT_TRUE(singular->meshes[0].transform.matrix.is_finite());

  // An unknown class: its object is skipped, the rest read.
  std::string unknown = crafted([](Animation& s) {
    a3d_tool::add_alpha_keys(s.meshes[0].material, {{0.0f, 0.5f}});
  });
  const std::string name = "class orvan::tandel::a3d::Material";
  const std::size_t at = unknown.find(name);
  ASSERT_NE(at, std::string::npos);
  unknown[at + name.size() - 1] = 'X';
  auto skipped = read_and_play(unknown);
  EXPECT_EQ(skipped->meshes.size(), 1u);
}

}  // namespace
}  // namespace orvan::tandel::a3d
