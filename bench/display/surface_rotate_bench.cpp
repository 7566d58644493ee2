// Rotated (bilinear) and filtered-stretch blits of the display image into an
// 800x600 frame, per destination format, next to pixman's transformed
// composite (bilinear filter) of the same pixels. The counter is Mpixels/s of
// destination pixels covered.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"
#include "platform/headless/headless_display_window.h"

namespace {

using namespace platform;
using Quib::Color;
using Quib::DDImage;
using Quib::Rect;

// Times a rotated and a stretched draw of one square source, first through the display image and
// then through pixman. Both benchmarks take a format index and a case, share SourcePixels and
// kAngle, and report through SetRate, which counts the pixels that Covered gives for the case. The
// pixman side has to rebuild by matrix the placement that the display image takes as plain
// arguments, so the two must be changed together.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSource = 400;  // the source is kSource x kSource
constexpr double kAngle = 0.5;

// Parallel tables, both indexed by the first benchmark argument.
const PixelFormat kFormats[] = {kFormatRgb32, kFormat565, kFormat555};
const pixman_format_code_t kPixmanFormats[] = {PIXMAN_x8r8g8b8, PIXMAN_r5g6b5, PIXMAN_x1r5g5b5};

enum Case { kRotate, kStretch };

std::vector<uint32_t> SourcePixels() {
  std::vector<uint32_t> p(static_cast<size_t>(kSource) * kSource);
  for (int y = 0; y < kSource; ++y)
    for (int x = 0; x < kSource; ++x) {
      // Blocks of 20x20 pixels, a quarter of them half transparent along diagonals, so the filter
      // also meets edges between two alphas.
      const uint32_t a = ((x / 20 + y / 20) % 4 == 0) ? 0x80 : 0xFF;
      p[static_cast<size_t>(y) * kSource + x] =
          (a << 24) | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x ^ y) & 0xFF);
    }
  return p;
}

// Destination pixels the draw covers: the turned square, or the whole frame.
double Covered(Case c) {
  // Turning keeps the area, so the square counts as 400 * 400 = 160000 pixels. This holds because
  // it fits in the frame: at 0.5 radians it reaches about 271 pixels from the centre (400, 300)
  // each way.
  return c == kRotate ? static_cast<double>(kSource) * kSource
                      : static_cast<double>(kWidth) * kHeight;
}

void SetRate(benchmark::State& state, Case c) {
  state.counters["Mpix/s"] = benchmark::Counter(
      Covered(c) / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SurfaceTransform(benchmark::State& state) {
  const PixelFormat format = kFormats[state.range(0)];
  const auto which = static_cast<Case>(state.range(1));
  DisplayMachine machine;
  machine.desktopFormat = format;
  // Set before the display is initialised, so that it comes up in the format under test.
  DisplaySystem::Get().Reset(machine);
  Quib::ImageHost host;
  Quib::DisplaySettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  HeadlessDisplayWindow window(kWidth, kHeight);
  auto display = std::make_unique<Quib::DDInterface>(&host, &settings);
  if (display->Init(&window, true) != Quib::DDInterface::RESULT_OK) {
    state.SkipWithError("no display");
    return;
  }
  {
    const std::vector<uint32_t> d(static_cast<size_t>(kWidth) * kHeight, 0xFF204060);
    DDImage dest(display.get());
    dest.SetBits(d.data(), kWidth, kHeight, true);
    dest.EnsureSurface();
    const std::vector<uint32_t> s = SourcePixels();
    Quib::MemoryImage source(&host);
    source.SetBits(s.data(), kSource, kSource, true);
    const Rect all(0, 0, kWidth, kHeight), from(0, 0, kSource, kSource);
    for (auto _ : state) {
      if (which == kRotate)
        dest.BlitRotated(&source, 200, 100, from, all, Color(255, 255, 255), 0, kAngle, 200, 200);
      else
        dest.BlitStretched(&source, all, from, all, Color(255, 255, 255), 0, false);
    }
  }
  // The destination and source images are already gone with the block above, so nothing still
  // refers to the display or the host's use of it.
  display.reset();
  DisplaySystem::Get().Reset();
  SetRate(state, which);
}
BENCHMARK(BM_SurfaceTransform)
    ->ArgsProduct({{0, 1, 2}, {kRotate, kStretch}})
    ->ArgNames({"format", "case"});

void BM_PixmanTransform(benchmark::State& state) {
  const pixman_format_code_t format = kPixmanFormats[state.range(0)];
  const auto which = static_cast<Case>(state.range(1));
  std::vector<uint32_t> src = SourcePixels();
  for (uint32_t& p : src) {  // premultiplied, as pixman wants
    const uint32_t a = p >> 24;
    uint32_t v = a << 24;
    // Rounds to nearest: with alpha 0x80, a channel of 255 becomes (255 * 128 + 127) / 255 = 128.
    // The filter then averages colours already weighted by their alpha.
    for (int k = 0; k < 24; k += 8) v |= ((((p >> k) & 0xFF) * a + 127) / 255) << k;
    p = v;
  }
  const int bpp = PIXMAN_FORMAT_BPP(format) / 8;
  std::vector<uint32_t> dst(static_cast<size_t>(kWidth) * kHeight);
  pixman_image_t* source =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kSource, kSource, src.data(), kSource * 4);
  pixman_image_t* dest =
      pixman_image_create_bits(format, kWidth, kHeight, dst.data(), ((kWidth * bpp + 3) & ~3));
  pixman_transform_t t;
  if (which == kRotate) {
    // Destination to source: about the source's centre, placed at (200, 100).
    pixman_transform_init_identity(&t);
    // Each call adds its step after the ones before, so the order matters: move the pivot to the
    // origin, turn, then move to the source's centre. Destination (400, 300) goes to (0, 0) and on
    // to (200, 200), while (500, 300) samples about (287.8, 247.9). The null argument skips the
    // inverse matrix, which isn't needed.
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-400),
                               pixman_double_to_fixed(-300));
    pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(kAngle)),
                            pixman_double_to_fixed(std::sin(kAngle)));
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(200),
                               pixman_double_to_fixed(200));
  } else {
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  }
  pixman_image_set_transform(source, &t);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // The box that can hold the square at any angle: its diagonal is 400 * 1.4142, rounded up to
  // 566, and 83 is half of the extra 166. It starts at (117, 17), so its centre is 117 + 283 = 400
  // and 17 + 283 = 300.
  const int x = which == kRotate ? 200 - 83 : 0, y = which == kRotate ? 100 - 83 : 0;
  const int w = which == kRotate ? 566 : kWidth, h = which == kRotate ? 566 : kHeight;
  for (auto _ : state) {
    // The same x and y are given for source and destination, so the matrix receives true frame
    // coordinates. With a source origin of 0, the picture would be shifted by the box's corner.
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, x, y, 0, 0, x, y, w, h);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(dest);
  SetRate(state, which);
}
BENCHMARK(BM_PixmanTransform)
    ->ArgsProduct({{0, 1, 2}, {kRotate, kStretch}})
    ->ArgNames({"format", "case"});

}  // namespace

BENCHMARK_MAIN();
