// The display's present of an 800x600 frame in a window (draw surface to the
// primary surface, then into the headless window's copy), at 32 bits and at
// 5-6-5, beside SDL2's software blit of the same frame between two surfaces of
// that format (one copy, where the present makes two). And the time the
// display lock is held for one software-cursor move.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"
#include "platform/headless/headless_display_window.h"

namespace {

using namespace platform;

struct Display {
  explicit Display(const PixelFormat& format) : window(800, 600) {
    DisplayMachine machine;
    machine.desktopFormat = format;
    DisplaySystem::Get().Reset(machine);
    settings.width = 800;
    settings.height = 600;
    display = std::make_unique<Quib::DDInterface>(&host, &settings);
    ok = display->Init(&window, true) == Quib::DDInterface::RESULT_OK;
    // A frame of varied pixels.
    SurfaceDesc d;
    if (ok && !Failed(display->drawSurface->Lock(nullptr, &d, kLockWait))) {
      for (int y = 0; y < d.height; ++y) {
        auto* row = static_cast<uint8_t*>(d.pixels) + y * d.pitch;
        for (int i = 0; i < d.pitch; ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
      }
      (void)display->drawSurface->Unlock(nullptr);
    }
  }
  ~Display() {
    display.reset();
    DisplaySystem::Get().Reset();
  }
  Quib::ImageHost host;
  Quib::DisplaySettings settings;
  HeadlessDisplayWindow window;
  std::unique_ptr<Quib::DDInterface> display;
  bool ok = false;
};

void Present(benchmark::State& state, const PixelFormat& format) {
  Display d(format);
  if (!d.ok) {
    state.SkipWithError("display did not initialise");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(d.display->Redraw());
}
void BM_Present32(benchmark::State& state) { Present(state, kFormatRgb32); }
void BM_Present565(benchmark::State& state) { Present(state, kFormat565); }
BENCHMARK(BM_Present32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present565)->Unit(benchmark::kMillisecond);

void SdlBlit(benchmark::State& state, int bits, uint32_t r, uint32_t g, uint32_t b) {
  SDL_Surface* src = SDL_CreateRGBSurface(0, 800, 600, bits, r, g, b, 0);
  SDL_Surface* dst = SDL_CreateRGBSurface(0, 800, 600, bits, r, g, b, 0);
  auto* p = static_cast<uint8_t*>(src->pixels);
  for (int i = 0; i < src->pitch * 600; ++i) p[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    SDL_BlitSurface(src, nullptr, dst, nullptr);
    benchmark::DoNotOptimize(dst->pixels);
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
void BM_SdlBlit32(benchmark::State& state) { SdlBlit(state, 32, 0xFF0000, 0xFF00, 0xFF); }
void BM_SdlBlit565(benchmark::State& state) { SdlBlit(state, 16, 0xF800, 0x7E0, 0x1F); }
BENCHMARK(BM_SdlBlit32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlBlit565)->Unit(benchmark::kMillisecond);

// One move of the cursor on the screen: the whole call runs under the display lock.
void CursorMove(benchmark::State& state, const PixelFormat& format) {
  Display d(format);
  Quib::MemoryImage cursor(&d.host);
  std::vector<uint32_t> pixels(32 * 32);
  for (int i = 0; i < 32 * 32; ++i) pixels[i] = (i % 3 == 0) ? 0 : 0xFF102030u + i;
  cursor.SetBits(pixels.data(), 32, 32, true);
  d.display->SetCursorImage(&cursor);
  d.display->MoveCursor(400, 300);
  (void)d.display->Redraw();
  int step = 0;
  for (auto _ : state) {
    ++step;
    d.display->MoveCursor(400 + (step % 20) - 10, 300 + (step % 14) - 7);
  }
  d.display->SetCursorImage(nullptr);
}
void BM_CursorMove32(benchmark::State& state) { CursorMove(state, kFormatRgb32); }
void BM_CursorMove565(benchmark::State& state) { CursorMove(state, kFormat565); }
BENCHMARK(BM_CursorMove32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMove565)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
