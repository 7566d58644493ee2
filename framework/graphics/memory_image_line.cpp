// Plain, additive and anti-aliased lines of the software image.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/step_line.h"

namespace Quib {

using namespace pixels;

namespace {

// A channel value as the line routines store it; values from 128 up lose one.
uint32_t LineChannel(uint32_t v, uint32_t mask) { return ((v * mask + mask / 2) >> 8) & mask; }

// Horizontal and vertical lines are fills; true when the line was one.
bool StraightLineAsFill(MemoryImage* image, double x1, double y1, double x2, double y2,
                        const Color& color, int drawMode) {
  // Compares the untruncated values, so a line that is only nearly level is still stepped. A
  // single point also ends here, as a 1 by 1 fill.
  if (y1 == y2) {
    // The ends may come in either order and both are included: 7.9 and 2.2 give columns 2 to 7, a
    // width of 6.
    const int left = TruncToInt(std::min(x1, x2));
    const int right = TruncToInt(std::max(x1, x2));
    // Truncated ends can lie almost the whole int range apart, so the width is computed in 64 bits
    // and clamped.
    image->FillRect(Rect(left, TruncToInt(y1), ClampToInt(0LL + right - left + 1), 1), color,
                    drawMode);
    return true;
  }
  if (x1 == x2) {
    const int top = TruncToInt(std::min(y1, y2));
    const int bottom = TruncToInt(std::max(y1, y2));
    image->FillRect(Rect(TruncToInt(x1), top, 1, ClampToInt(0LL + bottom - top + 1)), color,
                    drawMode);
    return true;
  }
  return false;
}

// End points beyond this distance (or not numbers) are refused: stepping
// toward the image from that far off would take too long, and further out the
// integer positions would overflow.
constexpr double kMaxLineCoordinate = 16777216.0;

bool Drawable(double a, double b, double c, double d) {
  // The comparison is negated because NaN fails every comparison and must be refused as well.
  for (double v : {a, b, c, d})
    if (!(std::fabs(v) <= kMaxLineCoordinate)) return false;
  return true;
}

}  // namespace

// The mode and alpha choose what is written, and StepLine supplies the positions. A mode other
// than normal or additive draws no slanted line but still marks the bits as changed.
void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                           int drawMode) {
  // Returning at once is enough, since FillRect has already marked the change.
  if (StraightLineAsFill(this, x1, y1, x2, y2, color, drawMode)) return;
  uint32_t* dest = GetBits();
  const int w = width, h = height;
  const bool drawable = PixelCount() > 0 && Drawable(x1, y1, x2, y2);
  // Positions may fall outside the image, so each writer must test for null before storing.
  auto at = [dest, w, h](long long x, long long y) -> uint32_t* {
    if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
    return dest + y * w + x;
  };
  const uint32_t s = color.ToARGB();
  const uint32_t alpha = s >> 24;
  const uint32_t r = (s >> 16) & 0xFF, g = (s >> 8) & 0xFF, b = s & 0xFF;
  if (drawable && drawMode == DRAWMODE_NORMAL) {
    if (alpha == 255) {
      // LineChannel multiplies by the mask itself, so each result already sits in its channel's
      // bits and can be ORed in. A value of 255 becomes (255 * 255 + 127) >> 8 = 254.
      const uint32_t k =
          0xFF000000u | LineChannel(r, kRed) | LineChannel(g, kGreen) | LineChannel(b, 0xFFu);
      StepLine(x1, y1, x2, y2, true, w, h, [&](long long x, long long y) {
        if (uint32_t* p = at(x, y)) *p = k;
      });
    } else {
      // Premultiplied colour plus the destination weighted by 256 - alpha.
      auto pre = [alpha](uint32_t c) { return (c * alpha + 128) >> 8; };
      const uint32_t kR = LineChannel(pre(r), kRed), kG = LineChannel(pre(g), kGreen),
                     kB = LineChannel(pre(b), 0xFFu);
      // With alpha 128 a white channel keeps (255 * 128 + 127) >> 8 = 127, and a source of 255
      // adds 127, giving 254. The two rounded parts never exceed 255 together, so the plain
      // additions below cannot carry into the next channel.
      const uint32_t f = 256 - alpha;
      StepLine(x1, y1, x2, y2, true, w, h, [&](long long x, long long y) {
        uint32_t* p = at(x, y);
        if (p == nullptr) return;
        const uint32_t d = *p;
        const uint32_t nr = ((((d & kRed) * f + kRed / 2) >> 8) & kRed) + kR;
        const uint32_t ng = ((((d & kGreen) * f + kGreen / 2) >> 8) & kGreen) + kG;
        const uint32_t nb = ((((d & 0xFFu) * f + 0x7Fu) >> 8) & 0xFFu) + kB;
        *p = 0xFF000000u | nr | ng | nb;
      });
    }
  } else if (drawable && drawMode == DRAWMODE_ADDITIVE) {
    const uint32_t kR = r * alpha / 255, kG = g * alpha / 255, kB = b * alpha / 255;
    // Passing false starts the line without the ends' fractions: from (0, 0.9) to (4, 2.9) the
    // rows are 0, 0, 1, 1, 2, where the normal line gives 0, 1, 1, 2, 2.
    StepLine(x1, y1, x2, y2, false, w, h, [&](long long x, long long y) {
      uint32_t* p = at(x, y);
      if (p == nullptr) return;
      const uint32_t d = *p;
      *p = 0xFF000000u | (Sat(((d >> 16) & 0xFF) + kR) << 16) | (Sat(((d >> 8) & 0xFF) + kG) << 8) |
           Sat((d & 0xFF) + kB);
    });
  }
  MarkBitsChanged();
}

