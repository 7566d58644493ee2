// Blits into the surface image: the entries' routing and the normal-mode
// surface routines (hardware copy, copy path, run path, mirrored run path).
#include <algorithm>
#include <cstring>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/ddimage/surface_rows.h"
#include "framework/graphics/span_kernels.h"

// The baseline row walks, built here with the blits that use their run loops
// directly; the AVX2 ones come from their own file.
#define SURFACE_ROWS_TABLE kBaseRows
#define SURFACE_ROWS_NAME "base"
#include "framework/ddimage/surface_rows.inc"

namespace Quib {

namespace {

// Opaque white is the colour that leaves source pixels as they are, so the blits test for it to
// choose the paths that take no colour.
bool IsOpaqueWhite(const Color& c) {
  return c.red == 255 && c.green == 255 && c.blue == 255 && c.alpha == 255;
}

// The run loops and the setup, shared with the row walks.
using namespace SurfaceRows;

BlitSetup SetupFor(const platform::SurfaceDesc& desc, const DDInterface& d, const Color& color) {
  const int shifts[3] = {d.redShift, d.greenShift, d.blueShift};
  const int bits[3] = {d.redBits, d.greenBits, d.blueBits};
  return BlitSetup(desc.format, shifts, bits, color);
}

// The source values of n pixels from base + i, in the order they are
// written: reversed for a mirrored blit. A plain source forward is read in
// place; otherwise the values are gathered into buffer (256 words).
const uint32_t* RunValues(const MemoryImage* src, const uint32_t* values, long long base, int i,
                          int n, bool reversed, uint32_t* buffer) {
  // For a palettized source, values holds one entry per palette index, so it is reached through
  // colorIndices; otherwise it holds one entry per pixel.
  const bool palettized = src->IsPalettized();
  if (!palettized && !reversed) return values + base + i;
  for (int k = 0; k < n; ++k) {
    const long long at = base + i + k;
    // Reversed, a run of 4 puts source pixel 0 in buffer[3] and pixel 3 in buffer[0]. n must not
    // exceed 256; callers pass steps of 256 or run lengths from a byte table.
    buffer[reversed ? n - 1 - k : k] = palettized ? values[src->colorIndices[at]] : values[at];
  }
  return buffer;
}

uint8_t* PixelAt(const platform::SurfaceDesc& desc, int x, int y) {
  return static_cast<uint8_t*>(desc.pixels) + static_cast<long long>(y) * desc.pitch +
         static_cast<long long>(x) * (desc.format.bitCount / 8);
}

}  // namespace

// Blit asks this so that the cursor images keep drawing into their surfaces in 3-D mode, where
// other images go to software.
bool DDImage::IsCursorImage() const {
  return display != nullptr && (this == display->oldCursorImage || this == display->newCursorImage);
}

bool DDImage::HardwareCopy(DDImage* src, int x, int y, const Rect& srcRect) {
  DDSurface* target = EnsureSurface();
  DDSurface* from = src->EnsureSurface();
  if (target == nullptr || from == nullptr) return false;
  // A caller's lock is let go around the copy and taken again after it.
  if (lockCount > 0) (void)target->Unlock(nullptr);
  platform::BltFx fx;
  // A source with transparency is copied with the colour key set on its surface, so that
  // key-coloured pixels are left out.
  const uint32_t flags = platform::kBltWait | (src->hasTransparency ? platform::kBltKeySrc : 0u);
  // The right and bottom edges lie one past the last pixel: 10 pixels from x = 5 give 5 to 15.
  const platform::SurfaceRect dest{x, y, x + srcRect.width, y + srcRect.height};
  const platform::SurfaceRect source{srcRect.x, srcRect.y, srcRect.x + srcRect.width,
                                     srcRect.y + srcRect.height};
  (void)target->Blt(&dest, from, &source, flags, &fx);
  // Locking again refills lockedDesc, because the pixel address may differ after the copy; the
  // caller must read it afresh.
  if (lockCount > 0) (void)target->Lock(nullptr, &lockedDesc, platform::kLockWait);
  return true;
}

bool DDImage::CopyBlit(MemoryImage* src, int x, int y, const Rect& srcRect) {
  bool drawable;
  // A false result means nothing is locked. After a true one Unlock must run even when drawable is
  // false, which is why it stands outside the test below.
  if (!BeginSurfaceDraw(drawable)) return false;
  if (drawable) {
    // These values are already in the display's format with the source's alpha in the top byte,
    // which is what the keyed loops below test.
    const uint32_t* values = src->GetDisplayFormatBits(display);
    const bool wide = lockedDesc.format.bitCount == 32;
    const bool keyed = src->hasTransparency;
    const bool plain = !keyed && !src->IsPalettized();
    const SpanKernels::Table& kernels = SpanKernels::Best();
    // Whole rows of a source as wide as the surface's rows: one copy.
    if (plain && wide && srcRect.x == 0 && srcRect.width == src->width &&
        lockedDesc.pitch == srcRect.width * 4) {
      // With no padding between surface rows and nothing left out of the source rows, the
      // rectangle is one unbroken stretch on both sides.
      kernels.copy(reinterpret_cast<uint32_t*>(PixelAt(lockedDesc, x, y)),
                   values + static_cast<long long>(srcRect.y) * src->width,
                   static_cast<size_t>(srcRect.width) * static_cast<size_t>(srcRect.height));
      Unlock();
      return true;
    }
    uint32_t buffer[256];
    for (int j = 0; j < srcRect.height; ++j) {
      uint8_t* row = PixelAt(lockedDesc, x, y + j);
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      if (plain) {
        if (wide)
          kernels.copy(reinterpret_cast<uint32_t*>(row), values + base,
                       static_cast<size_t>(srcRect.width));
        else
          CopyRun(reinterpret_cast<uint16_t*>(row), values + base, srcRect.width);
        continue;
      }
      // Steps of 256 match the buffer that RunValues fills: a row of 600 is done as 256, 256 and
      // 88.
      for (int i = 0; i < srcRect.width; i += 256) {
        const int n = std::min(256, srcRect.width - i);
        const uint32_t* s = RunValues(src, values, base, i, n, false, buffer);
        if (wide) {
          auto* out = reinterpret_cast<uint32_t*>(row) + i;
          if (!keyed) {
            CopyRun(out, s, n);
          } else {
            for (int k = 0; k < n; ++k)
              if ((s[k] >> 24) != 0) out[k] = s[k];
          }
        } else {
          auto* out = reinterpret_cast<uint16_t*>(row) + i;
          if (!keyed) {
            CopyRun(out, s, n);
          } else {
            for (int k = 0; k < n; ++k)
              if ((s[k] >> 24) != 0) out[k] = static_cast<uint16_t>(s[k]);
          }
        }
      }
    }
  }
  Unlock();
  return true;
}

bool DDImage::RunBlit(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color,
                      bool mirrored) {
  bool drawable;
  if (!BeginSurfaceDraw(drawable)) return false;
  if (drawable) {
    const uint32_t* values = src->GetDisplayFormatBits(display);
    // Each entry is read as the number of pixels from there on that can be drawn alike; the alpha
    // of the first one decides for the whole run.
    const uint8_t* runs = src->GetAlphaRunTable();
    const BlitSetup setup = SetupFor(lockedDesc, *display, color);
    const SurfaceRows::Table& rows = SurfaceRows::Best();
    const bool wide = setup.kind == Dest::k32;
    const int bytes = wide ? 4 : 2;
    uint32_t buffer[256];
    for (int j = 0; j < srcRect.height; ++j) {
      uint8_t* row = PixelAt(lockedDesc, x, y + j);
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      // The row walk handles whole forward rows of plain sources. Palettized or mirrored rows need
      // their values gathered first, so they are walked run by run below.
      if (!mirrored && !src->IsPalettized()) {
        rows.runRowForward(setup, row, values + base, runs + base, srcRect.width);
        continue;
      }
      int i = 0;
      while (i < srcRect.width) {
        // At least 1, so that the loop moves on, and cut at the rectangle's right edge: a run of
        // 50 at i = 80 in a width of 100 gives 20.
        const int n = std::min<int>(std::max<int>(runs[base + i], 1), srcRect.width - i);
        const long long first = src->IsPalettized() ? src->colorIndices[base + i] : base + i;
        const uint32_t a = values[first] >> 24;
        if (a != 0) {
          // Mirroring reverses the run and also moves it: with width 10, i = 2 and n = 3, it
          // starts at 10 - 2 - 3 = 5, and source pixel 2 lands on 7.
          const uint32_t* s = RunValues(src, values, base, i, n, mirrored, buffer);
          // Mirrored, the run's n pixels end where the forward ones start.
          void* d = row + static_cast<long long>(mirrored ? srcRect.width - i - n : i) * bytes;
          // Without a tint, opaque runs are copied and partly transparent ones blended. With a
          // tint, the copying form needs both the pixels and the colour to be opaque; otherwise
          // the run is blended.
          if (!setup.tinted) {
            if (a == 255 && wide)
              CopyRun(static_cast<uint32_t*>(d), s, n);
            else if (a == 255)
              CopyRun(static_cast<uint16_t*>(d), s, n);
            else
              BlendWhiteRun(setup, d, s, n);
          } else if (a == 255 && setup.ca == 255) {
            TintCopyRun(setup, d, s, n);
          } else {
            TintBlendRun(setup, d, s, n);
          }
        }
        i += n;
      }
    }
  }
  Unlock();
  return true;
}

bool DDImage::DirectBlit(MemoryImage* src, int x, int y, const Rect& srcRect) {
  const bool palettized = src->IsPalettized();
  // The bits are fetched before the surface is locked, so a source without any returns false with
  // nothing to unlock. A palettized source is drawn from its colorTable instead.
  const uint32_t* argb = palettized ? nullptr : src->GetBits();
  if (!palettized && argb == nullptr) return false;
  bool drawable;
  if (!BeginSurfaceDraw(drawable)) return false;
  if (drawable) {
    const BlitSetup setup = SetupFor(lockedDesc, *display, Color(255, 255, 255));
    const SurfaceRows::Table& rows = SurfaceRows::Best();
    const bool rgbOrder = gDisplayHasRgbOrder;
    uint32_t buffer[256];
    for (int j = 0; j < srcRect.height; ++j) {
      uint8_t* row = PixelAt(lockedDesc, x, y + j);
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      if (!palettized) {
        rows.directRow(setup, rgbOrder, row, argb + base, srcRect.width);
        continue;
      }
      const int bytes = setup.kind == Dest::k32 ? 4 : 2;
      for (int i = 0; i < srcRect.width; i += 256) {
        const int n = std::min(256, srcRect.width - i);
        rows.directRow(setup, rgbOrder, row + static_cast<long long>(i) * bytes,
                  RunValues(src, src->colorTable, base, i, n, false, buffer), n);
      }
    }
  }
  Unlock();
  return true;
}

bool DDImage::AddBlit(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                      bool mirrored, bool multiply) {
  source->drawn = true;
  if (lockRefused) return false;
  auto* src = dynamic_cast<MemoryImage*>(source);
  // Lock is the last test, so each false return leaves nothing locked; from here on the function
  // runs to the Unlock at its end.
  if (src == nullptr || display == nullptr || !Lock()) return false;
  const uint32_t* values = src->GetDisplayFormatBits(display);
  src->UpdateAlphaFlags();
  const uint8_t* runs = src->GetAdditiveRunTable(display);
  const int depth = lockedDesc.format.bitCount;
  if (lockedDesc.pixels != nullptr && (depth == 16 || depth == 32)) {
    const BlitSetup setup = SetupFor(lockedDesc, *display, color);
    const SurfaceRows::Table& rows = SurfaceRows::Best();
    const int bytes = depth / 8;
    uint32_t buffer[256];
    for (int j = 0; j < srcRect.height; ++j) {
      uint8_t* row = PixelAt(lockedDesc, x, y + j);
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      if (!mirrored && !src->IsPalettized()) {
        rows.addRowForward(setup, multiply, color, row, values + base, runs + base, srcRect.width);
        continue;
      }
      int i = 0;
      while (i < srcRect.width) {
        const int n = std::min<int>(std::max<int>(runs[base + i], 1), srcRect.width - i);
        const long long first = src->IsPalettized() ? src->colorIndices[base + i] : base + i;
        // Only the first pixel's colour is tested, not its alpha, so the run table must not put
        // black and coloured pixels in one run. Adding black would change nothing; in multiply
        // mode a black run is skipped as well and leaves the destination as it is.
        if ((values[first] & 0xFFFFFF) != 0) {
          const uint32_t* s = RunValues(src, values, base, i, n, mirrored, buffer);
          uint8_t* d = row + static_cast<long long>(mirrored ? srcRect.width - i - n : i) * bytes;
          if (depth == 32 && multiply)
            MultiplyRun(setup, reinterpret_cast<uint32_t*>(d), s, n, color);
          else if (multiply)
            MultiplyRun(setup, reinterpret_cast<uint16_t*>(d), s, n, color);
          else if (depth == 32)
            AddRun(setup, reinterpret_cast<uint32_t*>(d), s, n);
          else
            AddRun(setup, reinterpret_cast<uint16_t*>(d), s, n);
        }
        i += n;
      }
    }
  }
  Unlock();
  return true;
}

bool DDImage::BlitAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color) {
  return AddBlit(src, x, y, srcRect, color, false, false);
}

