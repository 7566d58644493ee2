/*
 * Checks how an animation becomes triangles, answers queries and looks on screen. The recording
 * tests run with no triangle rasterizer installed, so the triangle calls pile up in a list shared
 * by the whole process and can be compared by texture, colour and order. The query and golden
 * tests install the software rasterizer and look at pixels instead. Both kinds replace the global
 * rasterizer, so each keeps the previous one and puts it back at the end. The golden fixture
 * writes a scene and its textures to a temporary folder, then draws it once loaded from disk and
 * once from an archive against the same images.
 */
#include "animation/a3d/animation_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "animation/a3d/a3d_test_support.h"
#include "animation/a3d/animation.h"
#include "animation/a3d/animation_factories.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/graphics/rasterize_triangles.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "framework/rasterizer/triangle_routines.h"
#include "framework/util/pak_interface.h"
#include "framework/util/pak_writer.h"
#include "platform/testing/temp_folder.h"
#include "tools/a3d/a3d_writer.h"

namespace orvan::tandel::a3d {
namespace {

using a3d_tool::quad_mesh;

// Keeps the triangle calls instead of drawing them.
class RecordingTest : public ::testing::Test {
 protected:
  // The recorded calls outlive a test, so they are cleared here; otherwise the counts below would
  // include triangles from an earlier test.
  void SetUp() override {
    previous_ = Quib::SetTriangleRasterizer(nullptr);
    Quib::ClearRecordedTriangleCalls();
    target_.SetBits(std::vector<std::uint32_t>(100 * 100, 0).data(), 100, 100, true);
  }
  void TearDown() override { Quib::SetTriangleRasterizer(previous_); }

  // Gives every mesh a texture of its own colour, so calls tell meshes apart.
  void texture_meshes(Animation& animation) {
    // Textures are appended in mesh order, so position i in textures_ stands for mesh i. That
    // holds for one call per test; a second call would shift the numbers.
    for (std::size_t i = 0; i < animation.meshes.size(); ++i) {
      textures_.push_back(test::solid_texture(0xFF000000u | static_cast<std::uint32_t>(i)));
      animation.meshes[i].material.current_texture = textures_.back();
    }
  }
  // The meshes drawn, in drawing order, by their texture.
  std::vector<std::size_t> drawn_meshes() const {
    // Calls are matched by texture pointer, not by colour. Neighbouring calls with the same
    // texture count once, so a quad's two triangles give one entry, while a mesh drawn again after
    // another one would appear twice.
    std::vector<std::size_t> order;
    for (const auto& call : Quib::RecordedTriangleCalls()) {
      for (std::size_t i = 0; i < textures_.size(); ++i) {
        if (call.texture == textures_[i].get() && (order.empty() || order.back() != i))
          order.push_back(i);
      }
    }
    return order;
  }

