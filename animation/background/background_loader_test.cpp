/*
 * Checks the installed loader end to end with files in a temporary folder: a background must draw
 * the same pixels as its scene, and textures must come from the skin's language folder before the
 * common one. The loader is process-wide, so each test sets it back to null at its end.
 */
#include "animation/background/background_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "animation/a3d/animation.h"
#include "framework/resources/resource_test_support.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "framework/rasterizer/triangle_routines.h"
#include "platform/testing/temp_folder.h"
#include "tandel/controls/background_animation.h"
#include "tandel/skin/skinned_test_support.h"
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
    // Opaque, with the low 24 bits of the name's hash as the colour.
    const std::vector<uint32_t> pixels(32 * 32,
                                       0xFF000000u | (std::hash<std::string>()(name) & 0xFFFFFFu));
    ASSERT_TRUE(Quib::WritePngFile(folder / (std::string(name) + ".png"), pixels.data(), 32, 32));
  }

  // Clears whatever loader is installed, to show that without one even a valid file gives null.
  set_background_animation_loader(nullptr);
  EXPECT_EQ(load_background_animation(file), nullptr);
  install_background_animation_loader();
  EXPECT_EQ(load_background_animation(folder / "missing.a3d"), nullptr);
  BackgroundPlayer player;
  player.animation = load_background_animation(file);
  ASSERT_TRUE(player.has_animation());
  // The time here and the offset 10, 20 below must match those of the direct render, or the pixels
  // could differ.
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
  // Two blank canvases would also be equal, so at least one pixel must be set.
  EXPECT_TRUE(std::any_of(shown->GetBits(), shown->GetBits() + 320 * 240,
                          [](uint32_t p) { return p != 0; }));
  set_background_animation_loader(nullptr);
}

TEST(BackgroundLoader, TexturesFollowTheSkinsImageRules) {
  platform::test_support::TempFolder folder;
  // The files are named by relative paths such as data/bg, so the working folder must be the
  // temporary one.
  platform::test_support::ScopedCurrentFolder here(folder.Path());
  Quib::test::ResourceTestApp app;
  test::SkinnedWorld skins("");  // the language "en"
  Animation scene;
  // The look-up cuts the extension from this name and leaves it to the source to find the file by
  // its own rules.
  scene.meshes.push_back(a3d_tool::quad_mesh(0, 0, 8, 8, 0, "sky.png"));
  std::filesystem::create_directories("data/bg");
  ASSERT_TRUE(a3d_tool::write_a3d_file(scene, "data/bg/scene.a3d"));
  const auto picture = [](const std::string& path, uint32_t colour) {
    Quib::test::WritePicture(path, 2, 2, [colour](int) { return colour; });
  };
  picture("data/bg/sky.png", 0xFF0000FFu);
  picture("data/en/bg/sky.png", 0xFF00FF00u);  // the language's own copy wins

  // Gives 0 when any step is missing. Both expected colours have alpha FF, so 0 can't pass for
  // either.
  const auto first_pixel = [](const std::shared_ptr<Animation>& loaded) -> uint32_t {
    if (!loaded || loaded->meshes.empty()) return 0;
    auto* image = dynamic_cast<Quib::MemoryImage*>(loaded->meshes[0].material.current_texture.get());
    return image != nullptr && image->GetBits() != nullptr ? image->GetBits()[0] : 0;
  };
  install_background_animation_loader();
  EXPECT_EQ(first_pixel(load_animation("data/bg/scene.a3d")), 0xFF00FF00u);
  // Without the language's copy the common one is found.
  std::filesystem::remove("data/en/bg/sky.png");
  // The same scene is loaded again after the removal, so a green picture kept from the first load
  // would fail here; find_texture asks its source not to keep one.
  EXPECT_EQ(first_pixel(load_animation("data/bg/scene.a3d")), 0xFF0000FFu);
  // Back to the pak resolver, so that later tests in this process don't look through the skin.
  set_image_source(nullptr);
  set_background_animation_loader(nullptr);
}

}  // namespace
}  // namespace orvan::tandel::a3d
