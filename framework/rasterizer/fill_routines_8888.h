#pragma once
// Fill routines for 32-bit destinations that keep their alpha (format 0x8888,
// block 0x00). They share the walk, fetches and factors of the 0x888 routines;
// what differs is the blend: a sample below full coverage is composed over the
// destination with the destination's own alpha taking part.

#include <cstdint>

#include "framework/rasterizer/fill_routines_888.h"

namespace Quib {
namespace Raster {

// Pixels stored with alpha 255 at weight 240 or more, else composed over the
// pixel with its alpha: the new alpha is n - 1 with
// n = 256 - (256 - sa)(256 - da) / 256, each channel
// ((256 - sa) * (dc * da / 256) + 256 * s) / n. n is 0 only for coverage 0
// over a fully transparent pixel: nothing is added to nothing, so the pixel
// stays as it was instead of dividing by zero. Vertex colours take the 8.16
// channels at different precisions: red with its whole fraction, green with
// the top 8 bits of it, blue by its integer part.
struct Format8888 : OpaqueStore32 {
  static constexpr auto kMixSpan = &SpanKernels::Table::mixTexels8888;
  static constexpr auto kMixWeightedSpan = &SpanKernels::Table::mixWeighted8888;
  static constexpr auto kShadeSpan = &SpanKernels::Table::shade8888;
};

template <typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillNearest8888 = FillNearest<Format8888, FactorSet, kAlpha>;
template <typename FactorSet, AlphaSource kAlpha>
constexpr auto& FillBilinear8888 = FillBilinear<Format8888, FactorSet, kAlpha>;

}  // namespace Raster

// --- The routines by name ----------------------------------------------------
// FillTri32Flat, FillTri8888Tex and FillTri8888TexBilinear, shared with the
// 0x888 block, live in fill_routines_888.h.

// Untextured.
inline constexpr auto& TriFillGouraud8888 = Raster::FillShadedTriangle<Raster::Format8888, false>;
inline constexpr auto& TriFillGouraudModulate8888 =
    Raster::FillShadedTriangle<Raster::Format8888, true>;

// Textured without blending: the texel's alpha counts as 255.
inline constexpr auto& TriFillTexModulate8888 =
    Raster::FillNearest8888<TintFactors, AlphaSource::kOpaque>;
inline constexpr auto& TriFillTexBilinearModulate8888 =
    Raster::FillBilinear8888<TintFactors, AlphaSource::kOpaque>;
inline constexpr auto& TriFillTexGouraud8888 =
    Raster::FillNearest8888<ShadeFactors, AlphaSource::kOpaque>;
inline constexpr auto& TriFillTexBilinearGouraud8888 =
    Raster::FillBilinear8888<ShadeFactors, AlphaSource::kOpaque>;
inline constexpr auto& TriFillTexGouraudModulate8888 =
    Raster::FillNearest8888<ShadeTintFactors, AlphaSource::kOpaque>;
inline constexpr auto& TriFillTexBilinearGouraudModulate8888 =
    Raster::FillBilinear8888<ShadeTintFactors, AlphaSource::kOpaque>;

// Textured with blending: the coverage starts from the sample's alpha.
inline constexpr auto& TriFillTexBlend8888 =
    Raster::FillNearest8888<NoFactors, AlphaSource::kSample>;
inline constexpr auto& TriFillTexBlendBilinear8888 =
    Raster::FillBilinear8888<NoFactors, AlphaSource::kSample>;
inline constexpr auto& TriFillTexBlendModulate8888 =
    Raster::FillNearest8888<TintFactors, AlphaSource::kSample>;
inline constexpr auto& TriFillTexBlendBilinearModulate8888 =
    Raster::FillBilinear8888<TintFactors, AlphaSource::kSample>;
inline constexpr auto& TriFillTexBlendGouraud8888 =
    Raster::FillNearest8888<ShadeFactors, AlphaSource::kSample>;
inline constexpr auto& TriFillTexBlendBilinearGouraud8888 =
    Raster::FillBilinear8888<ShadeFactors, AlphaSource::kSample>;
inline constexpr auto& TriFillTexBlendGouraudModulate8888 =
    Raster::FillNearest8888<ShadeTintFactors, AlphaSource::kSample>;
inline constexpr auto& TriFillTexBlendBilinearGouraudModulate8888 =
    Raster::FillBilinear8888<ShadeTintFactors, AlphaSource::kSample>;

}  // namespace Quib