bool DDImage::BlitMirroredAdditive(Image* src, int x, int y, const Rect& srcRect,
                                   const Color& color) {
  return AddBlit(src, x, y, srcRect, color, true, false);
}

// The two flags are mirrored and multiply; this is the one entry here that multiplies.
bool DDImage::BlitMode2(Image* src, int x, int y, const Rect& srcRect, const Color& color) {
  return AddBlit(src, x, y, srcRect, color, false, true);
}

bool DDImage::BlitNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
  source->drawn = true;
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr) return false;
  // The flags choose the route below, so they are refreshed first.
  src->UpdateAlphaFlags();
  auto* surfaceSource = dynamic_cast<DDImage*>(src);
  const bool sourceHasSurface = surfaceSource != nullptr && surfaceSource->surface != nullptr;
  const bool white = IsOpaqueWhite(color);
  // Drawing straight from the bits or palette is used only while the source has no surface; with
  // one, its pixels may exist there alone.
  if (src->drawFromBits && !sourceHasSurface && !lockRefused && white)
    return DirectBlit(src, x, y, srcRect);
  // A video memory source is copied by the display only into a video memory target; into a system
  // memory one it goes through CopyBlit.
  if (!src->hasTranslucency && white && sourceHasSurface &&
      (inVideoMemory || !surfaceSource->inVideoMemory))
    return HardwareCopy(surfaceSource, x, y, srcRect);
  if (!src->hasTranslucency && white) return CopyBlit(src, x, y, srcRect);
  // Translucent sources and tinted blits end here, since they need the alpha of each run.
  return RunBlit(src, x, y, srcRect, color, false);
}

