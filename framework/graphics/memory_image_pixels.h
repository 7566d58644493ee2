#pragma once
// Helpers shared by the drawing context and the software image's drawing
// routines: pixel access of a source (32-bit or palettized), the over blend's
// alpha terms, the saturating add table, guarded conversions and source
// rectangle checks. Internal to the graphics library.

#include <climits>
#include <cmath>
#include <cstdint>

#include "framework/graphics/color.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/rect.h"

namespace Quib {
namespace pixels {

constexpr uint32_t kRedBlue = 0xFF00FFu;
constexpr uint32_t kGreen = 0xFF00u;
constexpr uint32_t kRed = 0xFF0000u;

inline bool IsOpaqueWhite(const Color& c) {
  return c.red == 255 && c.green == 255 && c.blue == 255 && c.alpha == 255;
}

// x / 255 without a division; exact for 0 <= x <= 65535.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// floor(2^24 / d) + 1: (n * r) >> 24 equals n / d for every n <= 65535 and d
// from 1 to 255 (checked exhaustively when the table was chosen).
struct Reciprocals {
  uint64_t r[256];
  constexpr Reciprocals() : r() {
    r[0] = 0;
    for (int d = 1; d < 256; ++d) r[d] = (uint64_t{1} << 24) / d + 1;
  }
};
inline constexpr Reciprocals kReciprocals{};

// Alpha of the over blend: dA + (255 - dA) * a / 255 (dA, a at most 255).
inline uint32_t OverAlpha(uint32_t dA, uint32_t a) { return dA + Div255((255 - dA) * a); }

// Source weight of the over blend, a * 255 / outA (0 < outA, a <= outA <= 255).
// Over an opaque pixel outA is 255 and the weight is a itself.
inline uint32_t OverWeight(uint32_t a, uint32_t outA) {
  if (outA == 255) return a;
  return static_cast<uint32_t>((a * 255 * kReciprocals.r[outA]) >> 24);
}

// min(x, 255): the entry x of the application's saturating-add table.
inline uint32_t Sat(uint32_t x) { return x < 255 ? x : 255; }

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
inline int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

inline int FloorToInt(double v) { return TruncToInt(std::floor(v)); }
inline int CeilToInt(double v) { return TruncToInt(std::ceil(v)); }

inline int ClampToInt(long long v) {
  return static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
}

// A rectangle lies wholly inside an image.
inline bool RectInsideImage(const Image* image, const Rect& r) {
  return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 &&
         static_cast<long long>(r.x) + r.width <= image->width &&
         static_cast<long long>(r.y) + r.height <= image->height;
}

// A source rectangle lies wholly inside its image, which has pixels.
inline bool SourceRectInside(const MemoryImage* image, const Rect& r) {
  return image->PixelCount() > 0 && RectInsideImage(image, r);
}

// Whole-image rectangle.
inline Rect Bounds(const Image* image) { return Rect(0, 0, image->width, image->height); }

// Read access to a source image's pixels: its 32-bit bits, or its palette
// indices through its colour table. Never unpalettizes the source.
class SourcePixels {
 public:
  explicit SourcePixels(MemoryImage* image) : stride_(image->width) {
    if (image->IsPalettized()) {
      table_ = image->colorTable;
      indices_ = image->colorIndices;
    } else {
      bits_ = image->GetBits();
    }
  }

  bool Palettized() const { return indices_ != nullptr; }
  int Stride() const { return stride_; }

  uint32_t At(int x, int y) const { return At(static_cast<long long>(y) * stride_ + x); }
  uint32_t At(long long index) const {
    return indices_ != nullptr ? table_[indices_[index]] : bits_[index];
  }
  // Row pointer of the 32-bit form (null for a palettized source).
  const uint32_t* Row(int y) const {
    return bits_ != nullptr ? bits_ + static_cast<long long>(y) * stride_ : nullptr;
  }

 private:
  const uint32_t* bits_ = nullptr;
  const uint32_t* table_ = nullptr;
  const uint8_t* indices_ = nullptr;
  int stride_ = 0;
};

}  // namespace pixels
}  // namespace Quib
