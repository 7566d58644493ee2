#pragma once
// Fill routines for 16-bit destinations, 5-6-5 (block 0x40) and 5-5-5 (block
// 0x60). The walk, fetches and factors are those of the 32-bit routines; the
// pixel is packed by dropping low bits, and a mix adds the packed source to the
// destination weighted in its packed form by a 5-bit factor, red and blue in one
// product. Nothing rounds; no field of a sum carries into the next.

#include <cstdint>

#include "framework/rasterizer/fill_routines_888.h"

namespace Quib {

// 0xAARRGGBB to 5-6-5, keeping the top bits of each channel; alpha is ignored.
inline uint32_t Pack565(uint32_t c) {
  return ((c >> 8) & 0xF800u) | ((c >> 5) & 0x7E0u) | ((c >> 3) & 0x1Fu);
}

// 0xAARRGGBB to 5-5-5; bit 15 is always 0.
inline uint32_t Pack555(uint32_t c) {
  return ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x3E0u) | ((c >> 3) & 0x1Fu);
}

namespace Raster {

// The span kernels of one 16-bit format.
struct Layout565 {
  static constexpr auto kPackSpan = &SpanKernels::Table::pack565;
  static constexpr auto kMixSpan = &SpanKernels::Table::mixTexels565;
  static constexpr auto kMixWeightedSpan = &SpanKernels::Table::mixWeighted565;
  static constexpr auto kShadeSpan = &SpanKernels::Table::shade565;
};

struct Layout555 {
  static constexpr auto kPackSpan = &SpanKernels::Table::pack555;
  static constexpr auto kMixSpan = &SpanKernels::Table::mixTexels555;
  static constexpr auto kMixWeightedSpan = &SpanKernels::Table::mixWeighted555;
  static constexpr auto kShadeSpan = &SpanKernels::Table::shade555;
};

// The span kernels store and mix: a mix adds to the packed source each packed
// field of the destination times ((255 - w) >> 3) / 32, red and blue in one
// product (the split masks keep the blue product below the red field; for
// 5-5-5 they also drop bit 15); vertex colours are packed straight from the
// 8.16 interpolants.
template <typename Layout>
struct Format16 {
  using Pixel = uint16_t;
  // Spans are fetched into a scratch piece and packed from there.
  static constexpr uint32_t kFetchMask = 0;
  static void StoreSpan(const SpanKernels::Table& kernels, uint16_t* pixels, const uint32_t* texels,
                        int32_t count) {
    (kernels.*Layout::kPackSpan)(pixels, texels, static_cast<size_t>(count));
  }
  static constexpr auto kMixSpan = Layout::kMixSpan;
  static constexpr auto kMixWeightedSpan = Layout::kMixWeightedSpan;
  static constexpr auto kShadeSpan = Layout::kShadeSpan;
};

using Format565 = Format16<Layout565>;
using Format555 = Format16<Layout555>;

template <typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillNearest565 = FillNearest<Format565, FactorSet, kAlpha>;
template <typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillBilinear565 = FillBilinear<Format565, FactorSet, kAlpha>;
template <typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillNearest555 = FillNearest<Format555, FactorSet, kAlpha>;
template <typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillBilinear555 = FillBilinear<Format555, FactorSet, kAlpha>;

}  // namespace Raster

// --- The routines by name ----------------------------------------------------

// Untextured triangles without vertex colours have no colour source; the
// routine walks 16-bit rows and stores nothing. Shared by both blocks.
inline constexpr auto& FillTri16Flat = Raster::FillFlatTriangle<uint16_t>;

// Untextured, vertex colours.
inline constexpr auto& FillTri565Shade = Raster::FillShadedTriangle<Raster::Format565, false>;
inline constexpr auto& FillTri565ShadeTint = Raster::FillShadedTriangle<Raster::Format565, true>;
inline constexpr auto& FillTri555Shade = Raster::FillShadedTriangle<Raster::Format555, false>;
inline constexpr auto& FillTri555ShadeTint = Raster::FillShadedTriangle<Raster::Format555, true>;

// 5-6-5, nearest sampling, without and with blending.
inline constexpr auto& FillTri565Tex = Raster::FillNearest565<NoFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri565TexTint =
    Raster::FillNearest565<TintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri565TexShade =
    Raster::FillNearest565<ShadeFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri565TexShadeTint =
    Raster::FillNearest565<ShadeTintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri565TexBlend = Raster::FillNearest565<NoFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri565TexBlendTint =
    Raster::FillNearest565<TintFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri565TexBlendShade =
    Raster::FillNearest565<ShadeFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri565TexBlendShadeTint =
    Raster::FillNearest565<ShadeTintFactors, AlphaSource::kSample>;

// 5-6-5, bilinear sampling, without and with blending.
inline constexpr auto& FillTri565TexBilinear =
    Raster::FillBilinear565<NoFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri565TexTintBilinear =
    Raster::FillBilinear565<TintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri565TexShadeBilinear =
    Raster::FillBilinear565<ShadeFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri565TexShadeTintBilinear =
    Raster::FillBilinear565<ShadeTintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri565TexBlendBilinear =
    Raster::FillBilinear565<NoFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri565TexBlendTintBilinear =
    Raster::FillBilinear565<TintFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri565TexBlendShadeBilinear =
    Raster::FillBilinear565<ShadeFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri565TexBlendShadeTintBilinear =
    Raster::FillBilinear565<ShadeTintFactors, AlphaSource::kSample>;

// 5-5-5, nearest sampling, without and with blending.
inline constexpr auto& FillTri555Tex = Raster::FillNearest555<NoFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri555TexTint =
    Raster::FillNearest555<TintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri555TexShade =
    Raster::FillNearest555<ShadeFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri555TexShadeTint =
    Raster::FillNearest555<ShadeTintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri555TexBlend = Raster::FillNearest555<NoFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri555TexBlendTint =
    Raster::FillNearest555<TintFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri555TexBlendShade =
    Raster::FillNearest555<ShadeFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri555TexBlendShadeTint =
    Raster::FillNearest555<ShadeTintFactors, AlphaSource::kSample>;

// 5-5-5, bilinear sampling, without and with blending.
inline constexpr auto& FillTri555TexBilinear =
    Raster::FillBilinear555<NoFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri555TexTintBilinear =
    Raster::FillBilinear555<TintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri555TexShadeBilinear =
    Raster::FillBilinear555<ShadeFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri555TexShadeTintBilinear =
    Raster::FillBilinear555<ShadeTintFactors, AlphaSource::kOpaque>;
inline constexpr auto& FillTri555TexBlendBilinear =
    Raster::FillBilinear555<NoFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri555TexBlendTintBilinear =
    Raster::FillBilinear555<TintFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri555TexBlendShadeBilinear =
    Raster::FillBilinear555<ShadeFactors, AlphaSource::kSample>;
inline constexpr auto& FillTri555TexBlendShadeTintBilinear =
    Raster::FillBilinear555<ShadeTintFactors, AlphaSource::kSample>;

}  // namespace Quib
