// Blits into the surface image: the entries' routing and the normal-mode
// surface routines (hardware copy, copy path, run path, mirrored run path).
#include <algorithm>
#include <cstring>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"

namespace Quib {

namespace {

bool IsOpaqueWhite(const Color& c) {
  return c.red == 255 && c.green == 255 && c.blue == 255 && c.alpha == 255;
}

constexpr uint32_t kSpread565 = 0x07E0F81F;
constexpr uint32_t kSpread555 = 0x03E07C1F;

uint32_t Spread(uint32_t p, uint32_t k) { return (p | (p << 16)) & k; }
uint32_t Fold(uint32_t u) { return (u | (u >> 16)) & 0xFFFF; }

// What a blit does to one destination pixel, per destination layout.
struct PixelMath {
  bool wide;         // 32 bits per pixel
  uint32_t k;        // the spread mask of a 5-6-5 or 5-5-5 destination, else 0
  uint32_t mask[3];  // red, green, blue masks of the surface
  bool tinted;
  bool grey;
  uint32_t cC[3];  // the colour's channels times its alpha / 255
  uint32_t ca;

  PixelMath(const platform::SurfaceDesc& desc, const Color& color) {
    wide = desc.format.bitCount == 32;
    k = wide ? 0
        : desc.format.greenMask == 0x07E0 ? kSpread565
        : desc.format.greenMask == 0x03E0 ? kSpread555
                                          : 0;
    mask[0] = desc.format.redMask;
    mask[1] = desc.format.greenMask;
    mask[2] = desc.format.blueMask;
    tinted = !IsOpaqueWhite(color);
    ca = static_cast<uint32_t>(std::clamp(color.alpha, 0, 255));
    cC[0] = static_cast<uint32_t>(std::clamp(color.red, 0, 255)) * ca / 255;
    cC[1] = static_cast<uint32_t>(std::clamp(color.green, 0, 255)) * ca / 255;
    cC[2] = static_cast<uint32_t>(std::clamp(color.blue, 0, 255)) * ca / 255;
    grey = cC[0] == cC[1] && cC[1] == cC[2];
  }

  uint32_t Copy(uint32_t s) const { return wide ? s : (s & 0xFFFF); }

  // Opaque white: blend by the pixel's own alpha (s is premultiplied).
  uint32_t BlendWhite(uint32_t d, uint32_t s, uint32_t a) const {
    if (wide) {
      const uint32_t i = 256 - a;
      return ((((d & 0xFF00FF) * i) >> 8) & 0xFF00FF) + s + ((((d & 0xFF00) * i) >> 8) & 0xFF00);
    }
    if (k != 0) {
      const uint32_t i = (256 - a) >> 3;
      return (Fold(((Spread(d & 0xFFFF, k) * i) >> 5) & k) + (s & 0xFFFF)) & 0xFFFF;
    }
    const uint32_t i = 256 - a;
    uint32_t out = s;
    for (uint32_t m : mask) out += (((d & m) * i) >> 8) & m;
    return out & 0xFFFF;
  }

  uint32_t TintCopy(uint32_t s) const {
    if (grey && k != 0) return Fold(((Spread(s & 0xFFFF, k) * (cC[0] >> 3)) >> 5) & k);
    if (grey && wide)
      return ((((s & 0xFF00FF) * cC[0]) >> 8) & 0xFF00FF) | ((((s & 0xFF00) * cC[0]) >> 8) & 0xFF00);
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out += (((s & mask[c]) * cC[c]) >> 8) & mask[c];
    return wide ? out : (out & 0xFFFF);
  }

