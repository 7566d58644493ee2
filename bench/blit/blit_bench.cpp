// Software image blits, fills, rotation and stretches on an 800x600 target,
// side by side in one run with pixman's composite of the same pixels (OVER,
// ADD, solid masks for tints, transforms for rotation and scaling) and with
// memcpy of the same bytes, the physical limit of the opaque copy. The
// counter is Mpixels/s of destination.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/bench_pixels.h"
#include "framework/graphics/memory_image.h"

namespace {

using Quib::Color;
using Quib::MemoryImage;
using Quib::Rect;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// A double, so the rates are computed in floating point; 480,000 pixels.
constexpr double kPixels = static_cast<double>(kWidth) * kHeight;
const Color kWhite(255, 255, 255, 255);

// kIsRate divides the total by the measured time: 1000 passes over the full target in half a
// second are 0.48 x 1000 / 0.5 = 960 Mpix/s.
void SetRate(benchmark::State& state, double pixels = kPixels) {
  state.counters["Mpix/s"] = benchmark::Counter(
      pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Source kinds: opaque, translucent (alpha 128 everywhere), a sprite sheet
// mix of opaque, translucent and transparent runs.
using SourceKind = bench::PixelKind;
using bench::kMixed;
using bench::kOpaque;
using bench::kTranslucent;
using bench::Premultiplied;

// Both image structs below draw their pixels from here with the same last argument, so the two
// libraries work on the same picture.
std::vector<uint32_t> MakePixels(int w, int h, SourceKind kind) {
  return bench::MakePixels(w, h, kind, 16);
}

// The destination holds opaque pixels in either case; `opaqueDest` changes just the second flag.
// The fast and general translucent cases therefore differ in that flag alone, not in their pixels.
struct Images {
  MemoryImage source{nullptr};
  MemoryImage dest{nullptr};
  Images(int sw, int sh, SourceKind kind, bool opaqueDest) {
    const std::vector<uint32_t> s = MakePixels(sw, sh, kind);
    source.SetBits(s.data(), sw, sh, true);
    const std::vector<uint32_t> d = MakePixels(kWidth, kHeight, kOpaque);
    dest.SetBits(d.data(), kWidth, kHeight, true);
    if (opaqueDest)
      dest.SetForcedAlphaFlags(false, false);
    else
      dest.SetForcedAlphaFlags(false, true);
  }
};

// pixman neither copies nor frees the bits it is given, so the vectors must live as long as the
// images and must not be resized. The destructor releases the images before the members, and with
// them the pixels, go away.
struct PixmanImages {
  std::vector<uint32_t> srcPixels, destPixels;
  pixman_image_t* source = nullptr;
  pixman_image_t* dest = nullptr;
  PixmanImages(int sw, int sh, SourceKind kind) {
    // pixman's operators expect colours already multiplied by alpha.
    srcPixels = Premultiplied(MakePixels(sw, sh, kind));
    destPixels = MakePixels(kWidth, kHeight, kOpaque);
    // The x8 format tells pixman that there is no alpha to look at, so OVER with an opaque source
    // can be done as a plain copy.
    source = pixman_image_create_bits(kind == kOpaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, sw, sh,
                                      srcPixels.data(), sw * 4);
    dest =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, destPixels.data(), kWidth * 4);
  }
  ~PixmanImages() {
    pixman_image_unref(source);
    pixman_image_unref(dest);
  }
};

// --- Copies and blits ----------------------------------------------------

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint32_t> src = MakePixels(kWidth, kHeight, kOpaque);
  std::vector<uint32_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    // Makes the compiler assume that the written pixels are read, so the copy is not optimised
    // away.
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_Memcpy);

// The values are the benchmark arguments and are spelled out in the ArgNames text below, so a new
// or moved case needs that text changed too.
enum BlitCase {
  kOpaqueCopy,
  kTranslucentFast,
  kTranslucentGeneral,
  kMixedFast,
  kGreyTint,
  kColorTint,
  kAdditive
};

// Turns the case number into source, destination flag, tint and mode. kColorTint, for example,
// gives a translucent source, opaqueDest false, the orange tint and normal drawing; kAdditive
// differs in source and mode and keeps white.
void BM_Blit(benchmark::State& state) {
  const auto which = static_cast<BlitCase>(state.range(0));
  const SourceKind kind = which == kOpaqueCopy || which == kAdditive ? kOpaque
                          : which == kMixedFast                      ? kMixed
                                                                     : kTranslucent;
  const bool opaqueDest = which == kOpaqueCopy || which == kTranslucentFast || which == kMixedFast;
  Images img(kWidth, kHeight, kind, opaqueDest);
  const Color color = which == kGreyTint    ? Color(160, 160, 160, 200)
                      : which == kColorTint ? Color(255, 160, 60, 200)
                                            : kWhite;
  const int mode = which == kAdditive ? Quib::DRAWMODE_ADDITIVE : Quib::DRAWMODE_NORMAL;
  for (auto _ : state) {
    // The destination is not restored between passes, so blending works on the result of the pass
    // before; restoring it would add a copy to the measured time.
    img.dest.Blit(&img.source, 0, 0, Rect(0, 0, kWidth, kHeight), color, mode);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_Blit)
    ->Arg(kOpaqueCopy)
    ->Arg(kTranslucentFast)
    ->Arg(kTranslucentGeneral)
    ->Arg(kMixedFast)
    ->Arg(kGreyTint)
    ->Arg(kColorTint)
    ->Arg(kAdditive)
    ->ArgNames({"case(0 copy,1 transl fast,2 transl general,3 mixed,4 grey,5 colour,6 add)"});

// Numbered like the blit cases, with the same tie to the ArgNames text, but the numbers do not
// match theirs: opaque over is 1 here, and 1 there is a translucent blit.
enum PixmanCase {
  kPixSrc,
  kPixOverOpaque,
  kPixOverTranslucent,
  kPixOverMixed,
  kPixOverMask,
  kPixOverColorMask,
  kPixAdd
};

void BM_Pixman(benchmark::State& state) {
  const auto which = static_cast<PixmanCase>(state.range(0));
  const SourceKind kind = which == kPixSrc || which == kPixOverOpaque || which == kPixAdd ? kOpaque
                          : which == kPixOverMixed                                        ? kMixed
                                                   : kTranslucent;
  PixmanImages img(kWidth, kHeight, kind);
  pixman_image_t* mask = nullptr;
  if (which == kPixOverMask) {
    // pixman colours have 16 bits per channel; repeating the byte 200 (0xC8) widens it exactly.
    // Without component alpha the mask's alpha alone counts, so the source is scaled by 200/255.
    const pixman_color_t c = {0xC8C8, 0xC8C8, 0xC8C8, 0xC8C8};
    mask = pixman_image_create_solid_fill(&c);
  } else if (which == kPixOverColorMask) {
    // The orange tint (255, 160, 60) multiplied by its alpha 200: 160 x 200 / 255 is 125 (0x7D)
    // and 60 x 200 / 255 is 47 (0x2F).
    const pixman_color_t c = {0xC8C8, 0x7D7D, 0x2F2F, 0xC8C8};
    mask = pixman_image_create_solid_fill(&c);
    // Each mask channel now scales its own colour channel; otherwise the tint would be lost and
    // the alpha alone applied.
    pixman_image_set_component_alpha(mask, 1);
  }
  const pixman_op_t op = which == kPixSrc   ? PIXMAN_OP_SRC
                         : which == kPixAdd ? PIXMAN_OP_ADD
                                            : PIXMAN_OP_OVER;
  for (auto _ : state) {
    pixman_image_composite32(op, img.source, mask, img.dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  if (mask != nullptr) pixman_image_unref(mask);
  SetRate(state);
}
BENCHMARK(BM_Pixman)
    ->Arg(kPixSrc)
    ->Arg(kPixOverOpaque)
    ->Arg(kPixOverTranslucent)
    ->Arg(kPixOverMixed)
    ->Arg(kPixOverMask)
    ->Arg(kPixOverColorMask)
    ->Arg(kPixAdd)
    ->ArgNames(
        {"case(0 src,1 over opaque,2 over transl,3 over mixed,4 grey mask,5 colour mask,6 add)"});

// --- Fills ---------------------------------------------------------------

void BM_FillRect(benchmark::State& state) {
  const bool translucent = state.range(0) != 0;
  // A fill reads no source, so one pixel is enough to satisfy the constructor.
  Images img(1, 1, kOpaque, true);
  const Color color = translucent ? Color(40, 120, 200, 128) : Color(40, 120, 200);
  for (auto _ : state) {
    img.dest.FillRect(Rect(0, 0, kWidth, kHeight), color, 0);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_FillRect)->Arg(0)->Arg(1)->ArgNames({"translucent"});

void BM_PixmanFill(benchmark::State& state) {
  const bool translucent = state.range(0) != 0;
  PixmanImages img(1, 1, kOpaque);
  // The same colours as in BM_FillRect. The translucent one is multiplied by alpha 128 first: (40,
  // 120, 200) becomes (20, 60, 100), or 0x14, 0x3C, 0x64.
  const pixman_color_t c = translucent ? pixman_color_t{0x1414, 0x3C3C, 0x6464, 0x8080}
                                       : pixman_color_t{0x2828, 0x7878, 0xC8C8, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&c);
  for (auto _ : state) {
    // An opaque fill replaces the pixels with SRC, while the translucent one has to read and blend
    // the destination with OVER.
    pixman_image_composite32(translucent ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, solid, nullptr, img.dest,
                             0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  SetRate(state);
}
BENCHMARK(BM_PixmanFill)->Arg(0)->Arg(1)->ArgNames({"translucent"});

// --- Rotation ------------------------------------------------------------

constexpr double kAngle = 0.3;

void BM_BlitRotated(benchmark::State& state) {
  Images img(kWidth, kHeight, kOpaque, true);
  const Rect clip(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    // Turns about the centre of the target, (400, 300). The corners that the turned image leaves
    // uncovered still count in the rate, since it is taken over the full target.
    img.dest.BlitRotated(&img.source, 0, 0, Rect(0, 0, kWidth, kHeight), clip, kWhite, 0, kAngle,
                         kWidth / 2.0f, kHeight / 2.0f);
    benchmark::ClobberMemory();
  }
  SetRate(state);  // per 800x600 target, as pixman's
}
BENCHMARK(BM_BlitRotated);

void BM_PixmanRotatedBilinear(benchmark::State& state) {
  PixmanImages img(kWidth, kHeight, kOpaque);
  // Destination to source: about the centre by the same angle.
  pixman_transform_t t;
  // Sets the last row to (0, 0, 1), which the assignments below leave alone, so the transform
  // stays affine.
  pixman_transform_init_identity(&t);
  const double c = std::cos(kAngle), s = std::sin(kAngle);
  const double cx = kWidth / 2.0, cy = kHeight / 2.0;
  t.matrix[0][0] = pixman_double_to_fixed(c);
  t.matrix[0][1] = pixman_double_to_fixed(-s);
  // The offsets keep the centre in place: for (400, 300), 400c - 300s + (400 - 400c + 300s) is 400
  // again. Without them the picture would turn about the top left corner.
  t.matrix[0][2] = pixman_double_to_fixed(cx - c * cx + s * cy);
  t.matrix[1][0] = pixman_double_to_fixed(s);
  t.matrix[1][1] = pixman_double_to_fixed(c);
  t.matrix[1][2] = pixman_double_to_fixed(cy - s * cx - c * cy);
  pixman_image_set_transform(img.source, &t);
  pixman_image_set_filter(img.source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    // Samples outside the source are transparent by default, and OVER then leaves the destination
    // as it is.
    pixman_image_composite32(PIXMAN_OP_OVER, img.source, nullptr, img.dest, 0, 0, 0, 0, 0, 0,
                             kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_PixmanRotatedBilinear);

// --- Stretches -----------------------------------------------------------

// range(0): 0 halves (1600x1200 source), 1 doubles (400x300 source);
// range(1): 1 fast (nearest pixel), 0 filtered.
void BM_BlitStretched(benchmark::State& state) {
  const bool halve = state.range(0) == 0;
  const bool fast = state.range(1) != 0;
  // The target size is fixed and the source varies, so the rates of halving and doubling count the
  // same 480,000 destination pixels.
  const int sw = halve ? kWidth * 2 : kWidth / 2, sh = halve ? kHeight * 2 : kHeight / 2;
  Images img(sw, sh, kOpaque, true);
  const Rect all(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    // `all` serves as both the destination and the clip, so nothing is cut off.
    img.dest.BlitStretched(&img.source, all, Rect(0, 0, sw, sh), all, kWhite, 0, fast);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_BlitStretched)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->ArgNames({"double", "fast"});

void BM_PixmanScaled(benchmark::State& state) {
  const bool halve = state.range(0) == 0;
  const bool nearest = state.range(1) != 0;
  const int sw = halve ? kWidth * 2 : kWidth / 2, sh = halve ? kHeight * 2 : kHeight / 2;
  PixmanImages img(sw, sh, kOpaque);
  pixman_transform_t t;
  // The transform goes from destination to source, so halving needs the factor 1600 / 800 = 2 and
  // doubling 400 / 800 = 0.5.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(sw) / kWidth),
                              pixman_double_to_fixed(static_cast<double>(sh) / kHeight));
  pixman_image_set_transform(img.source, &t);
  // Nearest stands beside the fast stretch and bilinear beside the filtered one, so equal
  // arguments in the two benchmarks can be compared.
  pixman_image_set_filter(img.source, nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                          nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, img.source, nullptr, img.dest, 0, 0, 0, 0, 0, 0,
                             kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_PixmanScaled)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->ArgNames({"double", "nearest"});

}  // namespace

BENCHMARK_MAIN();
