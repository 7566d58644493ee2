#pragma once
// The scanline walk shared by every fill routine, and its fixed-point helpers.
//
// A fill routine is this walk plus a per-pixel step. The step is a template
// argument, so the pixel loop holds only the work of one routine and no option
// tests. All sums wrap at 32 bits; they are done on unsigned values so that
// wrapping is defined.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/rasterizer/raster_types.h"

namespace Quib::Raster {

inline int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t Sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t Low32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Low 64 bits of a 64-bit product, without signed overflow.
inline int64_t MulLow64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// The least row Y with Y * 65536 at or above y.
inline int32_t CeilRow(int32_t y) { return Add32(y, 0xFFFF) >> 16; }

// x rounded up to a whole pixel, kept in 16.16.
inline int32_t CeilX(int32_t x) {
  return static_cast<int32_t>((static_cast<uint32_t>(x) + 0xFFFFu) & 0xFFFF0000u);
}

// 2^48 / d in 32.32; d is never 0 where the walk calls it.
inline int64_t Reciprocal(int32_t d) { return (int64_t{1} << 48) / d; }

// delta / d in 16.16, given R(d).
inline int32_t Slope(int32_t delta, int64_t reciprocal) {
  return Low32(MulLow64(delta, reciprocal) >> 32);
}

// (a * b) >> 16 on the 64-bit product, low 32 bits.
inline int32_t MulShift16(int32_t a, int32_t b) {
  return Low32((static_cast<int64_t>(a) * b) >> 16);
}

inline int32_t ShiftRow(int32_t row) {
  return static_cast<int32_t>(static_cast<uint32_t>(row) << 16);
}

// Attribute slots of the walk, in record order after x and y.
enum AttributeSlot { kSlotA = 0, kSlotR, kSlotG, kSlotB, kSlotU, kSlotV, kSlotCount };

inline int32_t VertexAttribute(const RasterVertex& v, int slot) {
  switch (slot) {
    case kSlotA:
      return v.a;
    case kSlotR:
      return v.r;
    case kSlotG:
      return v.g;
    case kSlotB:
      return v.b;
    case kSlotU:
      return v.u;
    default:
      return v.v;
  }
}

// The slots a routine carries: shaded routines a, r, g, b; textured ones u, v.
template <bool kShaded, bool kTextured>
struct Attributes {
  static constexpr int kFirst = kShaded ? kSlotA : kSlotU;
  static constexpr int kLast = kTextured ? kSlotCount : kSlotU;
};

// A step that draws whole spans itself (Step::kWholeSpans true): the walk
// calls step.Span(firstPixel, attributes, gradient, count) once per span.
template <typename Step>
constexpr bool DrawsWholeSpans() {
  if constexpr (requires { Step::kWholeSpans; }) {
    return Step::kWholeSpans;
  } else {
    return false;
  }
}

// Every span is limited to the x-range of the three vertices widened by
// kSpanSlack: an almost horizontal sliver whose slope product overflows would
// otherwise write far outside its triangle. The slack lets an ordinary span
// whose stepped edge ends a hair past the outermost vertex keep its last pixel
// (its neighbour across the shared edge starts after it), and stays under half
// a pixel so that, with vertices clipped to within half a pixel of the clip
// rectangle, no span leaves the rectangle.
constexpr int32_t kSpanSlack = 0x7FFF;

// Walks the triangle's rows and spans and calls step(pixel, attributes) for every
// covered pixel, left to right, top to bottom. attributes[slot] is valid for the
// slots in [kFirst, kLast). The step must not change the walk.
template <typename Pixel, int kFirst, int kLast, typename Step>
inline void WalkTriangle(const RasterVertex* vertices, void* destBits, int32_t pitch, Step& step) {
  const RasterVertex* top = &vertices[0];
  const RasterVertex* middle = &vertices[1];
  const RasterVertex* bottom = &vertices[2];
  if (top->y > middle->y) std::swap(top, middle);
  if (middle->y > bottom->y) std::swap(middle, bottom);
  if (top->y > middle->y) std::swap(top, middle);

  const int32_t topRow = CeilRow(top->y);
  const int32_t bottomRow = CeilRow(bottom->y);
  if (topRow == bottomRow) return;
  const int32_t midRow = CeilRow(middle->y);

  // Long edge, top to bottom.
  const int64_t longReciprocal = Reciprocal(Sub32(bottom->y, top->y));
  const int32_t xSlope = Slope(Sub32(bottom->x, top->x), longReciprocal);
  int32_t edgeSlope[kSlotCount] = {};
  for (int s = kFirst; s < kLast; ++s) {
    edgeSlope[s] =
        Slope(Sub32(VertexAttribute(*bottom, s), VertexAttribute(*top, s)), longReciprocal);
  }

  const int32_t dy = Sub32(middle->y, top->y);
  const int32_t xMid = Add32(top->x, MulShift16(dy, xSlope));
  if (xMid == middle->x) return;

  const int32_t preY = Sub32(ShiftRow(topRow), top->y);
  int32_t longX = Add32(top->x, MulShift16(xSlope, preY));
  int32_t longValue[kSlotCount] = {};
  for (int s = kFirst; s < kLast; ++s) {
    longValue[s] = Add32(VertexAttribute(*top, s), MulShift16(edgeSlope[s], preY));
  }

  // Span gradients, taken between the long edge and the middle vertex.
  const int64_t spanReciprocal = Reciprocal(Sub32(middle->x, xMid));
  int32_t gradient[kSlotCount] = {};
  for (int s = kFirst; s < kLast; ++s) {
    const int64_t atMid = static_cast<int64_t>(VertexAttribute(*top, s)) +
                          ((static_cast<int64_t>(dy) * edgeSlope[s]) >> 16);
    gradient[s] = Low32(
        MulLow64(static_cast<int64_t>(VertexAttribute(*middle, s)) - atMid, spanReciprocal) >> 32);
  }

  const bool longOnLeft = xMid < middle->x;
  const int32_t spanMin =
      CeilX(Sub32(std::min(top->x, std::min(middle->x, bottom->x)), kSpanSlack));
  const int32_t spanMax =
      CeilX(Add32(std::max(top->x, std::max(middle->x, bottom->x)), kSpanSlack));

  constexpr uint32_t kPixelShift = sizeof(Pixel) == 4 ? 2 : 1;
  const uint32_t rowLength = static_cast<uint32_t>(pitch) >> kPixelShift;
  Pixel* row = static_cast<Pixel*>(destBits) +
               static_cast<std::ptrdiff_t>(topRow) * static_cast<std::ptrdiff_t>(rowLength);

  int32_t shortX = 0;
  int32_t shortSlope = 0;
  const auto drawRows = [&](int32_t rows) {
    for (; rows > 0; --rows) {
      const int32_t xL = longOnLeft ? longX : shortX;
      const int32_t xR = longOnLeft ? shortX : longX;
      const int32_t cL = std::max(CeilX(xL), spanMin);
      const int32_t cR = std::min(CeilX(xR), spanMax);
      int32_t count = Sub32(cR, cL) >> 16;
      if (count > 0) {
        const int32_t preX = Sub32(cL, longX);
        int32_t value[kSlotCount] = {};
        for (int s = kFirst; s < kLast; ++s) {
          value[s] = Add32(longValue[s], MulShift16(gradient[s], preX));
        }
        Pixel* pixel = row + (cL >> 16);
        if constexpr (DrawsWholeSpans<Step>()) {
          step.Span(pixel, value, gradient, count);
        } else {
          for (; count > 0; --count, ++pixel) {
            step(pixel, value);
            for (int s = kFirst; s < kLast; ++s) value[s] = Add32(value[s], gradient[s]);
          }
        }
      }
      longX = Add32(longX, xSlope);
      shortX = Add32(shortX, shortSlope);
      row += rowLength;
      for (int s = kFirst; s < kLast; ++s) longValue[s] = Add32(longValue[s], edgeSlope[s]);
    }
  };

  if (midRow != topRow) {
    const int64_t upperReciprocal = Reciprocal(Sub32(middle->y, top->y));
    shortSlope = Slope(Sub32(middle->x, top->x), upperReciprocal);
    shortX = Add32(top->x, MulShift16(shortSlope, preY));
    drawRows(Sub32(midRow, topRow));
  }
  if (bottomRow == midRow) return;
  const int64_t lowerReciprocal = Reciprocal(Sub32(bottom->y, middle->y));
  shortSlope = Slope(Sub32(bottom->x, middle->x), lowerReciprocal);
  const int32_t preY2 = Sub32(ShiftRow(midRow), middle->y);
  shortX = Add32(middle->x, MulShift16(shortSlope, preY2));
  drawRows(Sub32(bottomRow, midRow));
}

}  // namespace Quib::Raster