  uint32_t TintBlend(uint32_t d, uint32_t s, uint32_t a2) const {
    if (grey && k != 0) {
      const uint32_t i = (256 - a2) >> 3;
      return Fold(((Spread(d & 0xFFFF, k) * i + Spread(s & 0xFFFF, k) * (cC[0] >> 3)) >> 5) & k);
    }
    if (grey && wide) {
      const uint32_t i = 256 - a2;
      return ((((d & 0xFF00FF) * i + (s & 0xFF00FF) * cC[0]) >> 8) & 0xFF00FF) |
             ((((d & 0xFF00) * i + (s & 0xFF00) * cC[0]) >> 8) & 0xFF00);
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
      out += ((((d & mask[c]) * (256 - a2)) + (s & mask[c]) * cC[c]) >> 8) & mask[c];
    return wide ? out : (out & 0xFFFF);
  }
};

uint32_t ReadPixel(const uint8_t* row, int x, bool wide) {
  return wide ? reinterpret_cast<const uint32_t*>(row)[x] : reinterpret_cast<const uint16_t*>(row)[x];
}

void WritePixel(uint8_t* row, int x, bool wide, uint32_t v) {
  if (wide)
    reinterpret_cast<uint32_t*>(row)[x] = v;
  else
    reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
}

}  // namespace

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
  const uint32_t flags =
      platform::kBltWait | (src->hasTransparency ? platform::kBltKeySrc : 0u);
  const platform::SurfaceRect dest{x, y, x + srcRect.width, y + srcRect.height};
  const platform::SurfaceRect source{srcRect.x, srcRect.y, srcRect.x + srcRect.width,
                                     srcRect.y + srcRect.height};
  (void)target->Blt(&dest, from, &source, flags, &fx);
  if (lockCount > 0) (void)target->Lock(nullptr, &lockedDesc, platform::kLockWait);
  return true;
}

bool DDImage::CopyBlit(MemoryImage* src, int x, int y, const Rect& srcRect) {
  bool drawable;
  if (!BeginSurfaceDraw(drawable)) return false;
  if (drawable) {
    const uint32_t* values = src->GetDisplayFormatBits(display);
    const bool palettized = src->IsPalettized();
    const bool wide = lockedDesc.format.bitCount == 32;
    const bool keyed = src->hasTransparency;
    auto* row = static_cast<uint8_t*>(lockedDesc.pixels) + static_cast<long long>(y) * lockedDesc.pitch;
    for (int j = 0; j < srcRect.height; ++j, row += lockedDesc.pitch) {
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      if (!palettized) {
        const uint32_t* in = values + base;
        if (wide) {
          auto* out = reinterpret_cast<uint32_t*>(row) + x;
          if (!keyed) {
            std::memcpy(out, in, static_cast<size_t>(srcRect.width) * 4);
          } else {
            for (int i = 0; i < srcRect.width; ++i)
              if ((in[i] >> 24) != 0) out[i] = in[i];
          }
        } else {
          auto* out = reinterpret_cast<uint16_t*>(row) + x;
          if (!keyed) {
            for (int i = 0; i < srcRect.width; ++i) out[i] = static_cast<uint16_t>(in[i]);
          } else {
            for (int i = 0; i < srcRect.width; ++i)
              if ((in[i] >> 24) != 0) out[i] = static_cast<uint16_t>(in[i]);
          }
        }
        continue;
      }
      for (int i = 0; i < srcRect.width; ++i) {
        const uint32_t s = values[src->colorIndices[base + i]];
        if (keyed && (s >> 24) == 0) continue;
        WritePixel(row, x + i, wide, wide ? s : (s & 0xFFFF));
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
    const uint8_t* runs = src->GetAlphaRunTable();
    const bool palettized = src->IsPalettized();
    const PixelMath math(lockedDesc, color);
    const bool wide = math.wide;
    auto* row = static_cast<uint8_t*>(lockedDesc.pixels) + static_cast<long long>(y) * lockedDesc.pitch;
    for (int j = 0; j < srcRect.height; ++j, row += lockedDesc.pitch) {
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      const auto value = [&](int i) {
        return palettized ? values[src->colorIndices[base + i]] : values[base + i];
      };
      int i = 0;
      int remaining = srcRect.width;
      while (remaining > 0) {
        const int n = std::min<int>(std::max<int>(runs[base + i], 1), remaining);
        const uint32_t a = value(i) >> 24;
        if (a == 255 && !math.tinted && !mirrored && !palettized) {
          // A whole opaque run is a plain copy.
          const uint32_t* in = values + base + i;
          if (wide) {
            std::memcpy(reinterpret_cast<uint32_t*>(row) + x + i, in, static_cast<size_t>(n) * 4);
          } else {
            auto* out = reinterpret_cast<uint16_t*>(row) + x + i;
            for (int k = 0; k < n; ++k) out[k] = static_cast<uint16_t>(in[k]);
          }
        } else if (a != 0) {
          for (int k = 0; k < n; ++k) {
            const int dx = mirrored ? x + srcRect.width - 1 - (i + k) : x + i + k;
            const uint32_t s = value(i + k);
            uint32_t out;
            if (!math.tinted) {
              out = a == 255 ? math.Copy(s) : math.BlendWhite(ReadPixel(row, dx, wide), s, s >> 24);
            } else if (a == 255 && math.ca == 255) {
              out = math.TintCopy(s);
            } else {
              out = math.TintBlend(ReadPixel(row, dx, wide), s, (s >> 24) * math.ca / 255);
            }
            WritePixel(row, dx, wide, out);
          }
        }
        i += n;
        remaining -= n;
      }
    }
  }
  Unlock();
  return true;
}

bool DDImage::BlitNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
  source->drawn = true;
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr) return false;
  src->UpdateAlphaFlags();
  auto* surfaceSource = dynamic_cast<DDImage*>(src);
  const bool white = IsOpaqueWhite(color);
  if (!src->hasTranslucency && white && surfaceSource != nullptr &&
      surfaceSource->surface != nullptr && (inVideoMemory || !surfaceSource->inVideoMemory))
    return HardwareCopy(surfaceSource, x, y, srcRect);
  if (!src->hasTranslucency && white) return CopyBlit(src, x, y, srcRect);
  return RunBlit(src, x, y, srcRect, color, false);
}

bool DDImage::BlitMirroredNormal(Image* source, int x, int y, const Rect& srcRect,
                                 const Color& color) {
  source->drawn = true;
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr) return false;
  src->UpdateAlphaFlags();
  return RunBlit(src, x, y, srcRect, color, true);
}

