// One-to-one blits of a software image into another: normal (a run-table fast
// path for opaque destinations, a general path keeping the destination's alpha
// right, untinted, grey-tinted or colour-tinted) and additive.
#include <algorithm>
#include <cstring>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"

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
bool CutToDestination(const MemoryImage& dest, int x, int y, const Rect& srcRect,
                      BlitArea& area) {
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
          static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h)};
  return true;
}

// Opaque destination, translucent source pixel with alpha a.
inline uint32_t BlendOntoOpaque(uint32_t d, uint32_t s, uint32_t a) {
  // Each sum is masked as a whole: the fraction bits of the two terms may carry.
  const uint32_t rb =
      ((((d & kRedBlue) * (256 - a)) >> 8) + ((a * (s & kRedBlue)) / 256)) & kRedBlue;
  const uint32_t g = ((((d & kGreen) * (256 - a)) >> 8) + (((s & kGreen) * a) >> 8)) & kGreen;
  return 0xFF000000u | rb | g;
}

void FastBlit(MemoryImage& destImage, uint32_t* dest, MemoryImage& source, const BlitArea& a) {
  const uint8_t* runs = source.GetAlphaRunTable();
  const SourcePixels src(&source);
  const int srcW = source.width;
  for (int row = 0; row < a.height; ++row) {
    const uint8_t* run = runs + static_cast<long long>(a.srcY + row) * srcW + a.srcX;
    uint32_t* d = dest + static_cast<long long>(a.destY + row) * destImage.width + a.destX;
    const uint32_t* sRow = src.Row(a.srcY + row);
    const long long sBase = static_cast<long long>(a.srcY + row) * srcW + a.srcX;
    int i = 0;
    while (i < a.width) {
      const int n = std::min(a.width - i, std::max<int>(run[i], 1));
      const uint32_t alpha = src.At(sBase + i) >> 24;
      if (alpha == 255) {
        if (sRow != nullptr) {
          std::memmove(d + i, sRow + a.srcX + i, static_cast<size_t>(n) * sizeof(uint32_t));
        } else {
          for (int k = i; k < i + n; ++k) d[k] = src.At(sBase + k);
        }
      } else if (alpha != 0) {
        for (int k = i; k < i + n; ++k) {
          const uint32_t s = src.At(sBase + k);
          d[k] = BlendOntoOpaque(d[k], s, s >> 24);
        }
      }
      i += n;
    }
  }
}

// Runs op(destPixel, sourcePixel) over every pixel of the area.
template <typename Op>
void ForEachPixel(MemoryImage& destImage, uint32_t* dest, const SourcePixels& src,
                  const BlitArea& a, Op op) {
  for (int row = 0; row < a.height; ++row) {
    uint32_t* d = dest + static_cast<long long>(a.destY + row) * destImage.width + a.destX;
    const long long sBase = static_cast<long long>(a.srcY + row) * src.Stride() + a.srcX;
    if (const uint32_t* s = src.Row(a.srcY + row)) {
      s += a.srcX;
      for (int i = 0; i < a.width; ++i) op(d[i], s[i]);
    } else {
      for (int i = 0; i < a.width; ++i) op(d[i], src.At(sBase + i));
    }
  }
}

