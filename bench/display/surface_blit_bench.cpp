// Surface blits of the display image in normal mode on an 800x600 frame, per
// path and destination format, next to pixman's composite of the same pixels
// into a destination of the same format. The counter is Mpixels/s.

#include <benchmark/benchmark.h>
#include <pixman.h>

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

// Times full-frame blits between display images and the matching pixman composites. Both
// benchmarks take a format index and a case as arguments, build their source with Pixels, prepare
// everything before the timed loop and report through SetRate. The case decides the source pixels,
// the tint and the blending on both sides, so a new case has to be handled in both functions.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The two tables are parallel: the first benchmark argument indexes both, and the labels name the
// formats in this order.
const PixelFormat kFormats[] = {kFormatRgb32, kFormat565, kFormat555};
const pixman_format_code_t kPixmanFormats[] = {PIXMAN_x8r8g8b8, PIXMAN_r5g6b5, PIXMAN_x1r5g5b5};

// The values are passed as benchmark arguments and spelled out in the labels, so a change of order
// must be made there too.
enum Case { kCopy, kTranslucent, kMixed, kGreyTint, kColorTint, kHardware, kAdditive, kDirect };

// Fills a frame with a colour pattern that varies by pixel and an alpha chosen by the case, 0xFF
// unless set below. The colours are not premultiplied.
std::vector<uint32_t> Pixels(Case c) {
  std::vector<uint32_t> p(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t a = 0xFF;
      if (c == kTranslucent || c == kDirect) a = 0x80;
      // Works in 16x16 blocks. Along the top row, block 0 is transparent, block 1 has alpha 0x90,
      // block 2 is opaque and block 3 is transparent again.
      if (c == kMixed) a = ((x / 16 + y / 16) % 3 == 0) ? 0 : (((x / 16) % 4 == 1) ? 0x90 : 0xFF);
      p[static_cast<size_t>(y) * kWidth + x] =
          (a << 24) | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x ^ y) & 0xFF);
    }
  return p;
}

void SetRate(benchmark::State& state) {
  state.counters["Mpix/s"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight / 1e6 * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

void BM_SurfaceBlit(benchmark::State& state) {
  const PixelFormat format = kFormats[state.range(0)];
  const auto which = static_cast<Case>(state.range(1));
  DisplayMachine machine;
  machine.desktopFormat = format;
  // The desktop format has to be in place before the display is initialised below, since that is
  // how the format under test reaches it.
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
    const std::vector<uint32_t> d = Pixels(kCopy);
    DDImage dest(display.get());
    dest.SetBits(d.data(), kWidth, kHeight, true);
    dest.EnsureSurface();
    DDImage source(display.get());
    // The tinted and hardware cases start from opaque pixels, so only the tint or the surface sets
    // them apart from a copy. Additive borrows the mixed pixels, and the other cases use their
    // own.
    const std::vector<uint32_t> s =
        Pixels(which == kHardware || which == kGreyTint || which == kColorTint ? kCopy
               : which == kAdditive                                            ? kMixed
                                                                               : which);
    source.SetBits(s.data(), kWidth, kHeight, true);
    // Done before the loop, so that making the source's surface is not timed.
    if (which == kHardware) source.EnsureSurface();
    if (which == kDirect) source.SetDrawFromBits(true);
    const Color color = which == kGreyTint    ? Color(160, 160, 160, 200)
                        : which == kColorTint ? Color(255, 160, 60, 200)
                                              : Color(255, 255, 255);
    const int mode = which == kAdditive ? 1 : 0;
    for (auto _ : state) dest.Blit(&source, 0, 0, Rect(0, 0, kWidth, kHeight), color, mode);
  }
  // The images made on this display have gone with the block above, so the display can be
  // destroyed, and only then is the system reset.
  display.reset();
  DisplaySystem::Get().Reset();
  SetRate(state);
}
BENCHMARK(BM_SurfaceBlit)
    ->ArgsProduct({{0, 1, 2},
                   {kCopy, kTranslucent, kMixed, kGreyTint, kColorTint, kHardware, kAdditive,
                    kDirect}})
    ->ArgNames({"format(0 rgb32,1 565,2 555)",
                "case(0 copy,1 transl,2 mixed,3 grey,4 colour,5 hw,6 add,7 direct)"});

void BM_PixmanComposite(benchmark::State& state) {
  const pixman_format_code_t format = kPixmanFormats[state.range(0)];
  const auto which = static_cast<Case>(state.range(1));
  std::vector<uint32_t> src =
      Pixels(which == kTranslucent || which == kMixed || which == kDirect ? which
             : which == kAdditive                                         ? kMixed
                                                                          : kCopy);
  for (uint32_t& p : src) {  // premultiplied, as pixman wants
    const uint32_t a = p >> 24;
    uint32_t v = a << 24;
    // Scales blue, green and red in turn, rounding to nearest. With alpha 128, a channel of 200
    // becomes (200 * 128 + 127) / 255 = 100, and with alpha 255 a channel is unchanged.
    for (int k = 0; k < 24; k += 8) v |= ((((p >> k) & 0xFF) * a + 127) / 255) << k;
    p = v;
  }
  std::vector<uint32_t> dst(static_cast<size_t>(kWidth) * kHeight);
  // Bytes per pixel despite the name: 4 for the first format and 2 for the others. The buffer is
  // sized for 4, so it is large enough for each.
  const int bpp = PIXMAN_FORMAT_BPP(format) / 8;
  pixman_image_t* source = pixman_image_create_bits(
      which == kCopy || which == kHardware ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, kWidth, kHeight,
      src.data(), kWidth * 4);
  // Pixman wants a stride that is a multiple of four bytes, hence the rounding up. At 800 pixels
  // it changes nothing: 1600 bytes stay 1600.
  pixman_image_t* dest =
      pixman_image_create_bits(format, kWidth, kHeight, dst.data(), ((kWidth * bpp + 3) & ~3));
  pixman_image_t* mask = nullptr;
  if (which == kGreyTint) {
    const pixman_color_t c = {0x7D7D, 0x7D7D, 0x7D7D, 0xC8C8};
    mask = pixman_image_create_solid_fill(&c);
  } else if (which == kColorTint) {
    const pixman_color_t c = {0xC8C8, 0x7D7D, 0x2F2F, 0xC8C8};
    mask = pixman_image_create_solid_fill(&c);
    pixman_image_set_component_alpha(mask, 1);
  }
  const pixman_op_t op = which == kCopy || which == kHardware ? PIXMAN_OP_SRC
                         : which == kAdditive                 ? PIXMAN_OP_ADD
                                                              : PIXMAN_OP_OVER;
  for (auto _ : state) {
    pixman_image_composite32(op, source, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  if (mask != nullptr) pixman_image_unref(mask);
  pixman_image_unref(source);
  pixman_image_unref(dest);
  SetRate(state);
}
// kHardware is left out because it would repeat kCopy: the same pixels, source format and
// operator.
BENCHMARK(BM_PixmanComposite)
    ->ArgsProduct({{0, 1, 2},
                   {kCopy, kTranslucent, kMixed, kGreyTint, kColorTint, kAdditive, kDirect}})
    ->ArgNames({"format(0 rgb32,1 565,2 555)",
                "case(0 copy,1 transl,2 mixed,3 grey,4 colour,6 add,7 direct)"});

}  // namespace

BENCHMARK_MAIN();