// Each step between the ends shares a coverage of 255 between the pixel on the line and its
// neighbour across the line. Slanted lines are drawn in normal mode only.
void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color,
                             int drawMode) {
  if (StraightLineAsFill(this, x1, y1, x2, y2, color, drawMode)) return;
  uint32_t* dest = GetBits();
  if (drawMode != DRAWMODE_NORMAL || PixelCount() == 0 || !Drawable(x1, y1, x2, y2)) {
    MarkBitsChanged();
    return;
  }
  const int w = width, h = height;
  const uint32_t s = color.ToARGB();
  const uint32_t alpha = s >> 24;
  const bool opaque = alpha == 255;
  const uint32_t sR = (s >> 16) & 0xFF, sG = (s >> 8) & 0xFF, sB = s & 0xFF;
  // Blends the colour into one pixel with coverage v (0..255); pixels
  // outside the image, on either side, are left alone.
  auto blend = [&](long long x, long long y, uint32_t v) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint32_t* p = dest + y * w + x;
    // Adding 1 to alpha lets full coverage keep the whole alpha. Coverage 127 at alpha 128 gives
    // (127 * 129) >> 8 = 63.
    const uint32_t a = opaque ? v : (v * (alpha + 1)) >> 8;
    const uint32_t d = *p;
    const uint32_t dA = d >> 24;
    // Both being zero would make outA 0, which OverWeight cannot take. With a zero a over a
    // visible pixel, the weight is 0 and the pixel keeps its value.
    if (a == 0 && dA == 0) return;
    const uint32_t outA = OverAlpha(dA, a);
    const uint32_t wt = OverWeight(a, outA);
    const uint32_t r = (sR * wt + ((d >> 16) & 0xFF) * (256 - wt)) >> 8;
    const uint32_t g = (sG * wt + ((d >> 8) & 0xFF) * (256 - wt)) >> 8;
    const uint32_t b = (sB * wt + (d & 0xFF) * (256 - wt)) >> 8;
    *p = (outA << 24) | (r << 16) | (g << 8) | b;
  };

  // Makes the line run downward, so that only the column needs a direction and the rows just count
  // up.
  if (TruncToInt(y2) < TruncToInt(y1)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const long long ix1 = TruncToInt(x1), iy1 = TruncToInt(y1);
  const long long ix2 = TruncToInt(x2), iy2 = TruncToInt(y2);
  long long n = ix2 - ix1;
  const long long g = iy2 - iy1;
  int step = 1;
  if (n < 0) {
    step = -1;
    n = -n;
  }
  // The fraction of the line's position in 65536ths. It starts as the product of both fractional
  // parts: (0.5, 0.5) gives 16384, so the first pixel gets coverage 255 - 64 = 191. A whole
  // coordinate makes it 0.
  uint32_t f = static_cast<uint32_t>(
      TruncToInt(std::fabs(y1 - std::trunc(y1)) * std::fabs(x1 - std::trunc(x1)) * 65536));
  blend(ix1, iy1, 255 - ((f >> 8) & 0xFF));
  long long col = ix1, row = iy1;
  if (n < g) {
    // Columns moved per row: from (0, 0) to (2, 4) it is 32768, so the column moves on every
    // second row. Here g is at least 1, so the divisor is not zero.
    const uint32_t inc =
        static_cast<uint32_t>(std::llabs(TruncToInt((x2 - x1) / (y2 - y1) * 65536)));
    // Runs g - 1 times because both end pixels are blended outside the loop.
    for (long long i = 0; i < g - 1; ++i) {
      f += inc;
      if (f >= 0x10000) {
        f &= 0xFFFF;
        col += step;
      }
      ++row;
      if (row >= h) break;  // so is the end pixel
      const uint32_t c = (f >> 8) & 0xFF;
      blend(col, row, 255 - c);
      // The neighbour must lie inside the row on the left as well as the right.
      if (col < w - 1 && col + step >= 0) blend(col + step, row, c);
    }
  } else {
    // Rows moved per column. The divisor is not zero, since vertical lines have already been drawn
    // as fills.
    const uint32_t inc =
        static_cast<uint32_t>(std::llabs(TruncToInt((y2 - y1) / (x2 - x1) * 65536)));
    for (long long i = 0; i < n - 1; ++i) {
      f += inc;
      if (f >= 0x10000) {
        f &= 0xFFFF;
        ++row;
      }
      col += step;
      // The column only ever moves one way, so once it has passed that side no later pixel can lie
      // inside.
      if (step > 0 ? col >= w : col < 0) break;  // so is the end pixel
      const uint32_t c = (f >> 8) & 0xFF;
      blend(col, row, 255 - c);
      // The neighbour is below because the ends were ordered from top to bottom.
      if (row < h - 1) blend(col, row + 1, c);
    }
  }
  // The end pixel uses the fraction left by the last step, not that of the end point: from (0, 0)
  // to (4, 2) it is 0x8000, a coverage of 127. After an early break this blend falls outside and
  // does nothing.
  blend(ix2, iy2, 255 - ((f >> 8) & 0xFF));
  MarkBitsChanged();
}

}  // namespace Quib
