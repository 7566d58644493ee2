#pragma once
// Fill routines for 32-bit RGB destinations (format 0x888), and the 32-bit
// routines that block shares with the 0x8888 block.
//
// Each routine is the span walk specialised with one step that draws whole
// spans through the span kernels; the step is put together at compile time
// from a texel fetch, a set of colour factors, the source of the pixel's
// alpha, the store rule of its family and the pixel format's kernels. The
// other formats (fill_routines_8888.h, fill_routines_16.h) reuse the fetches,
// factors and step with their own pixel format. Every pixel a 0x888 routine
// writes gets the top byte 0xFF.

#include <algorithm>
#include <cstdint>

#include "framework/graphics/span_kernels.h"
#include "framework/rasterizer/raster_types.h"
#include "framework/rasterizer/triangle_walk.h"

namespace Quib {
namespace Raster {

// --- Texel fetches -------------------------------------------------------

// Both fetches also take whole spans from the span kernels: n samples from
// (u, v) stepping by (du, dv), each ORed with orMask.
struct NearestTexel {
  static void FetchSpan(const SpanKernels::Table& kernels, uint32_t* out,
                        const RasterTexture& texture, int32_t u, int32_t v, int32_t du, int32_t dv,
                        int32_t count, uint32_t orMask) {
    const SpanKernels::Texture t{texture.bits, texture.width, texture.size};
    kernels.fetchNearestUV(out, t, u, v, du, dv, orMask, static_cast<size_t>(count));
  }
};

struct BilinearTexel {
  static void FetchSpan(const SpanKernels::Table& kernels, uint32_t* out,
                        const RasterTexture& texture, int32_t u, int32_t v, int32_t du, int32_t dv,
                        int32_t count, uint32_t orMask) {
    const SpanKernels::Texture t{texture.bits, texture.width, texture.size};
    kernels.fetchBilinear(out, t, u, v, du, dv, static_cast<size_t>(count));
    if (orMask != 0)
      for (int32_t i = 0; i < count; ++i) out[i] |= orMask;
  }
};

// --- Colour factors: alpha fa and channels fr, fg, fb, each normally 0..255 ---
// Each set describes its factors to the span kernels' modulateTexels, which
// weights whole spans of texels by them.

using Modulation = SpanKernels::Table::Modulation;
using ModulationFactors = SpanKernels::Table::Factors;

struct NoFactors {
  static constexpr bool kApplies = false;
  static constexpr bool kShaded = false;
};

inline Modulation ModulationOf(ModulationFactors factors, const RasterColor& c,
                               const int32_t* value, const int32_t* gradient) {
  Modulation m{factors, false, false, {}, {}, {}};
  const int32_t channels[4] = {c.a, c.r, c.g, c.b};
  for (int k = 0; k < 4; ++k) {
    m.c[k] = static_cast<uint32_t>(channels[k]);
    m.start[k] = value[kSlotA + k];
    m.step[k] = gradient[kSlotA + k];
  }
  return m;
}

// The draw colour.
struct TintFactors {
  static constexpr bool kApplies = true;
  static constexpr bool kShaded = false;
  static Modulation Get(const RasterColor& c, const int32_t*, const int32_t*) {
    const int32_t none[kSlotCount] = {};
    return ModulationOf(ModulationFactors::kTint, c, none, none);
  }
};

// The interpolated vertex colour, integer part.
struct ShadeFactors {
  static constexpr bool kApplies = true;
  static constexpr bool kShaded = true;
  static Modulation Get(const RasterColor& c, const int32_t* value, const int32_t* gradient) {
    return ModulationOf(ModulationFactors::kShade, c, value, gradient);
  }
};

// The draw colour times the whole 8.16 vertex channel, top byte of the product.
struct ShadeTintFactors {
  static constexpr bool kApplies = true;
  static constexpr bool kShaded = true;
  static Modulation Get(const RasterColor& c, const int32_t* value, const int32_t* gradient) {
    return ModulationOf(ModulationFactors::kShadeTint, c, value, gradient);
  }
};

// --- The textured per-pixel step -------------------------------------------

// Where the alpha of the sample comes from.
enum class AlphaSource {
  kOpaque,  // taken as 255: every covered pixel is written
  kSample,  // the texel's (or filtered) alpha; 8 or less leaves the pixel alone
};

// How the colour enters the store, a quirk of each sampling family.
enum class SourceRule {
  kWeightOnMix,          // nearest: stored as scaled; on a mix weighted by w
  kScaledByAlphaFactor,  // bilinear: scaled once more by fa on both paths (already
                         // premultiplied by the sampler, so never weighted by w)
};

// The stores of both 32-bit formats: the pixel is written opaque.
struct OpaqueStore32 {
  using Pixel = uint32_t;
  // Opaque spans are fetched straight into the row with the alpha set.
  static constexpr uint32_t kFetchMask = 0xFF000000u;
  static void StoreSpan(const SpanKernels::Table&, uint32_t*, const uint32_t*, int32_t) {}
};

// 32-bit RGB pixels: the top byte is always written as 0xFF.
struct Format888 : OpaqueStore32 {
  static constexpr auto kMixSpan = &SpanKernels::Table::mixTexels888;
  static constexpr auto kMixWeightedSpan = &SpanKernels::Table::mixWeighted888;
  static constexpr auto kShadeSpan = &SpanKernels::Table::shade888;
};

// The step of every textured routine, a whole span at a time in pieces: the
// fetch, the colour factors (modulateTexels: weight and colour, and the skip
// test), then the pixel format's store (weight 240 or more) or mix.
template <typename Format, typename Fetch, typename FactorSet, AlphaSource kAlpha,
          SourceRule kSource>
struct TexturedStep {
  static constexpr bool kWholeSpans = true;
  static constexpr int32_t kWholePiece = 256;
  // The bilinear samples come premultiplied: the mixes take their colour as
  // the source term.
  static constexpr bool kPremultiplied = kSource == SourceRule::kScaledByAlphaFactor;

