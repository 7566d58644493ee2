// Fill rate of the software triangle rasterizer per routine family and per
// destination format (0x888, 0x8888, 0x565, 0x555) on an 800x600 target, side
// by side with pixman's transformed composite (plain, and through a solid mask
// of the draw colour for the tinted families) and SDL2's software
// SDL_RenderGeometry into the same formats. Every case covers the whole target
// with one textured (or vertex-coloured) quad: the counter is Mpixels/s.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/rasterize_triangles.h"
#include "framework/rasterizer/triangle_routines.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTexture = 256;
constexpr double kPixels = static_cast<double>(kWidth) * kHeight;

std::vector<uint32_t> MakeTexels(bool withAlpha) {
  std::vector<uint32_t> texels(kTexture * kTexture);
  for (int y = 0; y < kTexture; ++y) {
    for (int x = 0; x < kTexture; ++x) {
      const uint32_t alpha = withAlpha ? static_cast<uint32_t>((x ^ y) & 0xFF) : 0xFFu;
      texels[y * kTexture + x] = (alpha << 24) | (static_cast<uint32_t>(x) << 16) |
                                 (static_cast<uint32_t>(y) << 8) | static_cast<uint32_t>(x ^ y);
    }
  }
  return texels;
}

void SetRate(benchmark::State& state) {
  state.counters["Mpix/s"] = benchmark::Counter(
      kPixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// --- This rasterizer -----------------------------------------------------

// What a case draws: with a texture (of varied alpha or opaque, sampled
// nearest or bilinear), tinted by the draw colour, with vertex colours.
struct Family {
  const char* name;
  bool textured;
  bool alpha;
  bool bilinear;
  bool tinted;
  bool shaded;
};
const Family kFamilies[] = {
    {"Shade", false, false, false, false, true},
    {"ShadeTint", false, false, false, true, true},
    {"Tex", true, false, false, false, false},
    {"TexTint", true, false, false, true, false},
    {"TexShadeTint", true, false, false, true, true},
    {"TexBlend", true, true, false, false, false},
    {"TexBlendTint", true, true, false, true, false},
    {"TexBlendShadeTint", true, true, false, true, true},
    {"TexBlendBilinear", true, false, true, false, false},
    {"TexBlendTintBilinear", true, false, true, true, false},
    {"TexBlendShadeTintBilinear", true, false, true, true, true},
};

// The destination formats, as the rasterizer, pixman and SDL2 name them.
struct DestinationFormat {
  const char* name;
  int32_t id;
  int pixelSize;
  pixman_format_code_t pixman;
  uint32_t sdl;
};
const DestinationFormat kFormats[] = {
    {"888", 0x888, 4, PIXMAN_x8r8g8b8, SDL_PIXELFORMAT_XRGB8888},
    {"8888", 0x8888, 4, PIXMAN_a8r8g8b8, SDL_PIXELFORMAT_ARGB8888},
    {"565", 0x565, 2, PIXMAN_r5g6b5, SDL_PIXELFORMAT_RGB565},
    {"555", 0x555, 2, PIXMAN_x1r5g5b5, SDL_PIXELFORMAT_XRGB1555},
};

void BM_Rasterizer(benchmark::State& state) {
  static bool initialised = (Quib::InitTriangleRoutines(), true);
  (void)initialised;
  const Family& family = kFamilies[state.range(0)];
  const DestinationFormat& format = kFormats[state.range(1)];

  const std::vector<uint32_t> texels = MakeTexels(family.alpha);
  Quib::MemoryImage texture(nullptr);
  texture.SetBits(texels.data(), kTexture, kTexture);
  // Big enough for either pixel size; half transparent grey under 0x8888.
  std::vector<uint32_t> dest(kWidth * kHeight, 0x80202020);
  const Quib::Color color = family.tinted ? Quib::Color(200, 180, 255, 160) : Quib::Color::White();
  Quib::TexVertex quad[4];
  const float xs[4] = {0, kWidth, 0, kWidth};
  const float ys[4] = {0, 0, kHeight, kHeight};
  const uint32_t colors[4] = {0xFFFF0000, 0xF000FF00, 0xE00000FF, 0xFFFFFFFF};
  for (int i = 0; i < 4; ++i) {
    quad[i].x = xs[i] - 0.5f;
    quad[i].y = ys[i] - 0.5f;
    quad[i].u = xs[i] / kWidth;
    quad[i].v = ys[i] / kHeight;
    quad[i].color = colors[i];
  }
  for (auto _ : state) {
    Quib::RasterizeTriangles(quad, 4, family.textured ? &texture : nullptr, color, 0,
                             Quib::Rect(0, 0, kWidth, kHeight), dest.data(),
                             kWidth * format.pixelSize, format.id, family.bilinear, family.shaded);
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

const bool registered = [] {
  for (int64_t format = 0; format < 4; ++format) {
    for (int64_t family = 0; family < static_cast<int64_t>(std::size(kFamilies)); ++family) {
      benchmark::RegisterBenchmark(
          (std::string("BM_Rasterizer") + kFormats[format].name + "/" + kFamilies[family].name)
              .c_str(),
          BM_Rasterizer)
          ->Args({family, format})
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

// --- pixman: the texture composited through a scaling matrix ---------------

// With tinted, the texture goes through a solid mask of the tinted families'
// draw colour with component alpha: each channel times its own factor, the
// peer of the tinted families.
void PixmanTransformed(benchmark::State& state, bool tinted) {
  const bool alpha = state.range(0) != 0;
  const bool bilinear = state.range(1) != 0;
  const DestinationFormat& format = kFormats[state.range(2)];
  std::vector<uint32_t> texels = MakeTexels(alpha);
  std::vector<uint32_t> dest(kWidth * kHeight, 0x80202020);
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kTexture, kTexture, texels.data(), kTexture * 4);
  pixman_image_t* dst = pixman_image_create_bits(format.pixman, kWidth, kHeight, dest.data(),
                                                 kWidth * format.pixelSize);
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(kTexture) / kWidth),
                              pixman_double_to_fixed(double(kTexture) / kHeight));
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr,
                          0);
  const pixman_op_t op = alpha || bilinear || tinted ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
  pixman_image_t* mask = nullptr;
  if (tinted) {
    const pixman_color_t tint = {200 * 257, 180 * 257, 255 * 257, 160 * 257};
    mask = pixman_image_create_solid_fill(&tint);
    pixman_image_set_component_alpha(mask, 1);
  }
  for (auto _ : state) {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  if (mask != nullptr) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  SetRate(state);
}

void BM_PixmanTransformed(benchmark::State& state) { PixmanTransformed(state, false); }
void BM_PixmanTransformedTinted(benchmark::State& state) { PixmanTransformed(state, true); }
// The three peer cases (opaque, alpha, alpha with bilinear or texture) in every
// format: 0 for 32-bit RGB, 1 with alpha, 2 for 5-6-5, 3 for 5-5-5.
void PeerCases(benchmark::internal::Benchmark* b) {
  for (int64_t format = 0; format < 4; ++format) {
    b->Args({0, 0, format});
    b->Args({1, 0, format});
    b->Args({1, 1, format});
  }
}

BENCHMARK(BM_PixmanTransformed)
    ->ArgNames({"alpha", "bilinear", "format"})
    ->Apply(PeerCases)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanTransformedTinted)
    ->ArgNames({"alpha", "bilinear", "format"})
    ->Apply(PeerCases)
    ->Unit(benchmark::kMillisecond);

// --- SDL2 software renderer: SDL_RenderGeometry ----------------------------

void BM_SdlRenderGeometry(benchmark::State& state) {
  const bool textured = state.range(0) != 0;
  const bool alpha = state.range(1) != 0;
  const DestinationFormat& format = kFormats[state.range(2)];
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, format.pixelSize * 8, format.sdl);
  SDL_Renderer* renderer = target != nullptr ? SDL_CreateSoftwareRenderer(target) : nullptr;
  if (renderer == nullptr) {
    state.SkipWithError("no SDL software renderer");
    if (target != nullptr) SDL_FreeSurface(target);
    return;
  }
  std::vector<uint32_t> texels = MakeTexels(alpha);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, kTexture, kTexture);
  SDL_UpdateTexture(texture, nullptr, texels.data(), kTexture * 4);
  SDL_SetTextureBlendMode(texture, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_Vertex vertices[4];
  const float xs[4] = {0, kWidth, 0, kWidth};
  const float ys[4] = {0, 0, kHeight, kHeight};
  const SDL_Color colors[4] = {
      {255, 0, 0, 255}, {0, 255, 0, 240}, {0, 0, 255, 224}, {255, 255, 255, 255}};
  for (int i = 0; i < 4; ++i) {
    vertices[i].position = {xs[i], ys[i]};
    vertices[i].color = textured ? SDL_Color{255, 255, 255, 255} : colors[i];
    vertices[i].tex_coord = {xs[i] / kWidth, ys[i] / kHeight};
  }
  const int indices[6] = {0, 1, 2, 1, 3, 2};
  for (auto _ : state) {
    SDL_RenderGeometry(renderer, textured ? texture : nullptr, vertices, 4, indices, 6);
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(target->pixels);
    benchmark::ClobberMemory();
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
  SetRate(state);
}
BENCHMARK(BM_SdlRenderGeometry)
    ->ArgNames({"textured", "alpha", "format"})
    ->Apply(PeerCases)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
