// Fills, lines and coverage spans of the surface image: the routing of each
// entry and the routines that draw straight into the locked surface.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/step_line.h"

namespace Quib {

namespace {

// Draws filled rectangles, lines and coverage spans, with the entries further down choosing who
// does the work: the renderer for a 3D target, the MemoryImage base class for images that cannot
// be drawn on the surface, or the routines here that write into the locked surface. Those routines
// take the lock, clip to the surface bounds, blend through the channel masks and unlock again. The
// fill and line routines that draw report whether the lock was obtained, not whether a pixel
// changed. On success the entry drops the software copies; on failure it may draw into the
// software copy instead.
struct Channels {
  uint32_t mask[3];
  uint32_t shift[3];
  uint32_t bits[3];
  // Borrowed from the display interface, so a Channels must not outlive it.
  const std::vector<int>* saturation[3];
};

// Masks come from the locked surface but shifts, widths and tables from the display; Additive
// masks with one and shifts with the other, so both must describe the same pixel format.
Channels ChannelsOf(const platform::SurfaceDesc& desc, const DDInterface& d) {
  return {{desc.format.redMask, desc.format.greenMask, desc.format.blueMask},
          {static_cast<uint32_t>(d.redShift), static_cast<uint32_t>(d.greenShift),
           static_cast<uint32_t>(d.blueShift)},
          {static_cast<uint32_t>(d.redBits), static_cast<uint32_t>(d.greenBits),
           static_cast<uint32_t>(d.blueBits)},
          {&d.redSaturation, &d.greenSaturation, &d.blueSaturation}};
}

// Keeps the low byte instead of clamping, so 256 becomes 0, whereas Alpha turns 300 into 255.
uint32_t Component(const Color& c, int i) {
  return static_cast<uint32_t>(i == 0 ? c.red : i == 1 ? c.green : c.blue) & 0xFF;
}

// The clamp keeps 256 - alpha at 1 or more, so the unsigned destination weights below cannot wrap.
uint32_t Alpha(const Color& c) { return static_cast<uint32_t>(std::clamp(c.alpha, 0, 255)); }

// Adds the colour scaled by its alpha to a pixel, each channel capped.
struct Additive {
  // Held by reference: the Channels passed in has to live as long as this functor.
  const Channels& ch;
  // Amounts in each channel's own units, not yet shifted into place. Red 200 at alpha 128 gives
  // 200 * 128 / 255 = 100, and a 5-bit channel then adds 100 >> 3 = 12.
  uint32_t add[3];
  Additive(const Channels& channels, const Color& color) : ch(channels) {
    for (int i = 0; i < 3; ++i)
      add[i] = (Component(color, i) * Alpha(color) / 255) >> (8 - ch.bits[i]);
  }
  uint32_t operator()(uint32_t d) const {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
      const auto& sat = *ch.saturation[i];
      // The sum of old value and increment is an index into the channel's table, which supplies
      // the capped result. Two full 5-bit values reach 62, so the index is held to the last entry;
      // the table must not be empty, or size() - 1 would wrap.
      size_t index = ((d & ch.mask[i]) >> ch.shift[i]) + add[i];
      index = std::min(index, sat.size() - 1);
      out |= static_cast<uint32_t>(sat[index]) << ch.shift[i];
    }
    // Bits outside the three masks come out as zero.
    return out;
  }
};

// Rejects NaN, infinities and huge values before Trunc, whose conversion to int is undefined out
// of range. With both ends under 1e9 in size, a length of right - left + 1 still fits an int.
bool Drawable(double v) { return std::isfinite(v) && std::fabs(v) < 1e9; }
int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

// The return value says whether the lock is held and the caller therefore owes an Unlock; drawable
// says separately whether the pixels can be written. A surface of another depth gives true with
// drawable false.
bool DDImage::BeginSurfaceDraw(bool& drawable) {
  drawable = false;
  // The order matters: the surface has to exist before it can be locked, and lockedDesc is read
  // only after Lock has succeeded.
  if (lockRefused || display == nullptr || EnsureSurface() == nullptr || !Lock()) return false;
  drawable = lockedDesc.pixels != nullptr &&
             (lockedDesc.format.bitCount == 16 || lockedDesc.format.bitCount == 32);
  return true;
}

// A refused lock rules out the software path too; otherwise it is open when GetBits yields pixels.
bool DDImage::SoftwareFallback() { return !lockRefused && GetBits() != nullptr; }

namespace {

// Applies op to every pixel of r (already inside the surface).
template <typename Op>
void ForEachPixel(const platform::SurfaceDesc& desc, const Rect& r, Op op) {
  // The pitch is in bytes, so rows advance on a byte pointer and x is added only after the cast to
  // the pixel type. No clipping happens here, hence the callers intersect first.
  auto* row = static_cast<uint8_t*>(desc.pixels) + static_cast<long long>(r.y) * desc.pitch;
  for (int y = 0; y < r.height; ++y, row += desc.pitch) {
    if (desc.format.bitCount == 32) {
      auto* p = reinterpret_cast<uint32_t*>(row) + r.x;
      for (int x = 0; x < r.width; ++x) p[x] = op(p[x]);
    } else {
      auto* p = reinterpret_cast<uint16_t*>(row) + r.x;
      for (int x = 0; x < r.width; ++x) p[x] = static_cast<uint16_t>(op(p[x]));
    }
  }
}

Rect SurfaceBounds(const platform::SurfaceDesc& desc) {
  return Rect(0, 0, desc.width, desc.height);
}

}  // namespace

// Opaque colours are stored directly and others are blended. An empty intersection still returns
// true, because the lock was taken.
bool DDImage::FillRectNormal(const Rect& rect, const Color& color) {
  bool drawable;
  if (!BeginSurfaceDraw(drawable)) return false;
  const Rect r = rect.Intersect(SurfaceBounds(lockedDesc));
  if (drawable && r.width > 0 && r.height > 0) {
    const Channels ch = ChannelsOf(lockedDesc, *display);
    const bool wide = lockedDesc.format.bitCount == 32;
    const uint32_t a = Alpha(color);
    if (a == 255) {
      uint32_t solid = 0;
      for (int i = 0; i < 3; ++i) {
        const uint32_t m = ch.mask[i];
        // Scales the component straight into its mask position. In 16 bits the extra m turns 255
        // into a factor of 256, so red 255 under 0xF800 gives the full 0xF800. In 32 bits it is
        // left out, and a non-zero component under an 8-bit mask comes out one lower: 255 gives
        // 254.
        solid |= ((Component(color, i) * m + (wide ? 0 : m)) >> 8) & m;
      }
      ForEachPixel(lockedDesc, r, [solid](uint32_t) { return solid; });
    } else {
      // The colour's share is the same for the whole rectangle, so it is worked out once. In 16
      // bits, component 200 at alpha 128 gives c = 100; under green mask 0x07E0 that is (100 *
      // 2016 + 2016) >> 8 = 795, cut to 768, or 24 of 63.
      uint32_t premultiplied = 0;
      for (int i = 0; i < 3; ++i) {
        const uint32_t m = ch.mask[i];
        const uint32_t c = (Component(color, i) * a + (wide ? 127 : 128)) >> 8;
        premultiplied += ((c * m + m) >> 8) & m;
      }
      ForEachPixel(lockedDesc, r, [&](uint32_t d) {
        uint32_t out = premultiplied;
        for (int i = 0; i < 3; ++i) {
          const uint32_t m = ch.mask[i];
          // The destination share is cut to its mask before being added, so fraction bits of one
          // channel cannot spill into the channel below. At alpha 0 the weight is 256 and the old
          // value returns unchanged.
          out += (((d & m) * (256 - a) + (wide ? 0 : m)) >> 8) & m;
        }
        return out;
      });
    }
  }
  // Runs for an undrawable surface as well, since BeginSurfaceDraw returned with the lock held.
  Unlock();
  return true;
}

bool DDImage::FillRectAdditive(const Rect& rect, const Color& color) {
  bool drawable;
  if (!BeginSurfaceDraw(drawable)) return false;
  const Rect r = rect.Intersect(SurfaceBounds(lockedDesc));
  if (drawable && r.width > 0 && r.height > 0) {
    const Channels ch = ChannelsOf(lockedDesc, *display);
    const Additive add(ch, color);
    ForEachPixel(lockedDesc, r, add);
  }
  Unlock();
  return true;
}

// Shared body of the normal and additive lines; both differ only in the operation applied to each
// pixel StepLine visits.
bool DDImage::DrawLineWith(double x1, double y1, double x2, double y2, const Color& color,
                           bool additive) {
  bool drawable;
  if (!BeginSurfaceDraw(drawable)) return false;
  if (drawable) {
    const Channels ch = ChannelsOf(lockedDesc, *display);
    const bool wide = lockedDesc.format.bitCount == 32;
    const uint32_t a = Alpha(color);
    uint32_t solid = 0;
    for (int i = 0; i < 3; ++i) {
      const uint32_t m = ch.mask[i];
      // Rounding here differs from the fills, so a line and a rectangle of one colour may differ
      // by a step: red 255 under 0xF800 gives 31 in FillRectNormal but (255 * 0xF800 + 0x7C00) >>
      // 8, cut to the mask, is 30 here.
      const uint32_t c = a == 255 ? Component(color, i) : (Component(color, i) * a + 128) >> 8;
      solid |= ((c * m + (m >> 1)) >> 8) & m;
    }
    const Additive add(ch, color);
    // For a translucent colour, solid already holds the colour times alpha, so just the
    // destination still needs its 256 - a weight.
    const auto op = [&](uint32_t d) {
      if (additive) return add(d);
      if (a == 255) return solid;
      uint32_t out = solid;
      for (int i = 0; i < 3; ++i) {
        const uint32_t m = ch.mask[i];
        out += (((d & m) * (256 - a) + (m >> 1)) >> 8) & m;
      }
      return out;
    };
    auto* base = static_cast<uint8_t*>(lockedDesc.pixels);
    const int w = lockedDesc.width;
    const int h = lockedDesc.height;
    const int pitch = lockedDesc.pitch;
    StepLine(x1, y1, x2, y2, true, w, h, [&](long long x, long long y) {
      if (x < 0 || y < 0 || x >= w || y >= h) return;  // nothing outside the surface
      uint8_t* row = base + static_cast<long long>(y) * pitch;
      if (wide) {
        auto* p = reinterpret_cast<uint32_t*>(row) + x;
        *p = op(*p);
      } else {
        auto* p = reinterpret_cast<uint16_t*>(row) + x;
        *p = static_cast<uint16_t>(op(*p));
      }
    });
  }
  Unlock();
  return true;
}

bool DDImage::DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color) {
  return DrawLineWith(x1, y1, x2, y2, color, false);
}

