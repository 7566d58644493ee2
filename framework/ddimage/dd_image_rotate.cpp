// The rotated blit of the surface image: the source turned about a centre and
// placed at a sub-pixel position, sampled bilinearly in 16.16 fixed point and
// written into the locked surface by one of six pixel routines.
#include <algorithm>
#include <cmath>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/span_kernels.h"

namespace Quib {

namespace {

// Draws an image turned about a centre by walking the destination and asking where each pixel
// falls in the source. BlitRotated routes the call, rejects unusable input and gets the
// destination box; RotateOnSurface locks, picks one pixel routine for the whole blit and computes
// each row's start. SpanLimits then trims the row to columns whose samples stay inside the source,
// and RotateRow samples and blends them. Samples carry colour already multiplied by coverage, so
// the normal-mode blends only weight the destination by 256 minus the coverage. BlitAtFloat reuses
// the path with angle 0 for sub-pixel placement.
constexpr uint32_t kSpread565 = 0x07E0F81F;
constexpr uint32_t kSpread555 = 0x03E07C1F;

// Moves green to the upper half and leaves red and blue below, so one multiplication scales all
// three without overlap: 0xFFFF becomes k itself. Fold brings the halves back together.
inline uint32_t Spread(uint32_t p, uint32_t k) { return (p | (p << 16)) & k; }
inline uint32_t Fold(uint32_t u) { return (u | (u >> 16)) & 0xFFFF; }

// Compares the raw values, so a channel of 300 counts as coloured although it is clamped to 255
// later.
bool RotateColorIsOpaqueWhite(const Color& c) {
  return c.red == 255 && c.green == 255 && c.blue == 255 && c.alpha == 255;
}

// Positions beyond this are not drawn: the fixed-point walk could not hold them.
constexpr double kMaxPosition = 16777216.0;

// The coverage-weighted sums of the 2 x 2 block a pixel samples: A the total
// coverage, blue, green and red the sums (s AND m) x a of the byte masks 0xFF,
// 0xFF00 and 0xFF0000.
struct Sample {
  // Never above 255, which keeps the destination weight 256 - A positive.
  uint32_t A;
  uint32_t blue, green, red;
};

// The source as the walk reads it: 32-bit bits or palette indices with their
// table, from the source rectangle's top-left pixel, rows `stride` apart.
struct RotateSource {
  // Either bits is set, or indices and table are; At decides by testing bits.
  const uint32_t* bits;
  const uint8_t* indices;
  const uint32_t* table;
  // Counted in pixels, not bytes.
  int stride;
  uint32_t At(long long offset) const {
    return bits != nullptr ? bits[offset] : table[indices[offset]];
  }
};

inline Sample SampleAt(const RotateSource& src, long long u, long long v, uint32_t tintAlpha) {
  // Reads this pixel, its right neighbour and the two below, without a bounds check; SpanLimits
  // has to keep the whole block inside the source.
  const long long at = (v >> 16) * src.stride + (u >> 16);
  const uint32_t p[4] = {src.At(at), src.At(at + 1), src.At(at + src.stride),
                         src.At(at + src.stride + 1)};
  // Forces the fraction to be odd, from 1 to 65535. A fraction of 0 would make the first product
  // 65536 * 65536, which wraps to 0 in 32 bits and would lose the pixel.
  const uint32_t fu = (static_cast<uint32_t>(u) & 0xFFFE) + 1;
  const uint32_t fv = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
  const uint32_t w[4] = {((65536 - fu) * (65536 - fv)) >> 16, ((65536 - fv) * fu) >> 16,
                         ((65536 - fu) * fv) >> 16, (fu * fv) >> 16};
  Sample s{0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // Coverage is alpha times weight, rounded down. An opaque pixel hit exactly has weight 65534
    // and yields 254.
    uint32_t a = ((p[k] >> 24) * w[k]) >> 16;
    if (tintAlpha < 256) a = (a * tintAlpha) >> 8;
    s.A += a;
    // Each channel is summed at its own byte position. Since the coverages total at most 255, even
    // the red sum fits 32 bits.
    s.blue += (p[k] & 0xFF) * a;
    s.green += (p[k] & 0xFF00) * a;
    s.red += (p[k] & 0xFF0000) * a;
  }
  return s;
}

// The first four serve an opaque white colour in normal mode, kGenericColor any other colour in
// that mode, and kAdditive the remaining draw modes.
enum class Routine { k565, k555, kRgb32, kGeneric, kGenericColor, kAdditive };

struct RotateSetup {
  Routine routine;
  uint32_t mask[3];   // blue, green, red masks of the surface
  uint32_t shift[3];  // the display's channel shifts, same order
  uint32_t top[3];    // 16 - blue bits, 24 - green bits, 32 - red bits
  uint32_t max[3];
  uint32_t cc[3];      // colour blue, green, red (+1 for the coloured routine)
  uint32_t add[3];     // additive: colour channel x alpha / 255
  uint32_t tintAlpha;  // 256: none
};

// The premultiplied colour 0x00RRGGBB of a white sample.
inline uint32_t Premultiplied(const Sample& s) {
  // The top byte of each sum is its channel's value. Blue and red lie far enough apart to share a
  // word; green is masked separately, and one shift lines up all three.
  return (((s.blue + s.red) & 0xFF00FF00) | (s.green & 0xFF0000)) >> 8;
}

template <Routine kRoutine>
inline uint32_t WritePixel(const RotateSetup& r, uint32_t d, const Sample& s) {
  switch (kRoutine) {
    case Routine::k565:
    case Routine::k555: {
      const uint32_t c = Premultiplied(s);
      const bool is565 = kRoutine == Routine::k565;
      const uint32_t k = is565 ? kSpread565 : kSpread555;
      // Cuts the 8-bit channels to surface width and puts them straight into the spread layout:
      // green from bit 21, red from bit 11, blue from bit 0.
      const uint32_t s5 = is565 ? ((c & 0xFC00) << 11) + ((c >> 8) & 0xF800) + ((c >> 3) & 0x1F)
                                : ((c & 0xF800) << 10) + ((c >> 9) & 0x7C00) + ((c >> 3) & 0x1F);
      // Destination weight in 32nds: coverage 0 gives 32 and keeps the pixel, coverage 254 gives
      // 0.
      const uint32_t f = (256 - s.A) >> 3;
      return Fold((((Spread(d & 0xFFFF, k) * f) >> 5) & k) + s5);
    }
    case Routine::kRgb32: {
      // The sums are on the same 256 scale as the weighted destination, so both are added before
      // the one shift.
      const uint32_t n = 256 - s.A;
      return ((((d & 0xFF00FF) * n + ((s.blue + s.red) & 0xFF00FF00)) >> 8) & 0xFF00FF) |
             ((((d & 0xFF00) * n + (s.green & 0xFF0000)) >> 8) & 0xFF00);
    }
    case Routine::kGeneric: {
      const uint32_t n = 256 - s.A;
      const uint32_t sums[3] = {s.blue, s.green, s.red};
      uint32_t out = 0;
      // Follows the surface's own masks and shifts, so it suits layouts the fixed routines do not.
      for (int c = 0; c < 3; ++c)
        out |= ((((d & r.mask[c]) * n) >> 8) & r.mask[c]) + ((sums[c] >> r.top[c]) << r.shift[c]);
      return out;
    }
    case Routine::kGenericColor: {
      const uint32_t n = 256 - s.A;
      const uint32_t sums[3] = {s.blue, s.green, s.red};
      uint32_t out = 0;
      // The sum loses 8 bits before the multiplication, because a red sum uses nearly 32 bits
      // already. A cc of 256, from channel 255, restores the scale exactly.
      for (int c = 0; c < 3; ++c)
        out |= ((((d & r.mask[c]) * n) >> 8) & r.mask[c]) +
               ((((sums[c] >> 8) * r.cc[c]) >> r.top[c]) << r.shift[c]);
      return out;
    }
    case Routine::kAdditive: {
      // The destination keeps its full weight and the sum is capped at the channel's maximum, so
      // it cannot carry into the next channel. Red is shifted down before the multiplication since
      // its sum would overflow; green and blue still fit.
      const uint32_t red = std::min(
          ((d & r.mask[2]) >> r.shift[2]) + (((s.red >> r.top[2]) * r.add[2]) >> 8), r.max[2]);
      const uint32_t green = std::min(
          ((d & r.mask[1]) >> r.shift[1]) + ((s.green * r.add[1]) >> (r.top[1] + 8)), r.max[1]);
      const uint32_t blue = std::min(
          ((d & r.mask[0]) >> r.shift[0]) + ((s.blue * r.add[0]) >> (r.top[0] + 8)), r.max[0]);
      return (red << r.shift[2]) | (green << r.shift[1]) | (blue << r.shift[0]);
    }
  }
  return d;
}

// The columns [first, last] of a row whose 2 x 2 blocks stay inside the
// source rectangle W x H; false when the row is skipped whole.
bool SpanLimits(long long u, long long v, long long du, long long dv, long long W, long long H,
                long long& first, long long& last) {
  if (du <= -1) {
    // Starting left of the source and moving further left, the row never enters it.
    if (u < 0) return false;
    first = std::max(first, ((W << 16) - 0x27FFF - u) / du);
    last = std::min(last, (0x7FFF - u) / du);
  } else if (du >= 1) {
    if ((u >> 16) >= W - 1) return false;
    // With W = 10, du = 65536 and u = 0 the limits are columns 1 to 8; at 8 the block uses source
    // columns 8 and 9, the last one there is.
    first = std::max(first, (0x10000 - u) / du);
    last = std::min(last, ((W << 16) - 0x17FFF - u) / du);
  } else if (u < 0 || u >= ((W - 1) << 16)) {
    // A step of 0 keeps the source column fixed, so the row is wholly in or wholly out. The limit
    // is W - 1 because the block needs a right neighbour.
    return false;
  }
  // The same limits for the source row, narrowing the same first and last. The result may be empty
  // despite a true return, so the caller also tests first > last.
  if (dv <= -1) {
    if (v < 0) return false;
    first = std::max(first, ((H << 16) - 0x27FFF - v) / dv);
    last = std::min(last, (0 - v) / dv);
  } else if (dv >= 1) {
    if ((v >> 16) >= H - 1) return false;
    first = std::max(first, (0x10000 - v) / dv);
    last = std::min(last, ((H << 16) - 0x17FFF - v) / dv);
  } else if (v < 0 || v >= ((H - 1) << 16)) {
    return false;
  }
  return true;
}

template <Routine kRoutine, typename Pixel>
void RotateRowAs(const RotateSetup& r, const RotateSource& src, Pixel* d, long long u, long long v,
                 long long du, long long dv, long long count) {
  constexpr bool white = kRoutine != Routine::kGenericColor && kRoutine != Routine::kAdditive;
  if (white && src.bits != nullptr && u >= 0 && v >= 0) {
    // The shared kernel gives the total coverage and the premultiplied
    // colour of each sample, which is all the white routines read.
    const auto& kernels = SpanKernels::Best();
    // Samples go through a fixed buffer, so long rows are handled in batches of up to 256.
    uint32_t samples[256];
    while (count > 0) {
      const int n = static_cast<int>(std::min<long long>(count, 256));
      kernels.sampleRotated(samples, src.bits, src.stride, static_cast<int32_t>(u),
                            static_cast<int32_t>(v), static_cast<int32_t>(du),
                            static_cast<int32_t>(dv), 256, static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        // Sums rebuilt from the colour: the white routines use only their top bits.
        const uint32_t c = samples[i] & 0xFFFFFF;
        // Lifts each channel to the top byte of its sum: 0x204060 becomes blue 0x6000, green
        // 0x400000 and red 0x20000000, which Premultiplied turns back into 0x204060.
        const Sample s{samples[i] >> 24, (c & 0xFF) << 8, (c & 0xFF00) << 8, (c & 0xFF0000) << 8};
        d[i] = static_cast<Pixel>(WritePixel<kRoutine>(r, d[i], s));
      }
      d += n;
      // Integer steps make the jump equal to n single ones, so batches join without drift.
      u += du * n;
      v += dv * n;
      count -= n;
    }
    return;
  }
  // Palette sources, coloured and additive blits come here, where SampleAt applies the tint alpha.
  for (long long i = 0; i < count; ++i, u += du, v += dv)
    d[i] = static_cast<Pixel>(WritePixel<kRoutine>(r, d[i], SampleAt(src, u, v, r.tintAlpha)));
}

// The routine is chosen once a row, not once a pixel.
template <typename Pixel>
void RotateRow(const RotateSetup& r, const RotateSource& src, Pixel* d, long long u, long long v,
               long long du, long long dv, long long count) {
  switch (r.routine) {
    case Routine::k565:
      return RotateRowAs<Routine::k565>(r, src, d, u, v, du, dv, count);
    case Routine::k555:
      return RotateRowAs<Routine::k555>(r, src, d, u, v, du, dv, count);
    case Routine::kRgb32:
      return RotateRowAs<Routine::kRgb32>(r, src, d, u, v, du, dv, count);
    case Routine::kGeneric:
      return RotateRowAs<Routine::kGeneric>(r, src, d, u, v, du, dv, count);
    case Routine::kGenericColor:
      return RotateRowAs<Routine::kGenericColor>(r, src, d, u, v, du, dv, count);
    case Routine::kAdditive:
      return RotateRowAs<Routine::kAdditive>(r, src, d, u, v, du, dv, count);
  }
}

}  // namespace

// Returns false when the source has no bits or the lock fails, with nothing drawn. The box is not
// checked against the surface here, so it must already lie inside it.
bool DDImage::RotateOnSurface(MemoryImage* source, float x, float y, const Rect& srcRect,
                              const RectD& box, const Color& color, int drawMode, double angle,
                              float centerX, float centerY) {
  RotateSource src{nullptr, nullptr, nullptr, source->width};
  // Makes source coordinates relative to the rectangle's corner, the frame in which SpanLimits
  // tests against W and H.
  const long long origin = static_cast<long long>(srcRect.y) * source->width + srcRect.x;
  if (source->IsPalettized()) {
    src.indices = source->colorIndices + origin;
    src.table = source->colorTable;
  } else {
    // Fetched before the lock, so failing here leaves nothing to unlock.
    uint32_t* bits = source->GetBits();
    if (bits == nullptr) return false;
    src.bits = bits + origin;
  }
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  // Source movement for one destination column, in 16.16: angle 0 gives du = 65536 and dv = 0.
  const long long du = static_cast<int32_t>(cosA * 65536);
  const long long dv = static_cast<int32_t>(sinA * 65536);
  if (!Lock()) return false;
  const int depth = lockedDesc.format.bitCount;
  if (lockedDesc.pixels != nullptr && (depth == 16 || depth == 32)) {
    RotateSetup r{};
    r.mask[0] = lockedDesc.format.blueMask;
    r.mask[1] = lockedDesc.format.greenMask;
    r.mask[2] = lockedDesc.format.redMask;
    r.shift[0] = static_cast<uint32_t>(display->blueShift);
    r.shift[1] = static_cast<uint32_t>(display->greenShift);
    r.shift[2] = static_cast<uint32_t>(display->redShift);
    const uint32_t bits[3] = {static_cast<uint32_t>(display->blueBits),
                              static_cast<uint32_t>(display->greenBits),
                              static_cast<uint32_t>(display->redBits)};
    // Shifts that leave just the surface's bits of a sum. With 5 blue bits the shift is 11, so a
    // full sum of 255 * 254 = 64770 becomes 31.
    r.top[0] = 16 - bits[0];
    r.top[1] = 24 - bits[1];
    r.top[2] = 32 - bits[2];
    for (int c = 0; c < 3; ++c) r.max[c] = (1u << bits[c]) - 1;
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(color.alpha, 0, 255));
    const uint32_t channel[3] = {static_cast<uint32_t>(std::clamp(color.blue, 0, 255)),
                                 static_cast<uint32_t>(std::clamp(color.green, 0, 255)),
                                 static_cast<uint32_t>(std::clamp(color.red, 0, 255))};
    const bool white = RotateColorIsOpaqueWhite(color);
    const bool rgbOrder = gDisplayHasRgbOrder;
    r.tintAlpha = 256;
    // The order of these tests matters: mode first, then colour, then the pixel layout, since the
    // three fixed-layout routines ignore colour and assume channel positions.
    if (drawMode != DRAWMODE_NORMAL) {
      r.routine = Routine::kAdditive;
      for (int c = 0; c < 3; ++c) r.add[c] = channel[c] * alpha / 255;
    } else if (!white) {
      r.routine = Routine::kGenericColor;
      // Alpha enters through the coverage, which weakens source and destination weight together;
      // the channels are applied afterwards through cc.
      r.tintAlpha = alpha;
      for (int c = 0; c < 3; ++c) r.cc[c] = channel[c] + 1;
    } else if (rgbOrder && depth == 32) {
      r.routine = Routine::kRgb32;
    } else if (rgbOrder && r.mask[1] == 0x07E0) {
      r.routine = Routine::k565;
    } else if (rgbOrder && r.mask[1] == 0x03E0) {
      r.routine = Routine::k555;
    } else {
      r.routine = Routine::kGeneric;
    }
    const long long W = srcRect.width, H = srcRect.height;
    const int bx = static_cast<int>(box.x), by = static_cast<int>(box.y);
    const long long lastColumn = static_cast<long long>(box.width - 1.0);
    for (int i = 0; i < box.height; ++i) {
      const int px = bx, py = by + i;
      // Offset of the destination pixel from the placed centre. The next lines turn it back and
      // add the centre: at angle 0 and centre 0, x = 10.5 and column 12 give 1.5, or 98304,
      // halfway between source columns 1 and 2.
      const float fx = static_cast<float>(px - static_cast<double>(centerX) - x);
      const float fy = static_cast<float>(py - static_cast<double>(centerY) - y);
      const double uStart = (fx * cosA - fy * sinA + centerX) * 65536;
      const double vStart = (fy * cosA + fx * sinA + centerY) * 65536;
      // Beyond 32 bits the row cannot reach the source.
      if (!(std::fabs(uStart) < 2147483647.0 && std::fabs(vStart) < 2147483647.0)) continue;
      long long u = static_cast<int32_t>(uStart), v = static_cast<int32_t>(vStart);
      long long first = 0, last = lastColumn;
      if (!SpanLimits(u, v, du, dv, W, H, first, last) || first > last) continue;
      // Skips the trimmed columns, so u and v belong to column first, where the row pointer also
      // starts.
      u += first * du;
      v += first * dv;
      uint8_t* row =
          static_cast<uint8_t*>(lockedDesc.pixels) + static_cast<long long>(py) * lockedDesc.pitch;
      if (depth == 32)
        RotateRow(r, src, reinterpret_cast<uint32_t*>(row) + px + first, u, v, du, dv,
                  last - first + 1);
      else
        RotateRow(r, src, reinterpret_cast<uint16_t*>(row) + px + first, u, v, du, dv,
                  last - first + 1);
    }
  }
  Unlock();
  return true;
}

