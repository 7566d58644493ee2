#include "animation/background/background_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "animation/a3d/animation.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "framework/rasterizer/triangle_routines.h"
#include "platform/testing/temp_folder.h"
#include "tandel/controls/background_animation.h"
#include "tools/a3d/a3d_writer.h"

namespace orvan::tandel::a3d {
namespace {

TEST(BackgroundLoader, AScreenBackgroundDrawsTheSceneOfItsFile) {
  Quib::InitTriangleRoutines();
  Quib::InstallSoftwareRasterizer();
  platform::test_support::TempFolder folder;
  const std::string file = folder / "scene.a3d";
  ASSERT_TRUE(a3d_tool::write_a3d_file(a3d_tool::sample_scene(), file));
  // The scene's textures, one colour each.
  for (const char* name : {"sky", "red", "green", "blue", "checker"}) {
    const std::vector<uint32_t> pixels(32 * 32,
                                       0xFF000000u | (std::hash<std::string>()(name) & 0xFFFFFFu));
    ASSERT_TRUE(Quib::WritePngFile(folder / (std::string(name) + ".png"), pixels.data(), 32, 32));
  }

  set_background_animation_loader(nullptr);
  EXPECT_EQ(load_background_animation(file), nullptr);
  install_background_animation_loader();
  EXPECT_EQ(load_background_animation(folder / "missing.a3d"), nullptr);
  BackgroundPlayer player;
  player.animation = load_background_animation(file);
  ASSERT_TRUE(player.has_animation());
  player.advance(1.5f);

  // The same pixels as the scene drawn by itself.
  const auto canvas = [] {
    auto image = std::make_unique<Quib::MemoryImage>();
    image->Create(320, 240);
    return image;
  };
  auto shown = canvas(), direct = canvas();
  Quib::Graphics g(shown.get());
  player.draw(g, 10, 20);
  Quib::Graphics h(direct.get());
  load_animation(file)->render(h, 10, 20, 1.5f);
  EXPECT_TRUE(std::equal(shown->GetBits(), shown->GetBits() + 320 * 240, direct->GetBits()));
  EXPECT_TRUE(std::any_of(shown->GetBits(), shown->GetBits() + 320 * 240,
                          [](uint32_t p) { return p != 0; }));
  set_background_animation_loader(nullptr);
}

}  // namespace
}  // namespace orvan::tandel::a3d
