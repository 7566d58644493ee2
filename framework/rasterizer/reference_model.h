/*
 * Fills one triangle in a caller's pixel buffer by sorting its vertices by y, walking the long
 * edge against the two short ones and running a per-pixel step over each span. Positions and
 * attributes sit in 64-bit variables but pass through Wrap, so they overflow as 32-bit values
 * would. The textured step samples, applies the colour factors and then writes or blends; the
 * untextured step works from interpolated vertex colours alone. Nothing here clips, so every
 * covered pixel must already lie inside the buffer.
 */
#pragma once
// A slow model of every fill routine of the table, one function with run-time
// flags and the pixel format, used only as a test oracle for the specialised
// routines. It follows the routines' description step by step: 64-bit
// intermediates reduced to 32 bits where the routines keep 32, per-channel
// arithmetic on 8-bit values, packed arithmetic only where the 16-bit formats
// define it so, and flag tests per pixel.

#include <algorithm>
#include <cstdint>

#include "framework/rasterizer/raster_types.h"

namespace Quib::Reference {

// Keeps the low 32 bits and reads them as signed: 0x80000000 becomes -0x80000000.
inline int64_t Wrap(int64_t v) {
  v &= 0xFFFFFFFFLL;
  return v >= 0x80000000LL ? v - 0x100000000LL : v;
}

// Multiplies as unsigned because an overflowing signed product would be undefined; the low 64 bits
// are the same.
inline int64_t Wrap64Product(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

inline int64_t Floor16(int64_t v) { return v >> 16; }

// The index is cut to 32 bits first, so -1 becomes 0xFFFFFFFF and fails the bound. With size 0 the
// bits pointer is never followed and may be null.
inline uint32_t TexelOrZero(const RasterTexture& t, uint64_t index) {
  index &= 0xFFFFFFFFu;
  return index < static_cast<uint32_t>(t.size) ? t.bits[index] : 0;
}

inline uint32_t Nearest(const RasterTexture& t, int64_t u, int64_t v) {
  const uint64_t column = (static_cast<uint64_t>(u) & 0xFFFFFFFFu) >> 16;
  const uint64_t row = (static_cast<uint64_t>(v) & 0xFFFFFFFFu) >> 16;
  return TexelOrZero(t, static_cast<uint64_t>(t.width) * row + column);
}

// Returns colour premultiplied by alpha. On an opaque white texel's centre both fractions are 1,
// the weight is 65534, k is 255 * 65534 >> 16 = 254 and each channel 255 * 254 >> 8 = 253, giving
// 0xFEFDFDFD.
inline uint32_t Bilinear(const RasterTexture& t, int64_t u, int64_t v) {
  const int64_t su = Wrap(u - 0x8000);
  const int64_t sv = Wrap(v - 0x8000);
  const int64_t column = Floor16(su);  // floor for either sign
  const int64_t row = Floor16(sv);
  const int64_t base = row * t.width + column;
  const uint32_t texel[4] = {
      TexelOrZero(t, static_cast<uint64_t>(base)),
      TexelOrZero(t, static_cast<uint64_t>(base + 1)),
      TexelOrZero(t, static_cast<uint64_t>(base + t.width)),
      TexelOrZero(t, static_cast<uint64_t>(base + t.width + 1)),
  };
  // Forcing the fraction odd keeps it in 1..65535, so neither it nor 65536 minus it reaches 65536
  // and each product below fits 32 bits.
  const uint32_t fu = static_cast<uint32_t>((su - column * 65536) & 0xFFFE) + 1;
  const uint32_t fv = static_cast<uint32_t>((sv - row * 65536) & 0xFFFE) + 1;
  const uint32_t weight[4] = {
      ((65536 - fu) * (65536 - fv)) >> 16,
      ((65536 - fv) * fu) >> 16,
      ((65536 - fu) * fv) >> 16,
      (fu * fv) >> 16,
  };
  uint64_t alpha = 0;
  uint64_t channel[3] = {0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const uint64_t k = (static_cast<uint64_t>(texel[i] >> 24) * weight[i]) >> 16;
    alpha += k;
    for (int c = 0; c < 3; ++c) {
      channel[c] += static_cast<uint64_t>(texel[i] & (0xFFu << (16 - 8 * c))) * k;
    }
  }
  uint32_t result = static_cast<uint32_t>((alpha << 24) & 0xFF000000u);
  for (int c = 0; c < 3; ++c) {
    result |= static_cast<uint32_t>((channel[c] >> 8) & (0xFFu << (16 - 8 * c)));
  }
  return result;
}

inline uint32_t Channel(uint32_t c, int i) { return (c >> (16 - 8 * i)) & 0xFF; }

// Interpolation can step slightly below zero; without this clamp the unsigned conversion would
// turn that into a huge channel.
inline uint32_t NonNegative(int64_t x) { return x < 0 ? 0u : static_cast<uint32_t>(x); }

// 16-bit formats, as packed words.
inline uint32_t Pack16(int32_t format, uint32_t c) {
  const uint32_t r = Channel(c, 0), g = Channel(c, 1), b = Channel(c, 2);
  if (format == 0x565) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

// The destination term: every field times ((255 - w) >> 3) / 32, truncated.
inline uint32_t DestTerm16(int32_t format, uint32_t d, uint32_t weight) {
  // The factor lies in 0..31 and needs a weight of at most 255. Weight 128 gives 15, so a red
  // field of 31 becomes 31 * 15 >> 5 = 14.
  const uint32_t f = (255 - weight) >> 3;
  const int greenBits = format == 0x565 ? 6 : 5;
  const uint32_t blue = d & 0x1F;
  const uint32_t green = (d >> 5) & ((1u << greenBits) - 1);
  const uint32_t red = (d >> (5 + greenBits)) & 0x1F;
  return (((red * f) >> 5) << (5 + greenBits)) | (((green * f) >> 5) << 5) | ((blue * f) >> 5);
}

// The composition over a destination that keeps alpha; nothing over nothing
// leaves the pixel.
inline uint32_t Over(uint32_t d, uint32_t sa, const uint32_t source[3]) {
  const uint32_t da = d >> 24;
  // The combined coverage on a 0..256 scale. It is 0 only when both alphas are 0, and the early
  // return then also avoids dividing by zero.
  const uint32_t n = 256 - (((256 - sa) * (256 - da)) >> 8);
  if (n == 0) return d;
  uint32_t out = ((n - 1) & 0xFF) << 24;
  for (int i = 0; i < 3; ++i) {
    const uint32_t weighted = (Channel(d, i) * da) >> 8;
    // The source must come premultiplied; dividing by n makes the result unpremultiplied again.
    // With sa = da = 128, n is 192, and a source of 127 over a destination channel of 255 gives
    // (128 * 127 + 256 * 127) / 192 = 254.
    out |= ((((256 - sa) * weighted + 256 * source[i]) / n) & 0xFF) << (16 - 8 * i);
  }
  return out;
}

// Draws one triangle as the routine with these feature bits in the block of
// this pixel format would; an unknown format draws nothing.
inline void FillTriangle(int32_t format, int features, const RasterVertex* records, void* destBits,
                         int32_t pitch, const RasterTexture& texture, const RasterColor& color) {
  const bool wide = format == 0x8888 || format == 0x888;
  const bool narrow = format == 0x565 || format == 0x555;
  if (!wide && !narrow) return;
  const bool textured = features & 0x10;
  const bool blended = features & 0x08;
  const bool shaded = features & 0x04;
  const bool tinted = features & 0x02;
  const bool bilinear = features & 0x01;

  // Attribute values per vertex: a, r, g, b, u, v.
  int64_t vx[3], vy[3], attr[3][6];
  for (int i = 0; i < 3; ++i) {
    vx[i] = records[i].x;
    vy[i] = records[i].y;
    const int32_t values[6] = {records[i].a, records[i].r, records[i].g,
                               records[i].b, records[i].u, records[i].v};
    for (int s = 0; s < 6; ++s) attr[i][s] = values[s];
    // Without a texture the draw colour is folded into the vertices once, and the pixel step never
    // sees it. Unsigned arithmetic is needed: 0xFF0000 * 255 exceeds a signed 32-bit value, and
    // shifted down it gives 0xFE0100, still channel << 16.
    if (!textured && shaded && tinted) {
      const int32_t draw[4] = {color.a, color.r, color.g, color.b};
      for (int s = 0; s < 4; ++s) {
        attr[i][s] = static_cast<int32_t>(
            (static_cast<uint32_t>(attr[i][s]) * static_cast<uint32_t>(draw[s])) >> 8);
      }
    }
  }
  // Only these attributes are interpolated; the other slots stay 0.
  bool carried[6] = {shaded, shaded, shaded, shaded, textured, textured};

  int order[3] = {0, 1, 2};
  // Three compare-and-swap steps leave T, M, B in ascending y. Equal heights keep their input
  // order.
  if (vy[order[0]] > vy[order[1]]) std::swap(order[0], order[1]);
  if (vy[order[1]] > vy[order[2]]) std::swap(order[1], order[2]);
  if (vy[order[0]] > vy[order[1]]) std::swap(order[0], order[1]);
  const int T = order[0], M = order[1], B = order[2];

  // Rounding both ends up makes row ranges half open: y from 0x14000 to 0x30000 covers rows 2 up
  // to but not including 3. Triangles meeting at a height therefore do not both claim that row.
  auto ceilRow = [](int64_t y) { return Wrap(y + 0xFFFF) >> 16; };
  auto ceilX = [](int64_t x) { return Wrap((x + 0xFFFF) & ~int64_t{0xFFFF}); };
  // A reciprocal scaled by 2^48, so multiplying by a 16.16 delta and shifting by 32 gives a 16.16
  // slope. For 2.0 over 4.0, 2^17 * 2^30 >> 32 is 0x8000, or 0.5. The divisor must not be 0; the
  // early returns and row comparisons below ensure that for each call.
  auto recip = [](int64_t d) { return (int64_t{1} << 48) / Wrap(d); };
  auto slope = [](int64_t delta, int64_t r) { return Wrap(Wrap64Product(Wrap(delta), r) >> 32); };

  const int64_t topRow = ceilRow(vy[T]);
  const int64_t bottomRow = ceilRow(vy[B]);
  if (topRow == bottomRow) return;
  const int64_t midRow = ceilRow(vy[M]);

  const int64_t rLong = recip(vy[B] - vy[T]);
  const int64_t xSlope = slope(vx[B] - vx[T], rLong);
  int64_t edgeSlope[6] = {};
  for (int s = 0; s < 6; ++s) edgeSlope[s] = carried[s] ? slope(attr[B][s] - attr[T][s], rLong) : 0;
  const int64_t dy = Wrap(vy[M] - vy[T]);
  // Where the long edge passes the height of M. If that is M itself the triangle has no width, and
  // the reciprocal for the gradients would divide by zero.
  const int64_t xMid = Wrap(vx[T] + Wrap((dy * xSlope) >> 16));
  if (xMid == vx[M]) return;
  // Distance from the top vertex down to the first covered row, used to move edge values onto that
  // row: a top y of 0x14000 starts at row 2, 0xC000 further on.
  const int64_t preY = Wrap(topRow * 65536 - vy[T]);
  int64_t longX = Wrap(vx[T] + Wrap((xSlope * preY) >> 16));
  int64_t longValue[6] = {};
  int64_t gradient[6] = {};
  const int64_t rSpan = recip(vx[M] - xMid);
  for (int s = 0; s < 6; ++s) {
    if (!carried[s]) continue;
    longValue[s] = Wrap(attr[T][s] + Wrap((edgeSlope[s] * preY) >> 16));
    const int64_t atMid = attr[T][s] + ((dy * edgeSlope[s]) >> 16);
    // Change per pixel along x, constant over the triangle. When M lies left of the long edge both
    // the difference and the divisor change sign, so the gradient still runs left to right.
    gradient[s] = Wrap(Wrap64Product(attr[M][s] - atMid, rSpan) >> 32);
  }
  const bool longLeft = xMid < vx[M];
  // Rows are pitch / pixel size pixels apart, the division unsigned.
  const int64_t rowLength = static_cast<uint32_t>(pitch) / (wide ? 4u : 2u);
  int64_t rowIndex = topRow * rowLength;

  const auto read = [&](int64_t index) -> uint32_t {
    return wide ? static_cast<uint32_t*>(destBits)[index] : static_cast<uint16_t*>(destBits)[index];
  };
  const auto write = [&](int64_t index, uint32_t pixel) {
    if (wide) {
      static_cast<uint32_t*>(destBits)[index] = pixel;
    } else {
      static_cast<uint16_t*>(destBits)[index] = static_cast<uint16_t>(pixel);
    }
  };

  const auto untexturedStep = [&](int64_t at, const int64_t* value) {
    if (!shaded) return;
    // An alpha carried below zero counts as 0 and leaves the pixel alone.
    const int64_t a = value[0];
    // The comparison uses the full fixed-point value: exactly 8.0 is skipped, while 8.0 plus any
    // fraction is drawn with k = 8.
    if (a <= 0x80000) return;
    const uint32_t r = NonNegative(value[1]), g = NonNegative(value[2]), b = NonNegative(value[3]);
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) c[i] = (NonNegative(value[1 + i]) >> 16) & 0xFF;
    const uint32_t k = static_cast<uint32_t>(a >> 16);
    const uint32_t d = read(at);
    if (format == 0x888 || format == 0x8888) {
      // Opaque only above 240.0; exactly 240.0 still blends. The textured step instead takes a
      // whole weight of 240 as opaque.
      if (a > 0xF00000) {
        write(at, 0xFF000000u | (c[0] << 16) | (c[1] << 8) | c[2]);
      } else if (format == 0x888) {
        uint32_t out = 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
          out |= (((c[i] * k) >> 8) + ((Channel(d, i) * (255 - k)) >> 8)) << (16 - 8 * i);
        }
        write(at, out);
      } else {
        // Each channel is scaled by k / 256 but keeps a different amount of fraction: red all 16
        // bits, green 8, blue none. At 1.5 with k = 200, red and green give 1 and blue 0, so the
        // three must not share one formula.
        const uint32_t source[3] = {(r * k) >> 24, ((g >> 8) * k) >> 16, ((b >> 16) * k) >> 8};
        write(at, Over(d, k, source));
      }
      return;
    }
    if (a > 0xF00000) {
      // Packed straight from the interpolants.
      if (format == 0x565) {
        write(at, ((r >> 8) & 0xF800) | ((g >> 13) & 0x7E0) | ((b >> 19) & 0x1F));
      } else {
        write(at, ((r >> 9) & 0x7C00) | ((g >> 14) & 0x3E0) | ((b >> 19) & 0x1F));
      }
      return;
    }
    // Red and blue share one multiplication. Blue times k stays below 65536 and cannot reach red,
    // and the mask removes red's fraction.
    const uint32_t redBlue = ((((r & 0xFF0000u) | (b >> 16)) * k) >> 8) & 0xFF00FFu;
    const uint32_t green = (((g & 0xFF0000u) * k) >> 16) & 0xFF00u;
    write(at, (Pack16(format, redBlue | green) + DestTerm16(format, d, k)) & 0xFFFF);
  };

  const auto texturedStep = [&](int64_t at, const int64_t* value) {
    const uint32_t texel =
        bilinear ? Bilinear(texture, value[4], value[5]) : Nearest(texture, value[4], value[5]);
    // Unblended draws ignore the texel's alpha and count it as 255.
    const uint32_t alpha = blended ? texel >> 24 : 255;
    // Tests the texel's own alpha, before tint or vertex alpha can lower the weight.
    if (blended && alpha <= 8) return;
    uint32_t factor[4] = {255, 255, 255, 255};  // a, r, g, b
    const int32_t draw[4] = {color.a, color.r, color.g, color.b};
    for (int i = 0; i < 4; ++i) {
      if (tinted && shaded) {
        // Top byte of a 32-bit product.
        factor[i] = (static_cast<uint32_t>(draw[i]) * NonNegative(value[i])) >> 24;
      } else if (tinted) {
        factor[i] = static_cast<uint32_t>(draw[i]);
      } else if (shaded) {
        factor[i] = NonNegative(value[i]) >> 16;
      }
    }
    const bool hasFactors = tinted || shaded;
    const uint32_t weight = hasFactors ? (alpha * factor[0]) >> 8 : alpha;
    uint32_t colour[3];
    for (int i = 0; i < 3; ++i) {
      colour[i] = Channel(texel, i);
      if (hasFactors) colour[i] = ((colour[i] * factor[1 + i]) >> 8) & 0xFF;
      // The sampler has already applied texel alpha to bilinear colour, so only the alpha factor
      // is still due. Nearest colour receives both at once through weight, further down.
      if (hasFactors && bilinear) colour[i] = ((colour[i] * factor[0]) >> 8) & 0xFF;
    }
    const uint32_t d = read(at);
    uint32_t word = 0;
    for (int i = 0; i < 3; ++i) word |= colour[i] << (16 - 8 * i);
    if (weight >= 240) {
      write(at, wide ? 0xFF000000u | word : Pack16(format, word));
      return;
    }
    // Nearest sources are weighted here; bilinear ones come weighted by the sampler.
    uint32_t source[3];
    uint32_t sourceWord = 0;
    for (int i = 0; i < 3; ++i) {
      source[i] = bilinear ? colour[i] : (colour[i] * weight) >> 8;
      sourceWord |= source[i] << (16 - 8 * i);
    }
    if (format == 0x8888) {
      write(at, Over(d, weight, source));
    } else if (format == 0x888) {
      uint32_t out = 0xFF000000u;
      for (int i = 0; i < 3; ++i) {
        out |= ((source[i] + ((Channel(d, i) * (255 - weight)) >> 8)) & 0xFF) << (16 - 8 * i);
      }
      write(at, out);
    } else {
      write(at, (Pack16(format, sourceWord) + DestTerm16(format, d, weight)) & 0xFFFF);
    }
  };

  // The long edge's x, its attributes and the row index are captured by reference and carry on
  // from one call to the next, while the short edge is passed by value. The upper part must
  // therefore be drawn before the lower.
  const auto drawRows = [&](int64_t rows, int64_t shortX, int64_t shortSlope) {
    for (int64_t row = 0; row < rows; ++row) {
      const int64_t xL = longLeft ? longX : shortX;
      const int64_t xR = longLeft ? shortX : longX;
      const int64_t cL = ceilX(xL);
      const int64_t cR = ceilX(xR);
      // Columns are half open too: edges at 0x14000 and 0x38000 cover 2 and 3. A count of zero or
      // less means that no column falls between the edges.
      const int64_t count = Wrap(cR - cL) >> 16;
      if (count > 0) {
        // Attributes are known on the long edge, so the offset is measured from there even when it
        // is the right edge; it is then negative.
        const int64_t preX = Wrap(cL - longX);
        int64_t value[6] = {};
        for (int s = 0; s < 6; ++s) {
          if (carried[s]) value[s] = Wrap(longValue[s] + Wrap((gradient[s] * preX) >> 16));
        }
        for (int64_t i = 0; i < count; ++i) {
          const int64_t at = rowIndex + (cL >> 16) + i;
          if (textured) {
            texturedStep(at, value);
          } else {
            untexturedStep(at, value);
          }
          for (int s = 0; s < 6; ++s) {
            if (carried[s]) value[s] = Wrap(value[s] + gradient[s]);
          }
        }
      }
      // Runs for empty rows as well, or later rows would use stale edges.
      longX = Wrap(longX + xSlope);
      shortX = Wrap(shortX + shortSlope);
      rowIndex += rowLength;
      for (int s = 0; s < 6; ++s) {
        if (carried[s]) longValue[s] = Wrap(longValue[s] + edgeSlope[s]);
      }
    }
  };

  // Skipped when M shares the top row, where its height difference may be 0. The short edge also
  // starts at T, so preY applies to it too.
  if (midRow != topRow) {
    const int64_t s = slope(vx[M] - vx[T], recip(vy[M] - vy[T]));
    drawRows(midRow - topRow, Wrap(vx[T] + Wrap((s * preY) >> 16)), s);
  }
  if (bottomRow == midRow) return;
  const int64_t s = slope(vx[B] - vx[M], recip(vy[B] - vy[M]));
  // The lower short edge starts at M and needs its own distance to the first row.
  const int64_t preY2 = Wrap(midRow * 65536 - vy[M]);
  drawRows(bottomRow - midRow, Wrap(vx[M] + Wrap((s * preY2) >> 16)), s);
}

}  // namespace Quib::Reference