void DDImage::BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, double angle, float centerX,
                          float centerY) {
  if (source == nullptr) return;
  // Set ahead of the early returns, so the source counts as drawn even when no pixel is written.
  source->drawn = true;
  if (lockRefused) return;
  UpdateAlphaFlags();
  if (Is3DTarget()) {
    if (DisplayRenderer* r = Renderer())
      r->BlitRotated(source, x, y, clip, color, drawMode, angle, centerX, centerY, srcRect);
    return;
  }
  if (display == nullptr || hasTranslucency || hasTransparency || Display3D()) {
    MemoryImage::BlitRotated(source, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
    return;
  }
  // Positions and angles that are not numbers, or too far off for the walk's
  // fixed point, draw nothing.
  for (double v : {static_cast<double>(x), static_cast<double>(y), static_cast<double>(centerX),
                   static_cast<double>(centerY)})
    if (!(std::fabs(v) < kMaxPosition)) return;
  // The sine and cosine of an infinite angle are NaN, which cannot be converted to a fixed-point
  // step.
  if (!std::isfinite(angle)) return;
  auto* src = dynamic_cast<MemoryImage*>(source);
  // The sums are widened so that large offsets cannot overflow past the check. The 32767 limit
  // keeps width and height representable in signed 16.16.
  if (src != nullptr &&
      (srcRect.width < 1 || srcRect.height < 1 || srcRect.x < 0 || srcRect.y < 0 ||
       srcRect.x + static_cast<long long>(srcRect.width) > src->width ||
       srcRect.y + static_cast<long long>(srcRect.height) > src->height || srcRect.width > 32767 ||
       srcRect.height > 32767))
    return;  // a source rectangle outside the source draws nothing
  RectD box;
  if (!RotatedBlitBounds(x, y, srcRect, clip.Intersect(Rect(0, 0, width, height)), angle,
                         centerX, centerY, box))
    return;
  if (src == nullptr) {
    DropSoftwareCopies();
    return;
  }
  src->UpdateAlphaFlags();
  // Copies are dropped only once the surface was locked for the blit; after a failure they remain
  // as they were.
  if (RotateOnSurface(src, x, y, srcRect, box, color, drawMode, angle, centerX, centerY))
    DropSoftwareCopies();
}

void DDImage::BlitAtFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode) {
  if (source == nullptr) return;
  source->drawn = true;
  if (Is3DTarget()) {
    const RectD dest(x, y, source->width, source->height);
    // Compares the clipped size with the full one to choose the call: unchanged uses the plain
    // Blit, partly cut uses BlitClipF, and an empty result draws nothing.
    const RectD cut = dest.Intersect(RectD(clip.x, clip.y, clip.width, clip.height));
    DisplayRenderer* r = Renderer();
    if (r == nullptr) return;
    if (cut.width == dest.width && cut.height == dest.height)
      r->Blit(source, x, y, srcRect, color, drawMode, true);
    else if (cut.width != 0 && cut.height != 0)
      r->BlitClipF(source, x, y, srcRect, clip, color, drawMode);
    return;
  }
  // With angle 0 the walk follows source rows directly, and the fractions of x and y become the
  // bilinear weights.
  BlitRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

}  // namespace Quib