bool DDImage::BlitMirroredNormal(Image* source, int x, int y, const Rect& srcRect,
                                 const Color& color) {
  source->drawn = true;
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr) return false;
  src->UpdateAlphaFlags();
  // Mirrored blits take the run path whatever the source or colour, as the copy and direct
  // routines have no mirrored form.
  return RunBlit(src, x, y, srcRect, color, true);
}

void DDImage::Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                   int drawMode) {
  if (source == nullptr) return;
  const Rect clipped =
      Rect(x, y, srcRect.width, srcRect.height).Intersect(Rect(0, 0, width, height));
  if (clipped.width <= 0 || clipped.height <= 0) return;
  source->drawn = true;
  // What the clip cut off the left and top is skipped in the source too: x = -5 with a width of 20
  // starts 5 pixels into the source rectangle and draws 15.
  const Rect from(srcRect.x + clipped.x - x, srcRect.y + clipped.y - y, clipped.width,
                  clipped.height);
  // The source rectangle must lie in the source; a caller that did not clip draws nothing.
  if (from.x < 0 || from.y < 0 || from.x + from.width > source->width ||
      from.y + from.height > source->height)
    return;
  x = clipped.x;
  y = clipped.y;
  // Needed before the routing below, which reads hasTranslucency and hasTransparency.
  UpdateAlphaFlags();
  if (Is3DTarget()) {
    auto* surfaceSource = dynamic_cast<DDImage*>(source);
    DisplayRenderer* r = Renderer();
    // The surface copy knows no transform, tint or blending, so it is used only when none is asked
    // for; other blits go to the renderer.
    if (surfaceSource != nullptr && surfaceSource->surface != nullptr &&
        (r == nullptr || r->TransformStackEmpty()) && drawMode == DRAWMODE_NORMAL &&
        IsOpaqueWhite(color) && !surfaceSource->hasTranslucency) {
      HardwareCopy(surfaceSource, x, y, from);
      return;
    }
    if (r != nullptr)
      r->Blit(source, static_cast<float>(x), static_cast<float>(y), from, color, drawMode, false);
    return;
  }
  // An image with transparency needs its alpha, which the surface cannot hold, so it is drawn in
  // software.
  if (display == nullptr || hasTranslucency || hasTransparency ||
      (Display3D() && !IsCursorImage())) {
    MemoryImage::Blit(source, x, y, from, color, drawMode);
    return;
  }
  if (dynamic_cast<MemoryImage*>(source) == nullptr) return;
  bool drawn = false;
  if (drawMode == DRAWMODE_NORMAL)
    drawn = BlitNormal(source, x, y, from, color);
  else if (drawMode == DRAWMODE_ADDITIVE)
    drawn = BlitAdditive(source, x, y, from, color);
  else if (drawMode == 2)
    drawn = BlitMode2(source, x, y, from, color);
  else
    return;  // an unknown mode draws nothing
  // The copies go only once the surface took the drawing; a surface that
  // could not be made or locked leaves the software image to draw.
  if (drawn)
    DropSoftwareCopies();
  else if (drawMode != 2 && SoftwareFallback())
    MemoryImage::Blit(source, x, y, from, color, drawMode);
}

void DDImage::BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                           int drawMode) {
  if (source == nullptr) return;
  UpdateAlphaFlags();
  if (Is3DTarget()) {
    if (DisplayRenderer* r = Renderer())
      r->BlitMirror(source, static_cast<float>(x), static_cast<float>(y), srcRect, color, drawMode,
                    false);
    return;
  }
  // The caller clips; a rectangle outside either image draws nothing.
  if (srcRect.width <= 0 || srcRect.height <= 0 || srcRect.x < 0 || srcRect.y < 0 ||
      srcRect.x + srcRect.width > source->width || srcRect.y + srcRect.height > source->height ||
      x < 0 || y < 0 || x + srcRect.width > width || y + srcRect.height > height)
    return;
  // Another draw mode leaves drawn false, so nothing is drawn and the software copies are kept.
  bool drawn = false;
  if (drawMode == DRAWMODE_NORMAL)
    drawn = BlitMirroredNormal(source, x, y, srcRect, color);
  else if (drawMode == DRAWMODE_ADDITIVE)
    drawn = BlitMirroredAdditive(source, x, y, srcRect, color);
  if (drawn) DropSoftwareCopies();
}

}  // namespace Quib
