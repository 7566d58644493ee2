// Rectangle fills, clears and coverage spans of the software image.
#include <algorithm>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/span_kernels.h"

namespace Quib {

using namespace pixels;

// The draw mode is unnamed and unused, so an additive fill gives the same pixels as a normal one.
void MemoryImage::FillRect(const Rect& rect, const Color& color, int) {
  uint32_t* dest = GetBits();
  // The caller clips; cutting to the image again only guards against a caller that did not.
  const Rect r = PixelCount() > 0 ? rect.Intersect(Bounds(this)) : Rect();
  const uint32_t s = color.ToARGB();
  const uint32_t sA = s >> 24;
  if (r.width > 0 && r.height > 0) {
    const SpanKernels::Table& k = SpanKernels::Best();
    // The alpha test sits in the loop condition: a fully transparent colour writes no row but
    // still reaches MarkBitsChanged below.
    for (int y = r.y; y < r.y + r.height && sA != 0; ++y) {
      // The product is formed in 64 bits so that a large image cannot overflow int.
      uint32_t* p = dest + static_cast<long long>(y) * width + r.x;
      if (sA == 255)
        k.fill(p, s, static_cast<size_t>(r.width));
      else
        k.fillOver(p, s, static_cast<size_t>(r.width));
    }
  }
  MarkBitsChanged();
}

// Stores transparent black outright instead of blending, so the old alpha is lost too.
void MemoryImage::ClearRect(const Rect& rect) {
  uint32_t* dest = GetBits();
  const Rect r = PixelCount() > 0 ? rect.Intersect(Bounds(this)) : Rect();
  for (int y = r.y; y < r.y + r.height; ++y) {
    uint32_t* p = dest + static_cast<long long>(y) * width + r.x;
    std::fill(p, p + r.width, 0u);
  }
  MarkBitsChanged();
}

void MemoryImage::Clear() {
  uint32_t* dest = GetBits();
  const int n = PixelCount();
  // An image without pixels returns before MarkBitsChanged, so its change count stays the same,
  // unlike in ClearRect.
  if (n == 0) return;
  // Stops at n because the word just after the last pixel holds the sentinel.
  std::fill(dest, dest + n, 0u);
  MarkBitsChanged();
}

void MemoryImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int,
                                        const uint8_t* coverage, int coverX, int coverY,
                                        int coverPitch) {
  uint32_t* dest = GetBits();
  if (spans != nullptr && coverage != nullptr && PixelCount() > 0) {
    const uint32_t s = color.ToARGB();
    const uint32_t alpha = s >> 24;
    const uint32_t sR = (s >> 16) & 0xFF, sG = (s >> 8) & 0xFF, sB = s & 0xFF;
    for (int k = 0; k < count; ++k) {
      const Span& span = spans[k];
      // Skipping the row here keeps both the row pointer and the coverage row from being formed
      // for a y outside the image.
      if (span.y < 0 || span.y >= height) continue;
      // Pixels outside the image are skipped; the coverage index follows the
      // pixel's own column either way.
      const long long x0 = std::max<long long>(span.x, 0);
      // The 0LL widens the sum before x and width are added, so a very wide span cannot overflow.
      const long long x1 = std::min<long long>(0LL + span.x + span.width, width);
      // Folds both origins into one offset. With y 1, coverX 1, coverY 0 and pitch 4 it is 3, so x
      // = 2 reads coverage[5].
      const long long covRow = (static_cast<long long>(span.y) - coverY) * coverPitch - coverX;
      uint32_t* row = dest + static_cast<long long>(span.y) * width;
      for (long long x = x0; x < x1; ++x) {
        // Adding 1 makes coverage 255 keep the whole alpha: (256 * 128) >> 8 = 128. Coverage 0
        // always gives 0.
        const uint32_t a = ((coverage[covRow + x] + 1u) * alpha) >> 8;
        // Also keeps OverWeight from being called with outA 0, which a zero a over a transparent
        // pixel would give.
        if (a == 0) continue;
        const uint32_t d = row[x];
        const uint32_t outA = OverAlpha(d >> 24, a);
        const uint32_t w = OverWeight(a, outA);
        // The weights add up to 256, so no channel can pass 255. As w is at most 255, opaque white
        // over black stores 254, not 255.
        const uint32_t r = (((d >> 16) & 0xFF) * (256 - w) + sR * w) >> 8;
        const uint32_t g = (((d >> 8) & 0xFF) * (256 - w) + sG * w) >> 8;
        const uint32_t b = ((d & 0xFF) * (256 - w) + sB * w) >> 8;
        row[x] = (outA << 24) | (r << 16) | (g << 8) | b;
      }
    }
  }
  MarkBitsChanged();
}

}  // namespace Quib
