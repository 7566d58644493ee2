// One-to-one blits of a software image into another: normal (a run-table fast
// path for opaque destinations, a general path keeping the destination's alpha
// right, untinted, grey-tinted or colour-tinted) and additive.
#include <algorithm>
#include <cstring>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/span_kernels.h"

namespace Quib {

using namespace pixels;

namespace {

// Where a blit lands once cut to the destination, and the source corner it
// starts from.
struct BlitArea {
  int destX, destY, srcX, srcY, width, height;
};

// The copy is cut at the destination's edges. The caller is expected to have
// placed it inside; a position left of or above the image is cut there too
// (moving the source corner along) instead of writing before the pixels.
bool CutToDestination(const MemoryImage& dest, int x, int y, const Rect& srcRect, BlitArea& area) {
  long long dx = x, dy = y, sx = srcRect.x, sy = srcRect.y;
  long long w = srcRect.width, h = srcRect.height;
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  w = std::min<long long>(w, dest.width - dx);
  h = std::min<long long>(h, dest.height - dy);
  if (w <= 0 || h <= 0) return false;
  area = {static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx),
          static_cast<int>(sy), static_cast<int>(w),  static_cast<int>(h)};
  return true;
}

// Runs f(source pointer, offset, count) over count source pixels from index
// base: straight from the bits, or for a palettized source through its colour
// table into a small buffer, a piece at a time.
template <typename F>
inline void WithSourceSpan(const SourcePixels& src, const uint32_t* bits, long long base, int count,
                           F f) {
  if (bits != nullptr) {
    f(bits + base, 0, count);
    return;
  }
  constexpr int kPiece = 256;
  uint32_t buffer[kPiece];
  for (int done = 0; done < count; done += kPiece) {
    const int n = std::min(kPiece, count - done);
    for (int k = 0; k < n; ++k) buffer[k] = src.At(base + done + k);
    f(buffer, done, n);
  }
}

// The alpha classes of the run table: transparent, opaque, translucent.
inline int RunAlphaClass(uint32_t alpha) { return alpha == 0 ? 0 : (alpha == 255 ? 1 : 2); }

// The source's pixels are all opaque, as its alpha flags say once they are
// brought up to date from the pixels (forced flags may say otherwise).
bool KnownOpaque(MemoryImage& source) {
  source.UpdateAlphaFlags();
  return !source.forcedAlphaFlags && !source.bitsChanged && !source.hasTransparency &&
         !source.hasTranslucency;
}

void FastBlit(MemoryImage& destImage, uint32_t* dest, MemoryImage& source, const BlitArea& a) {
  const SpanKernels::Table& kernels = SpanKernels::Best();
  // Built here for the image's own use (and its memory report) whatever path
  // the blit takes.
  const uint8_t* runs = source.GetAlphaRunTable();
  const SourcePixels src(&source);
  const uint32_t* bits = src.Row(0);
  const int srcW = source.width;
  // A blit within one image may overlap itself: its copies must move, run by
  // run as the table gives them.
  const bool selfBlit = &source == &destImage;
  if (bits != nullptr && !selfBlit) {
    // blendOpaque leaves clear pixels, copies opaque ones and blends the rest,
    // as the runs would, so each row is one call.
    const bool opaque = KnownOpaque(source);
    const long long dStride = destImage.width;
    const uint32_t* s = bits + static_cast<long long>(a.srcY) * srcW + a.srcX;
    uint32_t* d = dest + static_cast<long long>(a.destY) * dStride + a.destX;
    if (opaque && a.width == srcW && a.width == dStride) {
      kernels.copy(d, s, static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
      return;
    }
    for (int row = 0; row < a.height; ++row, s += srcW, d += dStride) {
      if (opaque)
        kernels.copy(d, s, static_cast<size_t>(a.width));
      else
        kernels.blendOpaque(d, s, static_cast<size_t>(a.width));
    }
    return;
  }
  for (int row = 0; row < a.height; ++row) {
    const uint8_t* run = runs + static_cast<long long>(a.srcY + row) * srcW + a.srcX;
    uint32_t* d = dest + static_cast<long long>(a.destY + row) * destImage.width + a.destX;
    const long long sBase = static_cast<long long>(a.srcY + row) * srcW + a.srcX;
    int i = 0;
    while (i < a.width) {
      // Runs of one class follow each other where a run was cut at 255.
      const int kind = RunAlphaClass(src.At(sBase + i) >> 24);
      int end = i + std::min(a.width - i, std::max<int>(run[i], 1));
      while (end < a.width && RunAlphaClass(src.At(sBase + end) >> 24) == kind)
        end += std::min(a.width - end, std::max<int>(run[end], 1));
      if (kind != 0) {
        WithSourceSpan(src, bits, sBase + i, end - i, [&](const uint32_t* s, int offset, int n) {
          if (kind == 1)
            kernels.copy(d + i + offset, s, static_cast<size_t>(n));
          else
            kernels.blendOpaque(d + i + offset, s, static_cast<size_t>(n));
        });
      }
      i = end;
    }
  }
}

// Runs span(destination row, source pointer, count) over every row of the area.
template <typename Span>
void ForEachRow(MemoryImage& destImage, uint32_t* dest, const SourcePixels& src, const BlitArea& a,
                Span span) {
  const uint32_t* bits = src.Row(0);
  for (int row = 0; row < a.height; ++row) {
    uint32_t* d = dest + static_cast<long long>(a.destY + row) * destImage.width + a.destX;
    const long long sBase = static_cast<long long>(a.srcY + row) * src.Stride() + a.srcX;
    WithSourceSpan(src, bits, sBase, a.width, [&](const uint32_t* s, int offset, int n) {
      span(d + offset, s, static_cast<size_t>(n));
    });
  }
}

void GeneralBlit(MemoryImage& destImage, uint32_t* dest, const SourcePixels& src,
                 const BlitArea& area, const Color& color) {
  const SpanKernels::Table& k = SpanKernels::Best();
  const uint32_t c = color.ToARGB();
  const uint32_t t = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  if (IsOpaqueWhite(color)) {
    ForEachRow(destImage, dest, src, area,
               [&](uint32_t* d, const uint32_t* s, size_t n) { k.blendOver(d, s, n); });
  } else if (r == g && g == b) {
    ForEachRow(destImage, dest, src, area,
               [&](uint32_t* d, const uint32_t* s, size_t n) { k.blendGrey(d, s, n, r, t); });
  } else {
    ForEachRow(destImage, dest, src, area,
               [&](uint32_t* d, const uint32_t* s, size_t n) { k.blendTint(d, s, n, c); });
  }
}

void AdditiveBlit(MemoryImage& destImage, uint32_t* dest, MemoryImage& source,
                  const SourcePixels& src, const BlitArea& area, const Color& color) {
  const SpanKernels::Table& k = SpanKernels::Best();
  const bool translucentSource = source.hasTranslucency;
  if (IsOpaqueWhite(color)) {
    ForEachRow(destImage, dest, src, area, [&](uint32_t* d, const uint32_t* s, size_t n) {
      if (translucentSource)
        k.addAlpha(d, s, n);
      else
        k.add(d, s, n);
    });
    return;
  }
  const uint32_t c = color.ToARGB();
  const uint32_t t = c >> 24;
  const uint32_t factors = ((t * ((c >> 16) & 0xFF) / 255) << 16) |
                           ((t * ((c >> 8) & 0xFF) / 255) << 8) | (t * (c & 0xFF) / 255);
  ForEachRow(destImage, dest, src, area, [&](uint32_t* d, const uint32_t* s, size_t n) {
    if (translucentSource)
      k.addTintAlpha(d, s, n, factors);
    else
      k.addTint(d, s, n, factors);
  });
}

}  // namespace

void MemoryImage::Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                       int drawMode) {
  if (src == nullptr) return;
  src->drawn = true;
  auto* source = dynamic_cast<MemoryImage*>(src);
  if (source == nullptr) return;
  if (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE) return;
  // A source rectangle that leaves its image is refused, as the drawing context does.
  if (!SourceRectInside(source, srcRect)) return;
  uint32_t* dest = GetBits();
  BlitArea area;
  if (PixelCount() > 0 && CutToDestination(*this, x, y, srcRect, area)) {
    if (drawMode == DRAWMODE_ADDITIVE) {
      const SourcePixels pixels(source);
      AdditiveBlit(*this, dest, *source, pixels, area, color);
    } else if (!hasTranslucency && !hasTransparency && IsOpaqueWhite(color)) {
      FastBlit(*this, dest, *source, area);
    } else {
      const SourcePixels pixels(source);
      GeneralBlit(*this, dest, pixels, area, color);
    }
  }
  MarkBitsChanged();
}

}  // namespace Quib
