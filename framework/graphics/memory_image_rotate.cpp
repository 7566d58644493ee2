// Rotated blit of the software image with bilinear sampling in 16.16 fixed
// point; the blit at a sub-pixel position is the rotation by 0.
#include <algorithm>
#include <cmath>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/span_kernels.h"

namespace Quib {

using namespace pixels;

namespace {

// Draws a turned source rectangle by walking the destination and looking up the 2 x 2 source block
// under each pixel. BlitRotated checks its arguments, gets the cut box from RotatedBounds and
// picks one RotateRow for the whole call. For each row it turns the first pixel back into a source
// position and narrows the columns until no block leaves the source rectangle. RotateRow relies on
// that and checks nothing; it samples with a span kernel or its own loop and passes the sums to
// ComposeSample.
enum class RotateKind { kNormal, kNormalTinted, kAdditive, kAdditiveTinted };

// What the routine needs for every pixel of a call.
struct RotateSetup {
  const SourcePixels* pixels;
  // The source rectangle's corner in 32-bit bits for the span kernels, or null
  // (a palettized source, or positions too large for 32-bit 16.16 values).
  const uint32_t* sampleBits;
  int srcStride;
  int srcX, srcY;  // top-left corner of the source rectangle
  uint32_t tintAlpha;
  uint32_t tint[3];  // blue, green, red: tint + 1 (normal) or t * tint / 255 (additive)
};

// Premultiplied colour over the destination with total coverage t (1..255).
inline uint32_t CoverOver(uint32_t d, uint32_t t, const uint32_t v[3]) {
  // Four opaque pixels give a t of 251 to 254, since each weight is rounded down, so anything
  // above 250 counts as opaque and the destination isn't read.
  if (t > 250) return 0xFF000000u | (v[2] << 16) | (v[1] << 8) | v[0];
  const uint32_t n = 256 - t;
  const uint32_t dA = d >> 24;
  // q is the resulting alpha plus 1 and also the divisor below. Over a clear pixel it equals t, so
  // t must be at least 1. For t = 127 over alpha 0, n = 129 and q = 127: the alpha becomes 126 and
  // a colour sum of 126 becomes 126 * 256 / 127 = 253.
  const uint32_t q = 256 - n * (256 - dA) / 256;
  uint32_t out = (q - 1) << 24;
  if (q == 256) {  // over an opaque pixel: the division is a shift
    for (int k = 0; k < 3; ++k) {
      const uint32_t dc = (((d >> (8 * k)) & 0xFF) * dA) >> 8;
      out |= (((v[k] * 256 + n * dc) >> 8) & 0xFF) << (8 * k);
    }
    return out;
  }
  for (int k = 0; k < 3; ++k) {
    const uint32_t dc = (((d >> (8 * k)) & 0xFF) * dA) >> 8;
    out |= (((v[k] * 256 + n * dc) / q) & 0xFF) << (8 * k);
  }
  return out;
}

// One destination pixel from a sample's total weight t (above 0) and its
// channel sums >> 8 (blue, green, red).
template <RotateKind kind>
inline uint32_t ComposeSample(const RotateSetup& s, uint32_t q, uint32_t t,
                              const uint32_t sum8[3]) {
  if constexpr (kind == RotateKind::kNormal || kind == RotateKind::kNormalTinted) {
    uint32_t v[3];
    for (int k = 0; k < 3; ++k) {
      v[k] = sum8[k];
      if constexpr (kind == RotateKind::kNormalTinted) v[k] = (v[k] * s.tint[k]) >> 8;
    }
    return CoverOver(q, t, v);
  } else {
    uint32_t out = q & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      uint32_t add = sum8[k];
      if constexpr (kind == RotateKind::kAdditiveTinted) add = (s.tint[k] * add) >> 8;
      // Without Sat a sum above 255 would carry into the next channel; 3 + 253 stays at 255.
      out |= Sat(((q >> (8 * k)) & 0xFF) + add) << (8 * k);
    }
    return out;
  }
}

template <RotateKind kind>
void RotateRow(const RotateSetup& s, uint32_t* d, long long count, long long posX, long long posY,
               int stepX, int stepY) {
  if (s.sampleBits != nullptr) {
    // The samples of a piece of the row at once from the span kernels.
    const SpanKernels::Table& kernels = SpanKernels::Best();
    // 256 leaves the weights as they are. The additive tint carries its alpha in s.tint, and
    // applying it here too would count it twice.
    const uint32_t tintAlpha = kind == RotateKind::kNormalTinted ? s.tintAlpha : 256;
    constexpr long long kPiece = 256;
    uint32_t samples[kPiece];
    for (long long done = 0; done < count; done += kPiece) {
      const long long n = std::min(kPiece, count - done);
      kernels.sampleRotated(samples, s.sampleBits, s.srcStride,
                            static_cast<int32_t>(posX + done * stepX),
                            static_cast<int32_t>(posY + done * stepY), stepX, stepY, tintAlpha,
                            static_cast<size_t>(n));
      for (long long m = 0; m < n; ++m) {
        const uint32_t sample = samples[m];
        const uint32_t t = sample >> 24;
        // A sample of weight 0 must be skipped: over a clear pixel CoverOver would divide by 0.
        if (t == 0) continue;
        const uint32_t sum8[3] = {sample & 0xFF, (sample >> 8) & 0xFF, (sample >> 16) & 0xFF};
        d[done + m] = ComposeSample<kind>(s, d[done + m], t, sum8);
      }
    }
    return;
  }
  for (long long c = 0; c < count; ++c, posX += stepX, posY += stepY) {
    const long long base =
        (s.srcY + (posY >> 16)) * static_cast<long long>(s.srcStride) + s.srcX + (posX >> 16);
    const uint32_t p[4] = {s.pixels->At(base), s.pixels->At(base + 1),
                           s.pixels->At(base + s.srcStride), s.pixels->At(base + s.srcStride + 1)};
    // Fractions are never 0.
    const uint32_t fy = (static_cast<uint32_t>(posY) & 0xFFFE) | 1;
    // With a fraction of 0 the product 0x10000 * 0x10000 would wrap to 0 in 32 bits and the
    // nearest pixel would lose its weight.
    const uint32_t fx = (static_cast<uint32_t>(posX) & 0xFFFE) | 1;
    // Each weight is the pixel's share of the area times its alpha. Halfway between two opaque
    // pixels, fx = 0x8001 and fy = 1 give 127, 127, 0 and 0, so t = 254.
    uint32_t w[4] = {
        ((((0x10000 - fx) * (0x10000 - fy)) / 0x10000) * (p[0] >> 24)) >> 16,
        ((p[1] >> 24) * (((0x10000 - fy) * fx) >> 16)) >> 16,
        ((p[2] >> 24) * (((0x10000 - fx) * fy) >> 16)) >> 16,
        (((fy * fx) / 0x10000) * (p[3] >> 24)) >> 16,
    };
    if constexpr (kind == RotateKind::kNormalTinted)
      for (uint32_t& wk : w) wk = (s.tintAlpha * wk) >> 8;
    const uint32_t t = w[0] + w[1] + w[2] + w[3];
    if (t == 0) continue;
    uint32_t sum[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      sum[0] += (p[k] & 0xFF) * w[k];
      sum[1] += ((p[k] >> 8) & 0xFF) * w[k];
      sum[2] += ((p[k] >> 16) & 0xFF) * w[k];
    }
    const uint32_t sum8[3] = {sum[0] >> 8, sum[1] >> 8, sum[2] >> 8};
    d[c] = ComposeSample<kind>(s, d[c], t, sum8);
  }
}

// True when the 2 x 2 block sampled at (posX, posY) lies inside w x h.
inline bool BlockInside(long long posX, long long posY, int w, int h) {
  // The block also takes the next column and row, so in a width of 4 the last usable column is 2,
  // and a side of 1 has none.
  return posX >= 0 && posY >= 0 && (posX >> 16) <= w - 2 && (posY >> 16) <= h - 2;
}

}  // namespace

