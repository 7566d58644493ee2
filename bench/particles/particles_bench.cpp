// Particle emitters: fixed steps of five full emitters (particle updates per
// second), and one frame of five emitters of 500 particles drawn on the
// software path, in 2-D mode (rotated blits) and in 3-D mode (transformed
// draws through the software triangle rasterizer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "tandel/particles/particle_manager.h"
#include "tandel/particles/particle_random.h"

namespace {

using namespace orvan::tandel;

// Five dense emitters are either stepped, to count particle updates, or drawn repeatedly onto an
// 800 x 600 memory image. fill prepares both cases the same way: it seeds the random numbers,
// spawns the emitters and takes one step before timing starts. draw_frame runs the 2-D and the 3-D
// case with the same code, and they differ only in the flag that Host returns from Is3DMode.
struct Host : Quib::ImageHost {
  bool three_d = false;
  bool Is3DMode() override { return three_d; }
};

// Endless, dense emitters whose particles outlive the run: 500 each at once.
ParticleDescription full_description() {
  ParticleDescription d;
  d.draw_flags = 0;  // additive, as most sparks are
  d.emission = 100000;
  d.emitter_lifetime = -1.0f;
  d.life_min = 1000.0f;
  d.life_max = 2000.0f;
  d.spread = 6.2f;
  d.speed_min = 0.01f;
  d.speed_max = 0.05f;
  d.gravity_min = 0.0f;
  d.gravity_max = 0.02f;
  d.radial_min = -0.2f;
  d.radial_max = 0.2f;
  d.tangential_min = -0.1f;
  d.tangential_max = 0.3f;
  d.size_start = 0.5f;
  d.size_end = 1.5f;
  d.size_variation = 0.5f;
  d.spin_start = 0.5f;
  d.spin_end = 2.0f;
  d.spin_variation = 0.5f;
  for (int c = 0; c < 4; ++c) {
    d.color_start[c] = 1.0f;
    d.color_end[c] = 0.5f;
  }
  d.color_variation = 0.3f;
  d.alpha_variation = 0.3f;
  return d;
}

std::shared_ptr<Quib::Image> spark_image() {
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(16, 16);
  uint32_t* bits = image->GetBits();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = x - 8, dy = y - 8;
      // Alpha falls with the squared distance from pixel (8, 8): 255 there, 255 - 64 = 191 four
      // pixels away. At eight pixels the formula gives -1, and the clamp is needed because a
      // negative value cast and shifted would come out as fully opaque.
      const int a = std::max(0, 255 - (dx * dx + dy * dy) * 4);
      bits[y * 16 + x] = (static_cast<uint32_t>(a) << 24) | 0xFFFFFFu;
    }
  image->MarkBitsChanged();
  return image;
}

void fill(ParticleManager& manager, const std::shared_ptr<Quib::Image>& image) {
  // Seeding before the spawns gives each benchmark the same random sequence, so their particles
  // are comparable.
  seed_particle_random(1);
  for (int i = 0; i < 5; ++i)
    (void)manager.spawn(image, full_description(), 120.0f + 140 * i, 300.0f);
  manager.update(ParticleManager::step);
}

void BM_ParticleUpdates(benchmark::State& state) {
  ParticleManager manager;
  fill(manager, spark_image());
  int64_t particles = 0;
  for (auto _ : state) {
    manager.update(ParticleManager::step);
    // Counts the live particles after each step, so the reported rate is particle updates rather
    // than emitter steps.
    for (int i = 0; i < manager.emitter_count(); ++i) particles += manager.emitter(i)->live_count();
  }
  state.SetItemsProcessed(particles);
}
BENCHMARK(BM_ParticleUpdates);

void draw_frame(benchmark::State& state, bool three_d) {
  Quib::InstallSoftwareRasterizer();
  Host host;
  host.three_d = three_d;
  ParticleManager manager;
  fill(manager, spark_image());
  Quib::MemoryImage screen;
  screen.Create(800, 600);
  for (auto _ : state) {
    // The clear is part of the measured frame. Without it the additive sparks would pile up from
    // one frame to the next.
    std::fill(screen.GetBits(), screen.GetBits() + 800 * 600, 0xFF000000u);
    Quib::Graphics g(&screen);
    // The manager is not stepped inside the loop, so each frame draws the same particles.
    manager.draw(g);
    // This is pixel (400, 300), the spawn point of the third emitter: 120 + 140 * 2 = 400.
    benchmark::DoNotOptimize(screen.GetBits()[300 * 800 + 400]);
  }
  int live = 0;
  for (int i = 0; i < manager.emitter_count(); ++i) live += manager.emitter(i)->live_count();
  state.counters["particles"] = live;
}

void BM_DrawFiveEmitters2D(benchmark::State& state) { draw_frame(state, false); }
void BM_DrawFiveEmitters3D(benchmark::State& state) { draw_frame(state, true); }
BENCHMARK(BM_DrawFiveEmitters2D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFiveEmitters3D)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