bool DDImage::DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
  return DrawLineWith(x1, y1, x2, y2, color, true);
}

namespace {

// Saturating conversions of the anti-aliased walk's set-up.
int TruncSat(double v) { return pixels::TruncToInt(v); }
// Keeps the low 32 bits of the whole part rather than saturating: 4294967297.0 gives 1. The limit
// lies just inside the 64-bit range, so the conversion stays defined, and NaN gives 0.
int32_t LowBits(double v) {
  if (std::isnan(v)) return 0;
  const double limit = 9.2e18;
  const long long whole = static_cast<long long>(std::clamp(v, -limit, limit));
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(whole)));
}

}  // namespace

// Walks the longer axis one pixel at a time and splits the coverage between the two neighbours on
// the shorter axis. Both end pixels are plotted alone.
bool DDImage::DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color) {
  if (display == nullptr || EnsureSurface() == nullptr || !Lock()) return false;
  const int depth = lockedDesc.format.bitCount;
  if (lockedDesc.pixels != nullptr && (depth == 16 || depth == 32)) {
    const uint32_t masks[3] = {lockedDesc.format.redMask, lockedDesc.format.greenMask,
                               lockedDesc.format.blueMask};
    uint32_t colour = 0;
    for (int i = 0; i < 3; ++i) colour |= ((Component(color, i) * masks[i]) >> 8) & masks[i];
    // Range 1 to 256, so full coverage at full alpha gives 255 * 256 >> 8 = 255, while alpha 0
    // gives 0 and leaves the pixel's channels as they were.
    const uint32_t alpha1 = Alpha(color) + 1;
    // Picks the spread mask for 16-bit pixels with six or five green bits; 0 sends other layouts
    // to the channel-by-channel blend in plot.
    const uint32_t k = depth == 16 && masks[1] == 0x07E0   ? 0x07E0F81Fu
                       : depth == 16 && masks[1] == 0x03E0 ? 0x03E07C1Fu
                                                           : 0u;
    // Copies the pixel into both halves and keeps green in the upper one, red and blue in the
    // lower. That leaves five free bits above each field, room for one multiplication by up to 32
    // on all channels at once.
    const auto spread = [k](uint32_t v) { return (v | (v << 16)) & k; };
    const auto fold = [](uint32_t u) { return (u | (u >> 16)) & 0xFFFF; };
    const int w = lockedDesc.width, h = lockedDesc.height;
    auto* base = static_cast<uint8_t*>(lockedDesc.pixels);
    const int pitch = lockedDesc.pitch;
    // Blends the colour into pixel (x, y) with coverage cover; nothing outside.
    const auto plot = [&](long long x, long long y, uint32_t cover) {
      if (x < 0 || y < 0 || x >= w || y >= h) return;
      uint8_t* row = base + y * pitch;
      const uint32_t a = (cover * alpha1) >> 8;
      if (depth == 32) {
        uint32_t& d = reinterpret_cast<uint32_t*>(row)[x];
        // Red and blue share one product and green has its own. The weights add up to 256, so the
        // larger sum peaks at 0xFF00FF00 and fits 32 bits; the top byte is written as zero.
        d = ((((colour & 0xFF00FF) * a + (d & 0xFF00FF) * (256 - a)) >> 8) & 0xFF00FF) |
            ((((colour & 0xFF00) * a + (d & 0xFF00) * (256 - a)) >> 8) & 0xFF00);
        return;
      }
      uint16_t& d = reinterpret_cast<uint16_t*>(row)[x];
      if (k != 0) {
        // Weights in 32nds: a = 128 gives 16 and 16, a = 0 gives 0 and 32. Both round down, so
        // their sum never passes 32 and no field overflows.
        const uint32_t s = a >> 3, t = (256 - a) >> 3;
        d = static_cast<uint16_t>(fold(((spread(colour) * s) >> 5) & k) +
                                  fold(((spread(d) * t) >> 5) & k));
        return;
      }
      uint32_t out = 0;
      for (uint32_t m : masks) out |= (((colour & m) * a + (d & m) * (256 - a)) >> 8) & m;
      d = static_cast<uint16_t>(out);
    };
    int ix1 = TruncSat(x1), iy1 = TruncSat(y1), ix2 = TruncSat(x2), iy2 = TruncSat(y2);
    // Sorts the ends from top to bottom so the walk needs only a downward y step; the exact and
    // truncated coordinates must be swapped together.
    if (iy1 > iy2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      std::swap(ix1, ix2);
      std::swap(iy1, iy2);
    }
    long long idx = 0LL + ix2 - ix1;
    const long long idy = 0LL + iy2 - iy1;
    double dx = x2 - x1;
    const double dy = y2 - y1;
    int xstep = 1;
    // Makes the x distance positive and keeps its direction in xstep; dx flips along with it so
    // the gradient keeps matching.
    if (idx < 0) {
      idx = -idx;
      xstep = -1;
      dx = -dx;
    }
    // The start fraction is the product of the first end's two fractional parts: for (10.5, 4.5)
    // it is 0.25 * 65536 = 16384, so the first pixel gets 255 - 64 = 191. The absolute values
    // handle negative coordinates, which truncate towards zero.
    uint32_t acc =
        static_cast<uint32_t>(LowBits(std::fabs(x1 - ix1) * std::fabs(y1 - iy1) * 65536));
    const bool xMajor = idx >= idy;
    // Movement on the shorter axis per step, in 65536ths: dx 10 and dy 4 give 26214.
    const int32_t grad = xMajor ? LowBits(dy / dx * 65536) : LowBits(dx / dy * 65536);
    const long long n = xMajor ? idx : idy;
    long long ix = ix1, iy = iy1;
    plot(ix, iy, 255 - ((acc >> 8) & 0xFF));
    // Steps strictly between the two ends; with n at 0 or 1 the loop is skipped and the end plots
    // are all there is.
    for (long long step = 1; step < n; ++step) {
      acc += static_cast<uint32_t>(grad);
      // A carry means the fraction has passed a whole pixel, which moves the walk by one on the
      // shorter axis.
      const bool carry = acc >= 65536;
      if (carry) acc &= 0xFFFF;
      const uint32_t f = (acc >> 8) & 0xFF;
      if (xMajor) {
        if (carry) ++iy;
        ix += xstep;
        // The two weights add up to 255, so f = 64 puts 191 on this pixel and 64 on the next row.
        plot(ix, iy, 255 - f);
        plot(ix, iy + 1, f);
      } else {
        if (carry) ix += xstep;
        ++iy;
        plot(ix, iy, 255 - f);
        plot(ix + xstep, iy, f);
      }
      // Once the walk has left the surface for good, the rest draws nothing;
      // the accumulator still gets the remaining steps (each keeps the low 16
      // bits of the sum), which weigh the end pixel.
      if (iy >= h || (xstep > 0 ? ix >= w : ix < 0)) {
        // Steps the loop would still have made: with n = 10 and step = 4, steps 5 to 9 remain,
        // which is 5.
        const uint64_t rest = static_cast<uint64_t>(n - 1 - step);
        acc = static_cast<uint32_t>((acc + static_cast<uint64_t>(static_cast<uint32_t>(grad)) * rest) &
                                    0xFFFF);
        break;
      }
    }
    // Placed at the truncated end itself rather than at the walk's position, with the weight left
    // in the accumulator.
    plot(ix2, iy2, 255 - ((acc >> 8) & 0xFF));
  }
  Unlock();
  return true;
}