  Quib::TriangleRasterizer previous_ = nullptr;
  Quib::MemoryImage target_{nullptr};
  std::vector<std::shared_ptr<Quib::MemoryImage>> textures_;
};

TEST_F(RecordingTest, VerticesArePlacedWithYUpAndZAsDepth) {
  Animation animation;
  Mesh mesh;
  mesh.mesh.vertices = {{10, 20, 5, 0.25f, 0.5f, 0x80FFFFFF}, {0, 0, 0, 0, 0, 0}};
  // The raised vertex comes last, after two corners at z 0, so a depth taken from the first corner
  // would be 0 and not -5.
  mesh.mesh.indices = {1, 1, 0};
  animation.meshes.push_back(std::move(mesh));
  ChunkMap chunks;
  animation.create_chunks(chunks, 100, 100, 0);
  ASSERT_EQ(chunks.size(), 1u);
  const TriangleChunk& chunk = chunks.begin()->second;
  EXPECT_EQ(chunk.depth, -5.0f);
  ASSERT_EQ(chunk.triangles.size(), 3u);
  // With the origin at (100, 100), x is added and y is subtracted: 100 + 10 = 110 and 100 - 20 =
  // 80.
  EXPECT_EQ(chunk.triangles[2].x, 110.0f);
  EXPECT_EQ(chunk.triangles[2].y, 80.0f);
  EXPECT_EQ(chunk.triangles[2].u, 0.25f);
  EXPECT_EQ(chunk.triangles[2].color, 0x80FFFFFFu);
}

TEST_F(RecordingTest, DepthOrderEqualDepthInFileOrderAndStaticBeforeMorph) {
  Animation animation;
  animation.meshes.push_back(quad_mesh(0, 0, 10, 10, 1, ""));
  animation.meshes.push_back(quad_mesh(0, 0, 10, 10, 2, ""));
  animation.meshes.push_back(quad_mesh(0, 0, 10, 10, 1, ""));
  // This mesh has both fixed geometry and a morph with one valid triangle. If both were drawn, the
  // count at the end would be 9.
  Mesh both = quad_mesh(0, 0, 10, 10, 3, "");
  both.morph.frames = {{{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}};
  both.morph.frame_keys.insert({0, 0.0f});
  both.morph.indices = {0, 1, 2};
  animation.meshes.push_back(std::move(both));
  texture_meshes(animation);
  Quib::Graphics g(&target_);
  // The y of 50 puts quads that reach from 0 to 10 upward into rows 40 to 50 of the 100 x 100
  // target.
  animation.render(g, 0, 50, 0);
  // Depth is -z and the smallest goes first: -3, -2, then the two at -1, where mesh 0 stays ahead
  // of mesh 2.
  EXPECT_EQ(drawn_meshes(), (std::vector<std::size_t>{3, 1, 0, 2}));
  EXPECT_EQ(Quib::RecordedTriangleCalls().size(), 8u);  // two triangles each, the morph not drawn
}

TEST_F(RecordingTest, AlphaDrawModeAndTheStateLeftBehind) {
  Animation animation;
  // Falling z values keep the drawing order equal to the mesh order, so calls 0, 2 and 4 are the
  // first triangles of meshes 0, 1 and 2.
  animation.meshes.push_back(quad_mesh(0, 0, 10, 10, 1, ""));
  animation.meshes.push_back(quad_mesh(0, 0, 10, 10, 0, ""));
  animation.meshes.push_back(quad_mesh(0, 0, 10, 10, -1, ""));
  animation.meshes[0].material.alpha = 0.5f;
  animation.meshes[1].material.alpha = 1.0f;
  animation.meshes[1].material.draw_mode = 1;
  animation.meshes[2].material.alpha = 7.0f;  // kept within the channel
  texture_meshes(animation);
  Quib::Graphics g(&target_);
  // Known values set before drawing, to be found unchanged afterwards even though mesh 1 is drawn
  // in mode 1.
  g.SetDrawMode(0);
  g.SetTintImages(false);
  animation.render(g, 0, 50, 0);
  const auto& calls = Quib::RecordedTriangleCalls();
  ASSERT_EQ(calls.size(), 6u);
  // 0.5 x 255 is 127.5, cut to 127.
  EXPECT_EQ(calls[0].color.alpha, 127);
  EXPECT_EQ(calls[2].color.alpha, 255);
  EXPECT_EQ(calls[2].drawMode, 1);
  EXPECT_EQ(calls[4].color.alpha, 255);
  EXPECT_EQ(g.GetDrawMode(), 0);
  EXPECT_FALSE(g.GetTintImages());
}

TEST_F(RecordingTest, ChunkLimitAndBadTrianglesAndMissingTextures) {
  Animation animation;
  animation.meshes.push_back(
      a3d_tool::repeated_triangle_mesh(0, 0, 5, 0, Animation::max_chunk_triangles, ""));
  // One triangle over the limit: the whole mesh is left out, not cut down to the limit.
  animation.meshes.push_back(
      a3d_tool::repeated_triangle_mesh(0, 0, 5, 1, Animation::max_chunk_triangles + 1, ""));
  Mesh bad = quad_mesh(0, 0, 10, 10, 2, "");
  // Of the four whole triangles just (0, 1, 2) survives: the second names vertex 99, the third has
  // -1, and the fourth uses vertex 3, whose x is made NaN below. The thirteenth index completes no
  // triangle.
  bad.mesh.indices = {0, 1, 2, 0, 1, 99, -1,
                      0, 1, 1, 2, 3, 0};  // out of range, negative, a stray index
  bad.mesh.vertices[3].x = std::nanf("");
  animation.meshes.push_back(std::move(bad));
  animation.meshes.push_back(quad_mesh(0, 0, 10, 10, 3, ""));  // no texture: not drawn
  texture_meshes(animation);
  // Cleared after texture_meshes, which would otherwise give this mesh a texture again.
  animation.meshes[3].material.current_texture = nullptr;
  Quib::Graphics g(&target_);
  animation.render(g, 0, 50, 0);
  EXPECT_EQ(drawn_meshes(), (std::vector<std::size_t>{2, 0}));
  // One triangle from the bad mesh plus the full mesh at the limit; the other two add nothing.
  EXPECT_EQ(Quib::RecordedTriangleCalls().size(), 1u + Animation::max_chunk_triangles);
}

TEST_F(RecordingTest, RenderObjectWithoutAnimation) {
  AnimationRender render;
  EXPECT_FALSE(render.has_animation());
  Quib::Graphics g(&target_);
  render.render(g, 0, 0);
  EXPECT_EQ(render.color_at(1, 1), 0u);
  // The clock runs without an animation. Both steps are exact in binary, so the sum can be
  // compared with plain equality.
  render.add_time(0.5f);
  render.add_time(0.25f);
  EXPECT_EQ(render.get_time(), 0.75f);
  EXPECT_TRUE(Quib::RecordedTriangleCalls().empty());
}

TEST(AnimationQueries, BoundsColorAtDurationAndTracks) {
  Quib::InitTriangleRoutines();
  // The rasterizer is taken out first to learn which one was installed, then the software one goes
  // in because color_at is checked on real pixels.
  const auto previous = Quib::SetTriangleRasterizer(nullptr);
  Quib::InstallSoftwareRasterizer();
  Animation empty;
  const Bounds none = empty.bounds(0);
  // An empty box is inside out, with left beyond right and top beyond bottom, so a caller can tell
  // that nothing was measured.
  EXPECT_EQ(none.left, 9999999.0f);
  EXPECT_EQ(none.top, 9999999.0f);
  EXPECT_EQ(none.right, -999999.0f);
  EXPECT_EQ(none.bottom, -999999.0f);
  EXPECT_EQ(empty.color_at(0, 0, 0), 0u);
  EXPECT_EQ(empty.duration(), 0.0f);

  Animation animation;
  // The quad spans y -30 to -20. With y turned downward on screen that becomes rows 20 to 30.
  animation.meshes.push_back(quad_mesh(10, -30, 20, 10, 0, ""));
  animation.meshes[0].material.current_texture = test::solid_texture(0xFF336699);
  const Bounds box = animation.bounds(0);
  EXPECT_EQ(box.left, 10.0f);
  EXPECT_EQ(box.top, 20.0f);
  EXPECT_EQ(box.right, 30.0f);
  EXPECT_EQ(box.bottom, 30.0f);
  EXPECT_EQ(animation.color_at(15, 25, 0), 0xFF336699u);
  EXPECT_EQ(animation.color_at(9, 25, 0), 0u);
  EXPECT_EQ(animation.color_at(30, 25, 0), 0u);  // right edge excluded
  EXPECT_EQ(animation.color_at(15, 30, 0), 0u);

  // Ranges of length 0 are not counted; the others span 0.5 to 4.
  animation.meshes[0].transform.set_range_start(2);
  animation.meshes[0].transform.set_range_end(2);
  auto* alpha = new AlphaController;
  alpha->set_range_start(0.5f);
  alpha->set_range_end(3);
  animation.meshes[0].material.add_controller(g::ControllerHandle(alpha));
  auto* morph = new MorphTimeController;
  morph->set_range_start(1);
  morph->set_range_end(4);
  animation.meshes[0].morph.add_controller(g::ControllerHandle(morph));
  // Ranges are gathered from the transform, the material and the morph: the latest end 4 minus the
  // earliest start 0.5 gives 3.5, not the end time itself.
  EXPECT_EQ(animation.duration(), 3.5f);

  Animation scene = a3d_tool::sample_scene();
  EXPECT_EQ(scene.track_position("nobody", 1), math::Vector2<float>(0, 0));
  // The walker's positions in this test fit x = 100 + 100t and y = 100 + 50t: 200, 150 at 1 s and
  // 250, 175 at 1.5 s.
  EXPECT_EQ(scene.track_position("walker", 1), math::Vector2<float>(200, 150));
  scene.tracks.at("walker").pivot() = math::Matrix4::translation(0, 10, 0);
  // pivot x (inverse(pivot) x ... x translation): the pivot cancels out.
  EXPECT_EQ(scene.track_position("walker", 1.5f), math::Vector2<float>(250, 175));
  // The track loops over its keys: 2.5 s is 0.5 s.
  EXPECT_EQ(scene.track_position("walker", 2.5f), math::Vector2<float>(150, 125));
  // The rasterizer is global, so leaving the software one in place would change the tests that run
  // later.
  Quib::SetTriangleRasterizer(previous);
}

// The sample scene drawn into a screen-sized image at four times, loaded from
// the disk and from a pak archive.
class GoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Quib::InitTriangleRoutines();
    previous_ = Quib::SetTriangleRasterizer(nullptr);
    Quib::InstallSoftwareRasterizer();
    const std::string dir = folder_.Path() + "/anim";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(a3d_tool::write_a3d_file(a3d_tool::sample_scene(), dir + "/scene.a3d"));
    // Green rises with x to 31 x 8 = 248 and blue with y to 128 + 31 x 4 = 252, so neither runs
    // over into the next channel.
    write_texture(dir + "/sky.png", [](int x, int y) {
      return 0xFF000000u | static_cast<std::uint32_t>(x * 8) << 8 |
             static_cast<std::uint32_t>(128 + y * 4);
    });
    write_texture(dir + "/red.png", [](int, int) { return 0xFFE03020u; });
    write_texture(dir + "/green.png",
                  [](int x, int) { return x < 16 ? 0xFF20C040u : 0xFF106020u; });
    write_texture(dir + "/blue.png", [](int, int y) { return y < 16 ? 0xFF2040E0u : 0xFF102070u; });
    // Cells of 8 x 8 pixels: (0, 0) sums to 0 and is dark, (8, 0) sums to 1 and is white.
    write_texture(dir + "/checker.png",
                  [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xFFFFFFFFu : 0xFF202020u; });
  }
  void TearDown() override { Quib::SetTriangleRasterizer(previous_); }

