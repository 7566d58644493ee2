// Stretched blits of the surface image: one scaled hardware copy for plain
// surface sources, nearest-neighbour loops over the locked surface, and a
// filtered stretch through a temporary software image.
#include <algorithm>
#include <cmath>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"

namespace Quib {

namespace {

// Chooses the shorter formulas and permits the hardware copy, neither of which can tint. The test
// is exact, so a channel of 254 already takes the coloured route.
bool StretchColorIsOpaqueWhite(const Color& c) {
  return c.red == 255 && c.green == 255 && c.blue == 255 && c.alpha == 255;
}

// The four pixel formulas of the loops, the colour worked out once a call.
struct StretchMath {
  // Masks select a channel in place, without shifting it down. The normal formulas work on
  // channels in place; only the additive ones need shift and max.
  uint32_t mask[3];  // red, green, blue
  uint32_t shift[3];
  uint32_t max[3];
  // Truncating division: red 200 at alpha 128 gives 25600 / 255 = 100.
  uint32_t cC[3];  // colour channel x alpha / 255
  uint32_t ca;
  bool white;
  bool additive;

  // Takes the surface value d and the source value s in the same layout, with the source alpha in
  // the top byte of s. When write comes back false the pixel must be left alone.
  uint32_t operator()(uint32_t d, uint32_t s, bool& write) const {
    write = true;
    if (!additive) {
      const uint32_t a = white ? s >> 24 : (s >> 24) * ca / 255;
      if (a == 0) {
        write = false;
        return d;
      }
      // Here a is 1 to 255, so inv is 255 at most and a red channel in bits 16 to 23 times inv
      // still fits in 32 bits. In the white case s is added whole, so its channels must already be
      // scaled by their alpha.
      const uint32_t inv = 256 - a;
      uint32_t out = white ? s : 0;
      for (int c = 0; c < 3; ++c) {
        const uint32_t m = mask[c];
        out +=
            white ? ((((d & m) * inv) >> 8) & m) : ((((d & m) * inv + (s & m) * cC[c]) >> 8) & m);
      }
      return out;
    }
    if (s == 0) {
      write = false;
      return d;
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t m = mask[c], h = shift[c];
      const uint32_t sum =
          white ? ((d & m) + (s & m)) >> h : ((((s & m) >> h) * cC[c]) >> 8) + ((d & m) >> h);
      // The sum is compared as a plain number and clamped, so a full channel cannot carry into its
      // neighbour: 20 + 20 in five bits becomes 31, not 40.
      out |= std::min(sum, max[c]) << h;
    }
    return out;
  }
};

template <typename Pixel>
void StretchRows(const StretchMath& math, const MemoryImage* src, const uint32_t* values,
                 uint8_t* first, int pitch, const Rect& dc, const RectD& sr, bool mirrored) {
  // 16.16 fixed point. Five source columns over ten give a step of 32768; from 2.5 the columns
  // read are 2, 3, 3, 4. Truncating the step keeps the last sample inside the source span.
  const int32_t stepX = static_cast<int32_t>(sr.width * 65536 / dc.width);
  const int32_t stepY = static_cast<int32_t>(sr.height * 65536 / dc.height);
  int32_t sy = static_cast<int32_t>(sr.y * 65536);
  // Only the writing direction flips; the source is still read from left to right.
  const int dir = mirrored ? -1 : 1;
  const bool palettized = src->IsPalettized();
  for (int j = 0; j < dc.height; ++j, first += pitch, sy += stepY) {
    int32_t sx = static_cast<int32_t>(sr.x * 65536);
    const long long row = static_cast<long long>(sy >> 16) * src->width;
    Pixel* d = reinterpret_cast<Pixel*>(first);
    for (int i = 0; i < dc.width; ++i, sx += stepX, d += dir) {
      const long long at = row + (sx >> 16);
      // For a palettized source, values is the palette in display format and is reached through
      // the pixel's index; otherwise it holds one value per pixel.
      const uint32_t s = palettized ? values[src->colorIndices[at]] : values[at];
      bool write;
      const uint32_t out = math(*d, s, write);
      if (write) *d = static_cast<Pixel>(out);
    }
  }
}

// Source rectangles and positions that the 16.16 loops can hold.
bool Stretchable(const Rect& r) {
  // 32767 x 65536 still fits a signed 32-bit position and 32768 x 65536 does not. The sums are
  // widened first so that a huge width cannot wrap past the test.
  return r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 &&
         static_cast<long long>(r.x) + r.width <= 32767 &&
         static_cast<long long>(r.y) + r.height <= 32767;
}

}  // namespace

bool DDImage::StretchLoops(MemoryImage* src, const Rect& dc, const RectD& sr, const Color& color,
                           int drawMode, bool mirrored) {
  src->UpdateAlphaFlags();
  const uint32_t* values = src->GetDisplayFormatBits(display);
  // The source values are fetched before locking, so this early exit leaves no lock behind. False
  // tells the caller that the surface is unchanged and its software copies still hold.
  if (values == nullptr || !Lock()) return false;
  const int depth = lockedDesc.format.bitCount;
  if (lockedDesc.pixels != nullptr && (depth == 16 || depth == 32)) {
    StretchMath math{};
    math.mask[0] = lockedDesc.format.redMask;
    math.mask[1] = lockedDesc.format.greenMask;
    math.mask[2] = lockedDesc.format.blueMask;
    math.shift[0] = static_cast<uint32_t>(display->redShift);
    math.shift[1] = static_cast<uint32_t>(display->greenShift);
    math.shift[2] = static_cast<uint32_t>(display->blueShift);
    math.max[0] = (1u << display->redBits) - 1;
    math.max[1] = (1u << display->greenBits) - 1;
    math.max[2] = (1u << display->blueBits) - 1;
    math.white = StretchColorIsOpaqueWhite(color);
    math.additive = drawMode != DRAWMODE_NORMAL;
    math.ca = static_cast<uint32_t>(std::clamp(color.alpha, 0, 255));
    math.cC[0] = static_cast<uint32_t>(std::clamp(color.red, 0, 255)) * math.ca / 255;
    math.cC[1] = static_cast<uint32_t>(std::clamp(color.green, 0, 255)) * math.ca / 255;
    math.cC[2] = static_cast<uint32_t>(std::clamp(color.blue, 0, 255)) * math.ca / 255;
    // A mirrored row begins at its last column: x 5 and width 10 start at 14 and walk down to 5.
    const int startX = mirrored ? dc.x + dc.width - 1 : dc.x;
    uint8_t* first = static_cast<uint8_t*>(lockedDesc.pixels) +
                     static_cast<long long>(dc.y) * lockedDesc.pitch +
                     static_cast<long long>(startX) * (depth / 8);
    if (depth == 32)
      StretchRows<uint32_t>(math, src, values, first, lockedDesc.pitch, dc, sr, mirrored);
    else
      StretchRows<uint16_t>(math, src, values, first, lockedDesc.pitch, dc, sr, mirrored);
  }
  Unlock();
  return true;
}

// Picks the route in a fixed order: the 3-D renderer, then the clipped spans, the filtered
// stretch, the scaled surface copy and last the pixel loops. The 3-D branch comes before the
// bounds checks, so the renderer receives the rectangles as the caller gave them.
void DDImage::StretchCommon(Image* source, const Rect& destRect, const Rect& srcRect,
                            const Rect& clip, const Color& color, int drawMode, bool fast,
                            bool mirrored) {
  if (source == nullptr) return;
  source->drawn = true;
  UpdateAlphaFlags();
  if (Is3DTarget()) {
    if (DisplayRenderer* r = Renderer())
      r->StretchBlit(source, destRect, srcRect, clip, color, drawMode, fast, mirrored);
    return;
  }
  if (!Stretchable(srcRect) || srcRect.x + srcRect.width > source->width ||
      srcRect.y + srcRect.height > source->height)
    return;  // outside the source: nothing to draw
  // Only the part inside this image is drawn (the caller's clip may be larger).
  const Rect cut = clip.Intersect(Rect(0, 0, width, height));
  RectD sr;
  Rect dc;
  const bool any = mirrored ? StretchSpansMirrored(srcRect, cut, destRect, sr, dc)
                            : StretchSpans(srcRect, cut, destRect, sr, dc);
  // Written as a negated comparison so that a NaN size is refused too.
  if (!any || dc.width <= 0 || dc.height <= 0 || !(sr.width > 0) || !(sr.height > 0)) return;
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (!mirrored && !fast) {
    // A destination with transparent or translucent pixels needs its alpha kept, which the
    // software stretch handles.
    if (display == nullptr || hasTranslucency || hasTransparency || Display3D()) {
      MemoryImage::BlitStretched(source, destRect, srcRect, clip, color, drawMode, fast);
      return;
    }
    MemoryImage temp(app);
    // The temporary is only as large as the clipped area, so hidden pixels are not filtered; Blit
    // then puts it at dc.
    temp.Create(dc.width, dc.height);
    const Rect whole(0, 0, dc.width, dc.height);
    if (src != nullptr) temp.StretchFiltered(src, whole, sr, color, DRAWMODE_NORMAL);
    Blit(&temp, dc.x, dc.y, whole, color, drawMode);
    return;
  }
  if (display == nullptr) {
    if (!mirrored)
      MemoryImage::BlitStretched(source, destRect, srcRect, clip, color, drawMode, fast);
    return;
  }
  if (!mirrored) {
    auto* surfaceSource = dynamic_cast<DDImage*>(source);
    if (surfaceSource != nullptr && StretchColorIsOpaqueWhite(color) &&
        drawMode == DRAWMODE_NORMAL) {
      surfaceSource->UpdateAlphaFlags();
      // A colour key can only keep or drop a pixel, so a translucent source falls through to the
      // loops, while a merely transparent one can still be copied.
      if (!surfaceSource->hasTranslucency && surfaceSource->EnsureSurface() != nullptr) {
        if (ScaledCopy(surfaceSource, dc, sr)) DropSoftwareCopies();
        return;
      }
    }
  }
  if (src == nullptr) {
    DropSoftwareCopies();
    return;
  }
  // Once the surface has been written, software copies of it are out of date and must go.
  if (StretchLoops(src, dc, sr, color, drawMode, mirrored)) DropSoftwareCopies();
}

bool DDImage::ScaledCopy(DDImage* src, const Rect& dc, const RectD& sr) {
  DDSurface* target = EnsureSurface();
  if (target == nullptr) return false;
  // A DirectDraw surface cannot be blitted to while locked, so a lock held by the caller is
  // released for the copy. lockCount stays as it is, and the lock is taken again below with a
  // fresh lockedDesc, since the pixel address may change.
  if (lockCount > 0) (void)target->Unlock(nullptr);
  platform::BltFx fx;
  const uint32_t flags = platform::kBltWait | (src->hasTransparency ? platform::kBltKeySrc : 0u);
  const platform::SurfaceRect dest{dc.x, dc.y, dc.x + dc.width, dc.y + dc.height};
  // Fractional edges are cut to whole source pixels: a span from 2.5 to 7.5 copies columns 2 to 6.
  const platform::SurfaceRect from{static_cast<int>(sr.x), static_cast<int>(sr.y),
                                   static_cast<int>(sr.x + sr.width),
                                   static_cast<int>(sr.y + sr.height)};
  (void)target->Blt(&dest, src->surface, &from, flags, &fx);
  if (lockCount > 0 && platform::Failed(target->Lock(nullptr, &lockedDesc, platform::kLockWait)))
    return false;
  return true;
}

void DDImage::BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect,
                            const Rect& clip, const Color& color, int drawMode, bool fast) {
  StretchCommon(source, destRect, srcRect, clip, color, drawMode, fast, false);
}

// On the surface route the fast flag has no effect here; it matters only when passed on to the 3-D
// renderer.
void DDImage::BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& srcRect,
                                    const Rect& clip, const Color& color, int drawMode, bool fast) {
  StretchCommon(source, destRect, srcRect, clip, color, drawMode, fast, true);
}

}  // namespace Quib
