// Load-time costs of the software image's derived forms: the display-format
// copy, palettizing and releasing the bits, on a screen-sized and a large image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/native_display.h"

namespace {

// Translucent-edged sprite-like content: few colours, so it palettizes.
std::vector<uint32_t> Pixels(int w, int h, int colours) {
  // The cast comes before the multiplication, so the product is computed in size_t, not int.
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each 7 x 5 block has one value: x = 10, y = 7 gives 1 + 1 * 3 = 4. The remainder keeps k
      // below colours, so 200 gives at most 200 different pixels.
      const uint32_t k = static_cast<uint32_t>(((x / 7) + (y / 5) * 3) % colours);
      // The shift keeps only the low 8 bits of k * 37 as alpha. For k = 7 that is 259, so alpha 3,
      // and the pixel is 0x03071523. With k up to 199 the colour part stays below 2^24 and cannot
      // spill into alpha.
      p[static_cast<size_t>(y) * w + x] = ((k * 37u) << 24) | (k * 0x010305u);
    }
  return p;
}

// Call it after the loop, when the iteration count is final. Items are pixels, 480000 per
// iteration at 800 x 600, so rates of both sizes compare directly.
void SetSize(benchmark::State& state, int w, int h) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

void BM_GetDisplayFormatBits(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<uint32_t> pixels = Pixels(w, h, 200);
  Quib::MemoryImage image(nullptr);
  image.SetBits(pixels.data(), w, h, true);
  for (auto _ : state) {
    // Marks the copy stale; without this, later iterations could just get the copy made by the
    // first.
    image.MarkBitsChanged();
    benchmark::DoNotOptimize(image.GetDisplayFormatBits(&Quib::DefaultDisplayFormat()));
  }
  SetSize(state, w, h);
}

void BM_Palettize(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<uint32_t> pixels = Pixels(w, h, 200);
  Quib::MemoryImage image(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    // Restores the full-colour bits outside the timing, so each pass palettizes the same input and
    // not its own result.
    image.SetBits(pixels.data(), w, h, true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(image.Palettize());
  }
  SetSize(state, w, h);
}

void BM_ReleaseBits(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<uint32_t> pixels = Pixels(w, h, 200);
  Quib::MemoryImage image(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass needs bits to release, so they are set again, untimed.
    image.SetBits(pixels.data(), w, h, true);
    state.ResumeTiming();
    image.ReleaseBits();
  }
  SetSize(state, w, h);
}

// The way back: bits rebuilt from the display-format copy.
void BM_GetBitsAfterRelease(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::vector<uint32_t> pixels = Pixels(w, h, 200);
  Quib::MemoryImage image(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    image.SetBits(pixels.data(), w, h, true);
    // Releasing is untimed too, so only the rebuild in GetBits is measured; without it the bits
    // would still be there.
    image.ReleaseBits();
    state.ResumeTiming();
    benchmark::DoNotOptimize(image.GetBits());
  }
  SetSize(state, w, h);
}

}  // namespace

BENCHMARK(BM_GetDisplayFormatBits)
    ->Args({800, 600})
    ->Args({2048, 2048})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Palettize)->Args({800, 600})->Args({2048, 2048})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseBits)->Args({800, 600})->Args({2048, 2048})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetBitsAfterRelease)
    ->Args({800, 600})
    ->Args({2048, 2048})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
