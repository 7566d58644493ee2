#pragma once
// The two texel fetches of the textured fill routines. Neither clamps nor wraps
// coordinates: every read is bounded by one unsigned comparison of the linear
// texel index with the texel count, and an index at or past it reads 0.

#include <cstdint>

#include "framework/rasterizer/raster_types.h"

// The fetches run once per pixel inside the span loops: they must not become
// calls, whatever the optimiser's size estimates say.
#define QUIB_RASTER_INLINE inline __attribute__((always_inline))

namespace Quib {

// A signed 16.16 value with its fraction cleared: the largest multiple of
// 0x10000 not above it, for negative values as well.
QUIB_RASTER_INLINE int32_t FixedIntegerPart(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFF0000u);
}

namespace Raster {

QUIB_RASTER_INLINE uint32_t TexelAt(const RasterTexture& texture, uint32_t index) {
  return index < static_cast<uint32_t>(texture.size) ? texture.bits[index] : 0u;
}

// Nearest fetch: u and v taken as unsigned, so a negative coordinate is a very
// large column or row.
QUIB_RASTER_INLINE uint32_t FetchNearest(const RasterTexture& texture, int32_t u, int32_t v) {
  const uint32_t index = static_cast<uint32_t>(texture.width) * (static_cast<uint32_t>(v) >> 16) +
                         (static_cast<uint32_t>(u) >> 16);
  return TexelAt(texture, index);
}

}  // namespace Raster

// Bilinear fetch of the 2 by 2 texels around (u, v), each weighted by its own
// alpha: the colour comes back premultiplied and the alpha lies in 0..254.
QUIB_RASTER_INLINE uint32_t SampleTextureBilinear(int32_t u, int32_t v,
                                                  const RasterTexture& texture) {
  const int32_t su = static_cast<int32_t>(static_cast<uint32_t>(u) - 0x8000u);
  const int32_t sv = static_cast<int32_t>(static_cast<uint32_t>(v) - 0x8000u);
  const int32_t iu = FixedIntegerPart(su);
  const int32_t iv = FixedIntegerPart(sv);
  const uint32_t width = static_cast<uint32_t>(texture.width);
  const uint32_t index = static_cast<uint32_t>(iv >> 16) * width + static_cast<uint32_t>(iu >> 16);

  const uint32_t t00 = Raster::TexelAt(texture, index);
  const uint32_t t10 = Raster::TexelAt(texture, index + 1);
  const uint32_t t01 = Raster::TexelAt(texture, index + width);
  const uint32_t t11 = Raster::TexelAt(texture, index + width + 1);

  // Odd fractions in 1..0xFFFF keep every weight product within 32 bits.
  const uint32_t fu = ((static_cast<uint32_t>(su) - static_cast<uint32_t>(iu)) & 0xFFFEu) + 1;
  const uint32_t fv = ((static_cast<uint32_t>(sv) - static_cast<uint32_t>(iv)) & 0xFFFEu) + 1;
  const uint32_t w00 = ((0x10000u - fu) * (0x10000u - fv)) >> 16;
  const uint32_t w10 = ((0x10000u - fv) * fu) >> 16;
  const uint32_t w01 = ((0x10000u - fu) * fv) >> 16;
  const uint32_t w11 = (fu * fv) >> 16;

  const uint32_t k00 = ((t00 >> 24) * w00) >> 16;
  const uint32_t k10 = ((t10 >> 24) * w10) >> 16;
  const uint32_t k01 = ((t01 >> 24) * w01) >> 16;
  const uint32_t k11 = ((t11 >> 24) * w11) >> 16;

  const uint32_t red = (((t00 & 0xFF0000u) * k00 + (t10 & 0xFF0000u) * k10 +
                         (t01 & 0xFF0000u) * k01 + (t11 & 0xFF0000u) * k11) >>
                        8) &
                       0xFF0000u;
  const uint32_t green = (((t00 & 0xFF00u) * k00 + (t10 & 0xFF00u) * k10 + (t01 & 0xFF00u) * k01 +
                           (t11 & 0xFF00u) * k11) >>
                          8) &
                         0xFF00u;
  const uint32_t blue =
      (((t00 & 0xFFu) * k00 + (t10 & 0xFFu) * k10 + (t01 & 0xFFu) * k01 + (t11 & 0xFFu) * k11) >>
       8) &
      0xFFu;
  const uint32_t alpha = ((k00 + k10 + k01 + k11) << 24) & 0xFF000000u;
  return alpha | red | green | blue;
}

}  // namespace Quib