// Turns the four corners about (x + centerX, y + centerY), counter-clockwise for a positive angle,
// and cuts their box by the clip. Without overlap it returns false and leaves box as it was. A 10
// x 2 rectangle at (0, 20), turned a quarter about its corner, spans y from 10 to 20.
bool MemoryImage::RotatedBounds(float x, float y, const Rect& srcRect, const Rect& clip,
                                double angle, float centerX, float centerY, RectD& box) {
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  const float w = static_cast<float>(srcRect.width), h = static_cast<float>(srcRect.height);
  const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const auto& corner : corners) {
    const float px = x + centerX + (corner[0] - centerX) * c + (corner[1] - centerY) * s;
    const float py = y + centerY + (corner[1] - centerY) * c - (corner[0] - centerX) * s;
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  const RectD turned(minX, minY, static_cast<double>(maxX) - minX,
                     static_cast<double>(maxY) - minY);
  const RectD cut = turned.Intersect(RectD(clip.x, clip.y, clip.width, clip.height));
  if (!(cut.width > 0 && cut.height > 0)) return false;
  box = cut;
  return true;
}

// Works like RotatedBounds but adds the terms in another order. In single precision the last bit
// can differ and move an edge across a pixel's sample point, so the two sums can't be merged.
bool MemoryImage::RotatedBlitBounds(float x, float y, const Rect& srcRect, const Rect& clip,
                                    double angle, float centerX, float centerY, RectD& box) {
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  const float w = static_cast<float>(srcRect.width), h = static_cast<float>(srcRect.height);
  const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  // These starting values also act as limits: with every corner beyond x = 10000000 the left edge
  // stays at 10000000.
  float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
  for (const auto& corner : corners) {
    const float px = (corner[0] - centerX) * c + centerX + (corner[1] - centerY) * s + x;
    const float py = (corner[1] - centerY) * c + centerY - (corner[0] - centerX) * s + y;
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  const RectD turned(minX, minY, static_cast<double>(maxX) - minX,
                     static_cast<double>(maxY) - minY);
  const RectD cut = turned.Intersect(RectD(clip.x, clip.y, clip.width, clip.height));
  if (!(cut.width > 0 && cut.height > 0)) return false;
  box = cut;
  return true;
}

void MemoryImage::BlitAtFloat(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int drawMode) {
  BlitRotated(src, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int drawMode, double angle, float centerX,
                              float centerY) {
  if (src == nullptr) return;
  // Set before the checks, so a refused draw marks the source as well.
  src->drawn = true;
  auto* source = dynamic_cast<MemoryImage*>(src);
  if (source == nullptr || !SourceRectInside(source, srcRect)) return;
  // Only the normal and additive modes draw.
  if (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE) return;
  // The conversions to integers below are undefined for NaN and infinity.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle) || !std::isfinite(centerX) ||
      !std::isfinite(centerY))
    return;
  RectD box;
  if (!RotatedBounds(x, y, srcRect, clip.Intersect(Bounds(this)), angle, centerX, centerY, box))
    return;
  // Fetched before SourcePixels looks at the source, which may be this same image and whose
  // storage GetBits can change.
  uint32_t* dest = GetBits();
  if (PixelCount() == 0) return;

  const SourcePixels pixels(source);
  const uint32_t packed = color.ToARGB();
  const bool tinted = !IsOpaqueWhite(color);
  const bool kernelFits = srcRect.width < 32767 && srcRect.height < 32767;
  const uint32_t* rows = pixels.Row(srcRect.y);
  RotateSetup setup{&pixels,
                    kernelFits && rows != nullptr ? rows + srcRect.x : nullptr,
                    source->width,
                    srcRect.x,
                    srcRect.y,
                    packed >> 24,
                    {}};
  for (int k = 0; k < 3; ++k) {
    const uint32_t channel = (packed >> (8 * k)) & 0xFF;
    // In the normal mode 255 becomes 256, so the later shift by 8 leaves the channel unchanged.
    // Additive folds the alpha in: red 255 at alpha 128 gives 128.
    setup.tint[k] = drawMode == DRAWMODE_NORMAL ? channel + 1 : setup.tintAlpha * channel / 255;
  }
  void (*row)(const RotateSetup&, uint32_t*, long long, long long, long long, int, int) =
      drawMode == DRAWMODE_NORMAL
          ? (tinted ? RotateRow<RotateKind::kNormalTinted> : RotateRow<RotateKind::kNormal>)
          : (tinted ? RotateRow<RotateKind::kAdditiveTinted> : RotateRow<RotateKind::kAdditive>);

  const double cosA = std::cos(angle), sinA = std::sin(angle);
  // One column to the right moves the source position by (cos, sin). At a quarter turn the
  // cosine's tiny remainder truncates to 0, which leads to the stepX == 0 branch.
  const int stepX = static_cast<int>(cosA * 65536);
  const int stepY = static_cast<int>(sinA * 65536);
  const long long W = srcRect.width, H = srcRect.height;
  const double boxLeft = std::trunc(box.x), boxTop = std::trunc(box.y);
  const long long left = static_cast<long long>(boxLeft);
  const long long top = static_cast<long long>(boxTop);
  for (long long i = 0; i < box.height; ++i) {
    const long long destY = top + i;
    if (destY < 0 || destY >= height) continue;
    const float dy = static_cast<float>(static_cast<double>(i) + boxTop - centerY - y);
    const float dx = static_cast<float>(boxLeft - centerX - x);
    // The inverse turn of the row's first pixel, relative to the source rectangle's corner.
    // Computing it anew for each row keeps rounding errors from adding up down the box.
    long long posY = TruncToInt((centerY + cosA * dy + sinA * dx) * 65536);
    long long posX = TruncToInt((centerX + cosA * dx - sinA * dy) * 65536);
    long long first = 0;
    long long last = TruncToInt(box.width - 1);
    // Narrow the row so that every sample's 2 x 2 block lies inside the source rectangle.
    if (stepX < 0) {
      if (posX < 0) continue;
      // Skips positions right of column W - 2. With W = 4, stepX = -65536 and posX = 4 * 65536 the
      // quotient is 2, where the position is 2.0.
      first = std::max((W * 65536 - posX - 0x27FFF) / stepX, 0LL);
      last = std::min(last, (0x7FFF - posX) / stepX);
    } else if (stepX == 0) {
      if (posX < 0 || posX >= (W - 1) * 65536) continue;
    } else {
      if ((posX >> 16) >= W - 1) continue;
      // With W = 4, posX = 0 and stepX = 65536 this gives first = 1, and the limit below is
      // (262144 - 98303) / 65536 = 2, so columns 1 and 2 are drawn.
      first = (0x10000 - posX) / stepX;
      if (first < 1) first = 0;
      last = std::min(last, (W * 65536 - posX - 0x17FFF) / stepX);
    }
    if (stepY < 0) {
      if (posY < 0) continue;
      first = std::max(first, (H * 65536 - posY - 0x27FFF) / stepY);
      // Ends where posY reaches 0: from 3 * 65536 in steps of -32768 that is 6. Taking the min and
      // max keeps the columns that suit both axes.
      last = std::min(last, -posY / stepY);
    } else if (stepY == 0) {
      if (posY < 0 || posY >= (H - 1) * 65536) continue;
    } else {
      if ((posY >> 16) >= H - 1) continue;
      first = std::max(first, (0x10000 - posY) / stepY);
      last = std::min(last, (H * 65536 - posY - 0x17FFF) / stepY);
    }
    // The row stays inside the destination and its ends inside the source
    // (the bounds above already see to it; this only guards their rounding).
    first = std::max(first, -left);
    last = std::min(last, width - 1 - left);
    // The position moves in a straight line, so once both ends lie inside the rectangle everything
    // between them does too.
    while (first <= last &&
           !BlockInside(posX + first * stepX, posY + first * stepY, srcRect.width, srcRect.height))
      ++first;
    while (first <= last &&
           !BlockInside(posX + last * stepX, posY + last * stepY, srcRect.width, srcRect.height))
      --last;
    if (first > last) continue;
    row(setup, dest + destY * width + left + first, last - first + 1, posX + first * stepX,
        posY + first * stepY, stepX, stepY);
  }
  MarkBitsChanged();
}

}  // namespace Quib