  // Calls pixel(x, y) row by row for a 32 x 32 image. The function must return void for
  // ASSERT_TRUE, and a failed write leaves just this function, so SetUp carries on with the next
  // texture.
  template <class F>
  static void write_texture(const std::string& path, F pixel) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) pixels.push_back(pixel(x, y));
    ASSERT_TRUE(Quib::WritePngFile(path, pixels.data(), 32, 32));
  }

  // The image names do not depend on where the scene came from, so disk and archive must give the
  // same pictures; the trace says which load failed.
  void expect_goldens(Animation& animation, const std::string& from) {
    for (const auto& [time, name] :
         {std::pair(0.0f, "scene_0.png"), std::pair(0.25f, "scene_0_25.png"),
          std::pair(1.0f, "scene_1.png"), std::pair(3.7f, "scene_3_7.png")}) {
      SCOPED_TRACE(from + " " + name);
      Quib::MemoryImage screen(nullptr);
      Quib::drawtest::Fill(screen, 800, 600, 0xFF000000);
      Quib::Graphics g(&screen);
      AnimationRender render;
      // The caller keeps ownership of the animation, so the shared pointer gets a deleter that
      // does nothing. Without it the first pass of the loop would destroy an object the caller
      // still holds.
      render.set_animation(std::shared_ptr<Animation>(&animation, [](Animation*) {}));
      render.set_time(time);
      render.render(g, 0, 0);
      Quib::drawtest::ExpectMatchesGolden(screen, name);
      EXPECT_TRUE(Quib::drawtest::SentinelIntact(screen));
    }
  }

  platform::test_support::TempFolder folder_{"a3d_golden"};
  Quib::TriangleRasterizer previous_ = nullptr;
};

TEST_F(GoldenTest, SampleSceneFromDiskAndPak) {
  test::MessageBoxLog boxes;
  auto from_disk = load_animation(folder_.Path() + "/anim/scene.a3d");
  ASSERT_NE(from_disk, nullptr);
  expect_goldens(*from_disk, "disk");

  Quib::PakWriter writer;
  ASSERT_TRUE(writer.AddFolder(folder_.Path() + "/anim"));
  ASSERT_TRUE(writer.WriteTo(folder_ / "main.pak"));
  // With the loose files gone, the second load can succeed from the archive alone. The removal has
  // to wait until the archive is written.
  std::filesystem::remove_all(folder_.Path() + "/anim");
  platform::test_support::ScopedCurrentFolder here(folder_.Path());
  std::unique_ptr<Quib::PakInterface> pak;
  ASSERT_TRUE(test::mount_pak(folder_ / "main.pak", pak));
  // The folder itself was added to the archive, so the scene is named from its root without the
  // "anim/" part.
  auto from_pak = load_animation("scene.a3d");
  ASSERT_NE(from_pak, nullptr);
  expect_goldens(*from_pak, "pak");
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace orvan::tandel::a3d