  TexturedStep(const RasterTexture& t, const RasterColor& c) : texture(t), color(c) {}

  const RasterTexture& texture;
  const RasterColor& color;
  // The texels of the span piece being drawn (left unset: every piece is
  // fetched before it is read).
  uint32_t texels[kWholePiece];
  const SpanKernels::Table& kernels = SpanKernels::Best();

  void Span(typename Format::Pixel* pixel, const int32_t* value, const int32_t* gradient,
            int32_t count) {
    uint32_t u = static_cast<uint32_t>(value[kSlotU]), v = static_cast<uint32_t>(value[kSlotV]);
    const int32_t du = gradient[kSlotU], dv = gradient[kSlotV];
    Modulation modulation{};
    if constexpr (FactorSet::kApplies) {
      modulation = FactorSet::Get(color, value, gradient);
      modulation.sampleAlpha = kAlpha == AlphaSource::kSample;
      modulation.scaleByAlpha = kSource == SourceRule::kScaledByAlphaFactor;
    }
    while (count > 0) {
      const int32_t piece = std::min(count, kWholePiece);
      const int32_t su = static_cast<int32_t>(u), sv = static_cast<int32_t>(v);
      const size_t n = static_cast<size_t>(piece);
      if constexpr (FactorSet::kApplies) {
        Fetch::FetchSpan(kernels, texels, texture, su, sv, du, dv, piece, 0);
        kernels.modulateTexels(texels, texels, n, modulation);
        (kernels.*Format::kMixWeightedSpan)(pixel, texels, n, kPremultiplied);
        for (int k = 0; k < 4; ++k) {
          modulation.start[k] = static_cast<int32_t>(static_cast<uint32_t>(modulation.start[k]) +
                                                     static_cast<uint32_t>(modulation.step[k]) *
                                                         static_cast<uint32_t>(piece));
        }
      } else if constexpr (kAlpha == AlphaSource::kOpaque && Format::kFetchMask != 0) {
        Fetch::FetchSpan(kernels, pixel, texture, su, sv, du, dv, piece, Format::kFetchMask);
      } else {
        Fetch::FetchSpan(kernels, texels, texture, su, sv, du, dv, piece, 0);
        if constexpr (kAlpha == AlphaSource::kOpaque) {
          Format::StoreSpan(kernels, pixel, texels, piece);
        } else {
          (kernels.*Format::kMixSpan)(pixel, texels, n, kPremultiplied);
        }
      }
      pixel += piece;
      count -= piece;
      u += static_cast<uint32_t>(du) * static_cast<uint32_t>(piece);
      v += static_cast<uint32_t>(dv) * static_cast<uint32_t>(piece);
    }
  }
};

template <typename Format, typename Fetch, typename FactorSet, AlphaSource kAlpha,
          SourceRule kSource>
void FillTexturedTriangle(const RasterVertex* vertices, void* destBits, int32_t pitch,
                          const RasterTexture* texture, const RasterColor* color) {
  TexturedStep<Format, Fetch, FactorSet, kAlpha, kSource> step{*texture, *color};
  using Carried = Attributes<FactorSet::kShaded, true>;
  WalkTriangle<typename Format::Pixel, Carried::kFirst, Carried::kLast>(vertices, destBits, pitch,
                                                                        step);
}

// The nearest and bilinear families, by their store rule.
template <typename Format, typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillNearest =
    FillTexturedTriangle<Format, NearestTexel, FactorSet, kAlpha, SourceRule::kWeightOnMix>;
template <typename Format, typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillBilinear = FillTexturedTriangle<Format, BilinearTexel, FactorSet, kAlpha,
                                                    SourceRule::kScaledByAlphaFactor>;

template <typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillNearest888 = FillNearest<Format888, FactorSet, kAlpha>;
template <typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillBilinear888 = FillBilinear<Format888, FactorSet, kAlpha>;

// --- Untextured steps ------------------------------------------------------

struct NoStep {
  template <typename Pixel>
  void operator()(Pixel*, const int32_t*) const {}
};

// Interpolated vertex colour, a whole span per call: stored opaque above
// alpha 240.0, left alone at 8.0 or below, mixed between by the pixel format's
// rule. The alpha is compared signed and a colour channel below zero counts as
// 0: next to a vertex whose channel is 0 the walk's truncations can carry an
// interpolant a few units below zero, which read unsigned would store opaque
// speckles.
template <typename Format>
struct ShadeStep {
  static constexpr bool kWholeSpans = true;
  const SpanKernels::Table& kernels = SpanKernels::Best();
  void Span(typename Format::Pixel* pixel, const int32_t* value, const int32_t* gradient,
            int32_t count) const {
    (kernels.*Format::kShadeSpan)(pixel, static_cast<size_t>(count), value + kSlotA,
                                  gradient + kSlotA);
  }
};

template <typename Pixel>
void FillFlatTriangle(const RasterVertex* vertices, void* destBits, int32_t pitch,
                      const RasterTexture*, const RasterColor*) {
  NoStep step;
  WalkTriangle<Pixel, kSlotU, kSlotU>(vertices, destBits, pitch, step);
}

// Multiplies the vertex colours by the draw colour on copies: the caller's
// records serve later triangles of the same fan.
inline void TintVertexColours(const RasterVertex* vertices, const RasterColor& color,
                              RasterVertex* tinted) {
  for (int i = 0; i < 3; ++i) {
    RasterVertex v = vertices[i];
    v.a = static_cast<int32_t>((static_cast<uint32_t>(v.a) * static_cast<uint32_t>(color.a)) >> 8);
    v.r = static_cast<int32_t>((static_cast<uint32_t>(v.r) * static_cast<uint32_t>(color.r)) >> 8);
    v.g = static_cast<int32_t>((static_cast<uint32_t>(v.g) * static_cast<uint32_t>(color.g)) >> 8);
    v.b = static_cast<int32_t>((static_cast<uint32_t>(v.b) * static_cast<uint32_t>(color.b)) >> 8);
    tinted[i] = v;
  }
}

// An untextured routine: the walk carrying a, r, g, b with a vertex-colour step.
template <typename Format, bool kTinted>
void FillShadedTriangle(const RasterVertex* vertices, void* destBits, int32_t pitch,
                        const RasterTexture*, const RasterColor* color) {
  using Pixel = typename Format::Pixel;
  ShadeStep<Format> step;
  using Carried = Attributes<true, false>;
  if constexpr (kTinted) {
    RasterVertex tinted[3];
    TintVertexColours(vertices, *color, tinted);
    WalkTriangle<Pixel, Carried::kFirst, Carried::kLast>(tinted, destBits, pitch, step);
  } else {
    WalkTriangle<Pixel, Carried::kFirst, Carried::kLast>(vertices, destBits, pitch, step);
  }
}

}  // namespace Raster

// --- The routines by name ----------------------------------------------------

using Raster::AlphaSource;
using Raster::NoFactors;
using Raster::ShadeFactors;
using Raster::ShadeTintFactors;
using Raster::TintFactors;

// Shared by the 0x8888 and 0x888 blocks.
inline constexpr auto& FillTri32Flat = Raster::FillFlatTriangle<uint32_t>;
inline constexpr auto& FillTri8888Tex = Raster::FillNearest888<NoFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri8888TexBilinear =
    Raster::FillBilinear888<NoFactors, AlphaSource::kOpaque>;

// Untextured, 0x888.
inline constexpr auto& FillTri888Shade = Raster::FillShadedTriangle<Raster::Format888, false>;
inline constexpr auto& FillTri888ShadeTint = Raster::FillShadedTriangle<Raster::Format888, true>;

// Nearest sampling, without blending.
inline constexpr auto& FillTri888TexTint =
    Raster::FillNearest888<TintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri888TexShade =
    Raster::FillNearest888<ShadeFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri888TexShadeTint =
    Raster::FillNearest888<ShadeTintFactors, AlphaSource::kOpaque>;

// Nearest sampling, with blending.
inline constexpr auto& FillTri888TexBlend = Raster::FillNearest888<NoFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri888TexBlendTint =
    Raster::FillNearest888<TintFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri888TexBlendShade =
    Raster::FillNearest888<ShadeFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri888TexBlendShadeTint =
    Raster::FillNearest888<ShadeTintFactors, AlphaSource::kSample>;

// Bilinear sampling, without blending.
inline constexpr auto& FillTri888TexTintBilinear =
    Raster::FillBilinear888<TintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri888TexShadeBilinear =
    Raster::FillBilinear888<ShadeFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri888TexShadeTintBilinear =
    Raster::FillBilinear888<ShadeTintFactors, AlphaSource::kOpaque>;

// Bilinear sampling, with blending.
inline constexpr auto& FillTri888TexBlendBilinear =
    Raster::FillBilinear888<NoFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri888TexBlendTintBilinear =
    Raster::FillBilinear888<TintFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri888TexBlendShadeBilinear =
    Raster::FillBilinear888<ShadeFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri888TexBlendShadeTintBilinear =
    Raster::FillBilinear888<ShadeTintFactors, AlphaSource::kSample>;

}  // namespace Quib