bool DDImage::DrawLineAAAdditive(double, double, double, double, const Color&) { return false; }

// False means the target is not 3D and nothing was done; a 3D target returns true even when there
// is no renderer.
bool DDImage::FillPolygon(const Point* points, int count, const Rect& clip, const Color& color,
                          int drawMode, int offsetX, int offsetY) {
  if (!Is3DTarget()) return false;
  if (DisplayRenderer* r = Renderer())
    r->FillPoly(points, count, &clip, color, drawMode, offsetX, offsetY);
  return true;
}

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
  if (Is3DTarget()) {
    if (DisplayRenderer* r = Renderer()) r->FillRect(rect, color, drawMode);
    return;
  }
  // Refreshes the flags that the next test reads.
  UpdateAlphaFlags();
  if (display == nullptr || hasTranslucency || hasTransparency || Display3D()) {
    MemoryImage::FillRect(rect, color, drawMode);
    return;
  }
  bool locked;
  if (drawMode == DRAWMODE_NORMAL)
    locked = FillRectNormal(rect, color);
  else if (drawMode == DRAWMODE_ADDITIVE)
    locked = FillRectAdditive(rect, color);
  else
    locked = EnsureSurface() != nullptr;  // an unknown mode draws nothing
  // The copies go only when the surface took the drawing; without a surface
  // the software copy draws.
  if (locked)
    DropSoftwareCopies();
  else if (drawMode <= DRAWMODE_ADDITIVE && drawMode >= 0 && SoftwareFallback())
    MemoryImage::FillRect(rect, color, drawMode);
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                       int drawMode) {
  if (Is3DTarget()) {
    if (DisplayRenderer* r = Renderer()) r->DrawLine(x1, y1, x2, y2, color, drawMode);
    return;
  }
  if (display == nullptr || hasTranslucency || hasTransparency || Display3D()) {
    MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
    return;
  }
  if (!Drawable(x1) || !Drawable(y1) || !Drawable(x2) || !Drawable(y2)) return;
  // Horizontal lines become a fill one pixel high that includes both ends: (2.7, 5.2) to (8.1,
  // 5.2) starts at 2 and is 8 - 2 + 1 = 7 wide. The test is exact, so the slightest slope goes to
  // the line walk.
  if (y1 == y2) {
    const int left = Trunc(std::min(x1, x2));
    FillRect(Rect(left, Trunc(y1), Trunc(std::max(x1, x2)) - left + 1, Trunc(y2 - y1 + 1.0)), color,
             drawMode);
    return;
  }
  // The vertical counterpart: one pixel wide, from the truncated upper end through the truncated
  // lower end.
  if (x1 == x2) {
    const int top = Trunc(std::min(y1, y2));
    FillRect(Rect(Trunc(x1), top, Trunc(x2 - x1 + 1.0), Trunc(std::max(y1, y2)) - top + 1), color,
             drawMode);
    return;
  }
  UpdateAlphaFlags();
  bool locked;
  if (drawMode == DRAWMODE_NORMAL)
    locked = DrawLineNormal(x1, y1, x2, y2, color);
  else if (drawMode == DRAWMODE_ADDITIVE)
    locked = DrawLineAdditive(x1, y1, x2, y2, color);
  else
    locked = EnsureSurface() != nullptr;
  // The surface now holds the newest picture, so copies made earlier are out of date.
  if (locked)
    DropSoftwareCopies();
  else if (drawMode <= DRAWMODE_ADDITIVE && drawMode >= 0 && SoftwareFallback())
    MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
}

void DDImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color,
                         int drawMode) {
  if (Is3DTarget()) {
    if (DisplayRenderer* r = Renderer()) r->DrawLine(x1, y1, x2, y2, color, drawMode);
    return;
  }
  if (display == nullptr || hasTranslucency || hasTransparency || Display3D()) {
    MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
    return;
  }
  if (!Drawable(x1) || !Drawable(y1) || !Drawable(x2) || !Drawable(y2)) return;
  // Also keeps a zero dx or dy away from the gradient divisions in DrawLineAANormal.
  if (y1 == y2 || x1 == x2) {
    DrawLine(x1, y1, x2, y2, color, drawMode);  // the same fill as the plain line
    return;
  }
  UpdateAlphaFlags();
  // Additive anti-aliased lines draw nothing on the surface.
  const bool locked = drawMode == DRAWMODE_NORMAL ? DrawLineAANormal(x1, y1, x2, y2, color)
                                                  : EnsureSurface() != nullptr;
  if (locked)
    DropSoftwareCopies();
  else if (drawMode == DRAWMODE_NORMAL && SoftwareFallback())
    MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
}

void DDImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                    const uint8_t* coverage, int coverX, int coverY,
                                    int coverPitch) {
  if (count <= 0 || spans == nullptr || coverage == nullptr) return;
  if (Is3DTarget()) {
    // Drawn into a small software image first; the caller's spans stay as they are.
    std::vector<Span> moved(spans, spans + count);
    // Bounding box of the spans, with right and bottom inclusive; hence the + 1 when the image is
    // created.
    int left = moved[0].x, right = moved[0].x + moved[0].width - 1;
    int top = moved[0].y, bottom = moved[0].y;
    for (const Span& s : moved) {
      left = std::min(left, s.x);
      right = std::max(right, s.x + s.width - 1);
      top = std::min(top, s.y);
      bottom = std::max(bottom, s.y);
    }
    // Spans and coverage origin move by the same offset, so each pixel still meets its own
    // coverage: x 50 with coverX 48 reads column 2 before and after.
    for (Span& s : moved) {
      s.x -= left;
      s.y -= top;
    }
    MemoryImage temp(app);
    temp.Create(right - left + 1, bottom - top + 1);
    temp.FillSpansWithCoverage(moved.data(), count, color, drawMode, coverage, coverX - left,
                               coverY - top, coverPitch);
    // Tinted with white because the span colour is already in the temporary image.
    if (DisplayRenderer* r = Renderer())
      r->Blit(&temp, static_cast<float>(left), static_cast<float>(top),
              Rect(0, 0, temp.width, temp.height), Color(255, 255, 255), drawMode, false);
    return;
  }
  if (display == nullptr || EnsureSurface() == nullptr || !Lock()) {
    // No surface to draw into (a translucent image has none): the software copy draws.
    if (SoftwareFallback())
      MemoryImage::FillSpansWithCoverage(spans, count, color, drawMode, coverage, coverX, coverY,
                                         coverPitch);
    return;
  }
  if (lockedDesc.pixels != nullptr &&
      (lockedDesc.format.bitCount == 16 || lockedDesc.format.bitCount == 32)) {
    const Channels ch = ChannelsOf(lockedDesc, *display);
    uint32_t s = 0;
    for (int i = 0; i < 3; ++i) s |= ((Component(color, i) * ch.mask[i]) >> 8) & ch.mask[i];
    const uint32_t a = Alpha(color);
    const Rect bounds = SurfaceBounds(lockedDesc);
    for (int n = 0; n < count; ++n) {
      const Span& span = spans[n];
      const Rect r = Rect(span.x, span.y, span.width, 1).Intersect(bounds);
      if (r.width <= 0 || r.height <= 0) continue;
      // Starts from the clipped position, so a span cut at the left skips the matching coverage: a
      // span and coverage origin of -3 clipped to 0 begin at byte 3. Nothing checks the map's
      // size, so the visible spans must lie within it.
      const uint8_t* cover =
          coverage + static_cast<long long>(r.y - coverY) * coverPitch + (r.x - coverX);
      // Counts along with ForEachPixel, which visits the single row from left to right.
      int i = 0;
      ForEachPixel(lockedDesc, r, [&](uint32_t d) {
        // Coverage 0 gives 0 at any alpha, and coverage 255 gives the alpha itself, so t stays
        // between 0 and 255.
        const uint32_t t = ((cover[i++] + 1u) * a) >> 8;
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
          const uint32_t m = ch.mask[c];
          out |= (((d & m) * (256 - t) + (s & m) * t) >> 8) & m;
        }
        return out;
      });
    }
  }
  Unlock();
  DropSoftwareCopies();
}

}  // namespace Quib