void DDImage::Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                   int drawMode) {
  if (source == nullptr) return;
  const Rect clipped = Rect(x, y, srcRect.width, srcRect.height).Intersect(Rect(0, 0, width, height));
  if (clipped.width <= 0 || clipped.height <= 0) return;
  source->drawn = true;
  const Rect from(srcRect.x + clipped.x - x, srcRect.y + clipped.y - y, clipped.width,
                  clipped.height);
  // The source rectangle must lie in the source; a caller that did not clip draws nothing.
  if (from.x < 0 || from.y < 0 || from.x + from.width > source->width ||
      from.y + from.height > source->height)
    return;
  x = clipped.x;
  y = clipped.y;
  UpdateAlphaFlags();
  if (Is3DTarget()) {
    auto* surfaceSource = dynamic_cast<DDImage*>(source);
    DisplayRenderer* r = Renderer();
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
  if (display == nullptr || hasTranslucency || hasTransparency ||
      (Display3D() && !IsCursorImage())) {
    MemoryImage::Blit(source, x, y, from, color, drawMode);
    return;
  }
  if (dynamic_cast<MemoryImage*>(source) == nullptr) return;
  if (drawMode == DRAWMODE_NORMAL) {
    if (BlitNormal(source, x, y, from, color)) {
      DropSoftwareCopies();
      return;
    }
  }
  // Additive and multiply blits onto the surface are drawn by the software
  // image, as is anything the surface could not take.
  if (drawMode >= 0 && drawMode <= 2 && SoftwareFallback())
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
  if (drawMode == DRAWMODE_NORMAL && BlitMirroredNormal(source, x, y, srcRect, color))
    DropSoftwareCopies();
}

}  // namespace Quib