void GeneralBlit(MemoryImage& destImage, uint32_t* dest, const SourcePixels& src,
                 const BlitArea& area, const Color& color) {
  const uint32_t c = color.ToARGB();
  const uint32_t t = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  if (IsOpaqueWhite(color)) {
    ForEachPixel(destImage, dest, src, area, [](uint32_t& d, uint32_t s) {
      const uint32_t a = s >> 24;
      if (a == 0) return;
      const uint32_t outA = OverAlpha(d >> 24, a);
      const uint32_t w = OverWeight(a, outA);
      const uint32_t rb =
          ((((d & kRedBlue) * (256 - w)) >> 8) + (((s & kRedBlue) * w) >> 8)) & kRedBlue;
      const uint32_t gg = ((((d & kGreen) * (256 - w)) >> 8) + (((s & kGreen) * w) >> 8)) & kGreen;
      d = (outA << 24) | rb | gg;
    });
  } else if (r == g && g == b) {
    const uint32_t k = r;
    ForEachPixel(destImage, dest, src, area, [t, k](uint32_t& d, uint32_t s) {
      const uint32_t a = Div255(t * (s >> 24));
      if (a == 0) return;
      const uint32_t outA = OverAlpha(d >> 24, a);
      const uint32_t w = OverWeight(a, outA);
      const uint32_t h = 256 - w;
      const uint32_t rb =
          ((((d & kRedBlue) * h) >> 8) + ((w * (((k * (s & kRedBlue)) >> 8) & kRedBlue)) >> 8)) &
          kRedBlue;
      const uint32_t gg = ((((d & kGreen) * h) >> 8) + (((s & kGreen) * k * w) >> 16)) & kGreen;
      d = (outA << 24) | rb | gg;
    });
  } else {
    ForEachPixel(destImage, dest, src, area, [t, r, g, b](uint32_t& d, uint32_t s) {
      const uint32_t a = Div255(t * (s >> 24));
      if (a == 0) return;
      const uint32_t outA = OverAlpha(d >> 24, a);
      const uint32_t w = OverWeight(a, outA);
      const uint32_t u = 256 - w;
      const uint32_t bb = ((((d & 0xFF) * u) >> 8) + (w * (s & 0xFF) * b / 65536)) & 0xFF;
      const uint32_t gg = ((((d & kGreen) * u) >> 8) + (((s & kGreen) * w * g) >> 16)) & kGreen;
      const uint32_t rr =
          ((((d & kRed) * u) >> 8) + (((((s & kRed) * w) >> 8) * r) >> 8)) & kRed;
      d = (outA << 24) | rr | gg | bb;
    });
  }
}

void AdditiveBlit(MemoryImage& destImage, uint32_t* dest, MemoryImage& source,
                  const SourcePixels& src, const BlitArea& area, const Color& color) {
  auto put = [](uint32_t& d, uint32_t addR, uint32_t addG, uint32_t addB) {
    d = (d & 0xFF000000u) | (Sat(((d >> 16) & 0xFF) + addR) << 16) |
        (Sat(((d >> 8) & 0xFF) + addG) << 8) | Sat((d & 0xFF) + addB);
  };
  const bool translucentSource = source.hasTranslucency;
  if (IsOpaqueWhite(color)) {
    if (translucentSource) {
      ForEachPixel(destImage, dest, src, area, [&put](uint32_t& d, uint32_t s) {
        const uint32_t a = s >> 24;
        put(d, ((s >> 16) & 0xFF) * a / 256, ((s >> 8) & 0xFF) * a / 256, (s & 0xFF) * a / 256);
      });
    } else {
      ForEachPixel(destImage, dest, src, area, [&put](uint32_t& d, uint32_t s) {
        put(d, (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF);
      });
    }
    return;
  }
  const uint32_t c = color.ToARGB();
  const uint32_t t = c >> 24;
  const uint32_t kR = t * ((c >> 16) & 0xFF) / 255, kG = t * ((c >> 8) & 0xFF) / 255,
                 kB = t * (c & 0xFF) / 255;
  if (translucentSource) {
    ForEachPixel(destImage, dest, src, area, [&](uint32_t& d, uint32_t s) {
      const uint32_t a = s >> 24;
      put(d, (((s >> 16) & 0xFF) * kR * a) >> 16, (a * ((s >> 8) & 0xFF) * kG) / 65536,
          (a * ((kB * (s & 0xFF)) / 256)) >> 8);
    });
  } else {
    ForEachPixel(destImage, dest, src, area, [&](uint32_t& d, uint32_t s) {
      put(d, (kR * ((s >> 16) & 0xFF)) / 256, (kG * ((s >> 8) & 0xFF)) / 256,
          (kB * (s & 0xFF)) / 256);
    });
  }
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
