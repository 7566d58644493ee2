// One frame of an animated background: setting the time of the sample scene
// and drawing it into a screen-sized software image.
#include <benchmark/benchmark.h>

#include <vector>

#include "animation/a3d/animation.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "framework/rasterizer/triangle_routines.h"
#include "tools/a3d/a3d_writer.h"

namespace {

using orvan::tandel::a3d::Animation;

// Gives each mesh its own opaque 32x32 texture of one colour. All texture names of a material
// share that image, and it is also made the current one, so drawing takes the textured path
// without loading files.
Animation textured_scene() {
  Animation scene = orvan::a3d_tool::sample_scene(false);
  const std::vector<std::uint32_t> pixels(32 * 32, 0xFF8040C0);
  for (auto& mesh : scene.meshes) {
    auto texture = std::make_shared<Quib::MemoryImage>(nullptr);
    texture->SetBits(pixels.data(), 32, 32, true);
    mesh.material.textures.assign(mesh.material.texture_names.size(), texture);
    mesh.material.current_texture = texture;
  }
  return scene;
}

void BM_AnimationSetTime(benchmark::State& state) {
  Animation scene = textured_scene();
  float t = 0;
  for (auto _ : state) {
    scene.set_time(t);
    // Advances 16 ms per pass, about 60 frames a second, and does not wrap.
    t += 0.016f;
  }
}
BENCHMARK(BM_AnimationSetTime);

void BM_AnimationRender800x600(benchmark::State& state) {
  // The routines and the rasterizer are set up before the first render and outside the timed loop.
  Quib::InitTriangleRoutines();
  Quib::InstallSoftwareRasterizer();
  Animation scene = textured_scene();
  Quib::MemoryImage screen(nullptr);
  // Black is laid down once, so clearing is not timed and later frames draw over earlier ones.
  const std::vector<std::uint32_t> clear(800 * 600, 0xFF000000);
  screen.SetBits(clear.data(), 800, 600, true);
  Quib::Graphics g(&screen);
  float t = 0;
  for (auto _ : state) {
    scene.render(g, 0, 0, t);
    t += 0.016f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimationRender800x600);

}  // namespace
