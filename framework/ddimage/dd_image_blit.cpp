// Blits into the surface image: the entries' routing and the normal-mode
// surface routines (hardware copy, copy path, run path, mirrored run path).
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/span_kernels.h"

namespace Quib {

namespace {

bool IsOpaqueWhite(const Color& c) {
  return c.red == 255 && c.green == 255 && c.blue == 255 && c.alpha == 255;
}

constexpr uint32_t kSpread565 = 0x07E0F81F;
constexpr uint32_t kSpread555 = 0x03E07C1F;

inline uint32_t Spread(uint32_t p, uint32_t k) { return (p | (p << 16)) & k; }
inline uint32_t Fold(uint32_t u) { return (u | (u >> 16)) & 0xFFFF; }

// The destination layouts the row loops are specialised for.
enum class Dest { k32, kSpread16, kGeneric16 };

// What a blit needs of the destination and the colour, worked out once a call.
struct BlitSetup {
  Dest kind;
  uint32_t k;        // spread mask of a 5-6-5 or 5-5-5 destination, else 0
  uint32_t mask[3];  // red, green, blue masks of the surface
  uint32_t shift[3];
  uint32_t bits[3];
  uint32_t max[3];  // largest value of each channel
  bool tinted;
  bool grey;
  uint32_t cC[3];  // the colour's channels times its alpha / 255
  uint32_t ca;

  BlitSetup(const platform::SurfaceDesc& desc, const DDInterface& d, const Color& color) {
    const bool wide = desc.format.bitCount == 32;
    k = wide                              ? 0
        : desc.format.greenMask == 0x07E0 ? kSpread565
        : desc.format.greenMask == 0x03E0 ? kSpread555
                                          : 0;
    kind = wide ? Dest::k32 : k != 0 ? Dest::kSpread16 : Dest::kGeneric16;
    mask[0] = desc.format.redMask;
    mask[1] = desc.format.greenMask;
    mask[2] = desc.format.blueMask;
    shift[0] = static_cast<uint32_t>(d.redShift);
    shift[1] = static_cast<uint32_t>(d.greenShift);
    shift[2] = static_cast<uint32_t>(d.blueShift);
    bits[0] = static_cast<uint32_t>(d.redBits);
    bits[1] = static_cast<uint32_t>(d.greenBits);
    bits[2] = static_cast<uint32_t>(d.blueBits);
    for (int c = 0; c < 3; ++c) max[c] = (1u << std::min(bits[c], 31u)) - 1;
    tinted = !IsOpaqueWhite(color);
    ca = static_cast<uint32_t>(std::clamp(color.alpha, 0, 255));
    cC[0] = static_cast<uint32_t>(std::clamp(color.red, 0, 255)) * ca / 255;
    cC[1] = static_cast<uint32_t>(std::clamp(color.green, 0, 255)) * ca / 255;
    cC[2] = static_cast<uint32_t>(std::clamp(color.blue, 0, 255)) * ca / 255;
    grey = cC[0] == cC[1] && cC[1] == cC[2];
  }
};

// Row loops over n pixels: d the destination (uint32_t or uint16_t), s the
// display-format values. Written as plain loops over arrays that the compiler
// vectorises (this file is built with -O3), each in a baseline and an AVX2
// form chosen when the program starts. Integer arithmetic only, so every form
// gives the same pixels.
#if defined(__x86_64__) && defined(__GNUC__)
#define SURFACE_ROWS __attribute__((target_clones("avx2", "default")))
#else
#define SURFACE_ROWS
#endif
// The run loops go whole into each form of the row walks that call them.
#define RUN_LOOP inline __attribute__((always_inline))

template <typename Pixel>
void CopyRun(Pixel* d, const uint32_t* s, int n) {
  if constexpr (sizeof(Pixel) == 4) {
    std::memcpy(d, s, static_cast<size_t>(n) * 4);
  } else {
    for (int i = 0; i < n; ++i) d[i] = static_cast<Pixel>(s[i]);
  }
}

// Opaque white: each pixel blended by its own alpha (s is premultiplied).
RUN_LOOP void BlendWhiteRun(const BlitSetup& b, void* dest, const uint32_t* s, int n) {
  if (b.kind == Dest::k32) {
    auto* d = static_cast<uint32_t*>(dest);
    for (int i = 0; i < n; ++i) {
      const uint32_t v = d[i], f = 256 - (s[i] >> 24);
      d[i] = ((((v & 0xFF00FF) * f) >> 8) & 0xFF00FF) + s[i] + ((((v & 0xFF00) * f) >> 8) & 0xFF00);
    }
  } else if (b.kind == Dest::kSpread16) {
    auto* d = static_cast<uint16_t*>(dest);
    const uint32_t k = b.k;
    for (int i = 0; i < n; ++i) {
      const uint32_t f = (256 - (s[i] >> 24)) >> 3;
      d[i] = static_cast<uint16_t>(Fold(((Spread(d[i], k) * f) >> 5) & k) + (s[i] & 0xFFFF));
    }
  } else {
    auto* d = static_cast<uint16_t*>(dest);
    for (int i = 0; i < n; ++i) {
      const uint32_t f = 256 - (s[i] >> 24);
      uint32_t out = s[i];
      for (uint32_t m : b.mask) out += (((d[i] & m) * f) >> 8) & m;
      d[i] = static_cast<uint16_t>(out);
    }
  }
}

// A colour other than opaque white on an opaque run at colour alpha 255.
RUN_LOOP void TintCopyRun(const BlitSetup& b, void* dest, const uint32_t* s, int n) {
  const uint32_t c0 = b.cC[0];
  if (b.grey && b.kind == Dest::kSpread16) {
    auto* d = static_cast<uint16_t*>(dest);
    const uint32_t k = b.k, c5 = c0 >> 3;
    for (int i = 0; i < n; ++i)
      d[i] = static_cast<uint16_t>(Fold(((Spread(s[i] & 0xFFFF, k) * c5) >> 5) & k));
  } else if (b.grey && b.kind == Dest::k32) {
    auto* d = static_cast<uint32_t*>(dest);
    for (int i = 0; i < n; ++i)
      d[i] =
          ((((s[i] & 0xFF00FF) * c0) >> 8) & 0xFF00FF) | ((((s[i] & 0xFF00) * c0) >> 8) & 0xFF00);
  } else {
    const uint32_t m0 = b.mask[0], m1 = b.mask[1], m2 = b.mask[2];
    const uint32_t k0 = b.cC[0], k1 = b.cC[1], k2 = b.cC[2];
    const auto one = [=](uint32_t v) {
      return ((((v & m0) * k0) >> 8) & m0) + ((((v & m1) * k1) >> 8) & m1) +
             ((((v & m2) * k2) >> 8) & m2);
    };
    if (b.kind == Dest::k32) {
      auto* d = static_cast<uint32_t*>(dest);
      for (int i = 0; i < n; ++i) d[i] = one(s[i]);
    } else {
      auto* d = static_cast<uint16_t*>(dest);
      for (int i = 0; i < n; ++i) d[i] = static_cast<uint16_t>(one(s[i]));
    }
  }
}

// A colour other than opaque white: each pixel blended by a' = a * ca / 255.
RUN_LOOP void TintBlendRun(const BlitSetup& b, void* dest, const uint32_t* s, int n) {
  const uint32_t ca = b.ca, c0 = b.cC[0];
  if (b.grey && b.kind == Dest::kSpread16) {
    auto* d = static_cast<uint16_t*>(dest);
    const uint32_t k = b.k, c5 = c0 >> 3;
    for (int i = 0; i < n; ++i) {
      const uint32_t f = (256 - (s[i] >> 24) * ca / 255) >> 3;
      d[i] = static_cast<uint16_t>(
          Fold(((Spread(d[i], k) * f + Spread(s[i] & 0xFFFF, k) * c5) >> 5) & k));
    }
  } else if (b.grey && b.kind == Dest::k32) {
    auto* d = static_cast<uint32_t*>(dest);
    for (int i = 0; i < n; ++i) {
      const uint32_t f = 256 - (s[i] >> 24) * ca / 255, v = d[i];
      d[i] = ((((v & 0xFF00FF) * f + (s[i] & 0xFF00FF) * c0) >> 8) & 0xFF00FF) |
             ((((v & 0xFF00) * f + (s[i] & 0xFF00) * c0) >> 8) & 0xFF00);
    }
  } else {
    const uint32_t m0 = b.mask[0], m1 = b.mask[1], m2 = b.mask[2];
    const uint32_t k0 = b.cC[0], k1 = b.cC[1], k2 = b.cC[2];
    const auto one = [=](uint32_t v, uint32_t p) {
      const uint32_t f = 256 - (p >> 24) * ca / 255;
      return (((v & m0) * f + (p & m0) * k0) >> 8 & m0) +
             (((v & m1) * f + (p & m1) * k1) >> 8 & m1) +
             (((v & m2) * f + (p & m2) * k2) >> 8 & m2);
    };
    if (b.kind == Dest::k32) {
      auto* d = static_cast<uint32_t*>(dest);
      for (int i = 0; i < n; ++i) d[i] = one(d[i], s[i]);
    } else {
      auto* d = static_cast<uint16_t*>(dest);
      for (int i = 0; i < n; ++i) d[i] = static_cast<uint16_t>(one(d[i], s[i]));
    }
  }
}

// Additive: each channel of the (premultiplied) source added and capped at the
// channel's largest value, which is what the display's saturation tables hold.
template <typename Pixel>
RUN_LOOP void AddRun(const BlitSetup& b, Pixel* d, const uint32_t* s, int n) {
#if defined(__SSE2__)
  if constexpr (sizeof(Pixel) == 4) {
    // 8-bit channels: a saturating byte add, with the pixel's top byte 0.
    if (!b.tinted && b.bits[0] == 8 && b.bits[1] == 8 && b.bits[2] == 8 &&
        (b.mask[0] | b.mask[1] | b.mask[2]) == 0xFFFFFF) {
      const __m128i low = _mm_set1_epi32(0xFFFFFF);
      int i = 0;
      for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_and_si128(_mm_adds_epu8(v, p), low));
      }
      for (; i < n; ++i) {
        uint32_t out = 0;
        for (int c = 0; c < 24; c += 8)
          out |= std::min(((d[i] >> c) & 0xFF) + ((s[i] >> c) & 0xFF), 255u) << c;
        d[i] = out;
      }
      return;
    }
  }
#endif
  const uint32_t m0 = b.mask[0], m1 = b.mask[1], m2 = b.mask[2];
  const uint32_t h0 = b.shift[0], h1 = b.shift[1], h2 = b.shift[2];
  const uint32_t x0 = b.max[0], x1 = b.max[1], x2 = b.max[2];
  if (!b.tinted) {
    for (int i = 0; i < n; ++i) {
      const uint32_t v = d[i], p = s[i];
      d[i] = static_cast<Pixel>((std::min(((v & m0) + (p & m0)) >> h0, x0) << h0) |
                                (std::min(((v & m1) + (p & m1)) >> h1, x1) << h1) |
                                (std::min(((v & m2) + (p & m2)) >> h2, x2) << h2));
    }
    return;
  }
  const uint32_t k0 = b.cC[0], k1 = b.cC[1], k2 = b.cC[2];
  for (int i = 0; i < n; ++i) {
    const uint32_t v = d[i], p = s[i];
    d[i] =
        static_cast<Pixel>((std::min(((v & m0) >> h0) + ((((p & m0) >> h0) * k0) >> 8), x0) << h0) |
                           (std::min(((v & m1) >> h1) + ((((p & m1) >> h1) * k1) >> 8), x1) << h1) |
                           (std::min(((v & m2) >> h2) + ((((p & m2) >> h2) * k2) >> 8), x2) << h2));
  }
}

// Multiply: each destination channel scaled by the source's, m / (m + 1) at
// the channel's largest value m. A colour other than opaque white first tints
// the source channel (channel / 255), then its alpha fades the factor toward
// m + 1, so alpha 0 leaves the destination as it was.
template <typename Pixel>
RUN_LOOP void MultiplyRun(const BlitSetup& b, Pixel* d, const uint32_t* s, int n,
                          const Color& color) {
  uint32_t tint[3] = {255, 255, 255};
  if (b.tinted) {
    tint[0] = static_cast<uint32_t>(std::clamp(color.red, 0, 255));
    tint[1] = static_cast<uint32_t>(std::clamp(color.green, 0, 255));
    tint[2] = static_cast<uint32_t>(std::clamp(color.blue, 0, 255));
  }
  for (int i = 0; i < n; ++i) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t m = b.mask[c], h = b.shift[c];
      uint32_t f = (s[i] & m) >> h;
      if (b.tinted) {
        // max + 1 is the factor that keeps the destination.
        f = f * tint[c] / 255;
        f = b.max[c] + 1 - (b.max[c] + 1 - f) * b.ca / 255;
      }
      out |= ((((d[i] & m) >> h) * f) >> b.bits[c]) << h;
    }
    d[i] = static_cast<Pixel>(out);
  }
}

// Direct path: the ARGB source blended by its own alpha, every pixel.
template <typename Pixel>
RUN_LOOP void DirectRun(const BlitSetup& b, bool rgbOrder, Pixel* d, const uint32_t* s, int n) {
  if constexpr (sizeof(Pixel) == 2) {
    if (rgbOrder && b.kind == Dest::kSpread16) {
      const uint32_t k = b.k;
      const bool is565 = k == kSpread565;
      for (int i = 0; i < n; ++i) {
        const uint32_t p = s[i], a5 = p >> 27;
        const uint32_t S = is565 ? ((p & 0xFC00) << 11) | ((p >> 8) & 0xF800) | ((p >> 3) & 0x1F)
                                 : ((p & 0xF800) << 10) | ((p >> 9) & 0x7C00) | ((p >> 3) & 0x1F);
        uint32_t D = Spread(d[i], k);
        D = (D + (((S - D) * a5) >> 5)) & k;
        d[i] = static_cast<Pixel>(Fold(D));
      }
      return;
    }
  } else {
    if (rgbOrder) {
      for (int i = 0; i < n; ++i) {
        const uint32_t p = s[i], a = p >> 24, v = d[i];
        const uint32_t rb =
            (((((p & 0xFF00FF) - (v & 0xFF00FF)) * a) >> 8) + (v & 0xFF00FF)) & 0xFF00FF;
        const uint32_t g = (((((p & 0xFF00) - (v & 0xFF00)) * a) >> 8) + (v & 0xFF00)) & 0xFF00;
        d[i] = rb | g;
      }
      return;
    }
  }
  // Masks of the source channels blue (bits 0-7), green, red.
  const uint32_t m[3] = {b.mask[2], b.mask[1], b.mask[0]};
  for (int i = 0; i < n; ++i) {
    const uint32_t p = s[i], a = p >> 24, v = d[i];
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t ch = (p >> (8 * c)) & 0xFF;
      const uint32_t t = sizeof(Pixel) == 2
                             ? ((ch * a * m[c]) >> 8) + (v & m[c]) * (256 - a) + (m[c] >> 1)
                             : (((ch * a) >> 8) * m[c]) + (v & m[c]) * (256 - a) + (m[c] >> 1);
      out += (t >> 8) & m[c];
    }
    d[i] = static_cast<Pixel>(out);
  }
}

// One row of the run path for a plain source drawn left to right: whole runs
// copied, skipped or blended.
SURFACE_ROWS void RunRowForward(const BlitSetup& b, uint8_t* row, const uint32_t* s,
                                const uint8_t* runs, int width) {
  const bool wide = b.kind == Dest::k32;
  const int bytes = wide ? 4 : 2;
  int i = 0;
  while (i < width) {
    const int n = std::min<int>(std::max<int>(runs[i], 1), width - i);
    const uint32_t a = s[i] >> 24;
    void* d = row + static_cast<long long>(i) * bytes;
    if (a != 0) {
      if (!b.tinted) {
        if (a == 255 && wide)
          CopyRun(static_cast<uint32_t*>(d), s + i, n);
        else if (a == 255)
          CopyRun(static_cast<uint16_t*>(d), s + i, n);
        else
          BlendWhiteRun(b, d, s + i, n);
      } else if (a == 255 && b.ca == 255) {
        TintCopyRun(b, d, s + i, n);
      } else {
        TintBlendRun(b, d, s + i, n);
      }
    }
    i += n;
  }
}

// One row of the additive or multiply walk for a plain source drawn left to
// right: black runs skipped.
SURFACE_ROWS void AddRowForward(const BlitSetup& b, bool multiply, const Color& color, uint8_t* row,
                                const uint32_t* s, const uint8_t* runs, int width) {
  const bool wide = b.kind == Dest::k32;
  int i = 0;
  while (i < width) {
    const int n = std::min<int>(std::max<int>(runs[i], 1), width - i);
    if ((s[i] & 0xFFFFFF) != 0) {
      if (wide && multiply)
        MultiplyRun(b, reinterpret_cast<uint32_t*>(row) + i, s + i, n, color);
      else if (multiply)
        MultiplyRun(b, reinterpret_cast<uint16_t*>(row) + i, s + i, n, color);
      else if (wide)
        AddRun(b, reinterpret_cast<uint32_t*>(row) + i, s + i, n);
      else
        AddRun(b, reinterpret_cast<uint16_t*>(row) + i, s + i, n);
    }
    i += n;
  }
}

SURFACE_ROWS void DirectRow(const BlitSetup& b, bool rgbOrder, uint8_t* row, const uint32_t* s,
                            int n) {
  if (b.kind == Dest::k32)
    DirectRun(b, rgbOrder, reinterpret_cast<uint32_t*>(row), s, n);
  else
    DirectRun(b, rgbOrder, reinterpret_cast<uint16_t*>(row), s, n);
}

// The source values of n pixels from base + i, in the order they are
// written: reversed for a mirrored blit. A plain source forward is read in
// place; otherwise the values are gathered into buffer (256 words).
const uint32_t* RunValues(const MemoryImage* src, const uint32_t* values, long long base, int i,
                          int n, bool reversed, uint32_t* buffer) {
  const bool palettized = src->IsPalettized();
  if (!palettized && !reversed) return values + base + i;
  for (int k = 0; k < n; ++k) {
    const long long at = base + i + k;
    buffer[reversed ? n - 1 - k : k] = palettized ? values[src->colorIndices[at]] : values[at];
  }
  return buffer;
}

uint8_t* PixelAt(const platform::SurfaceDesc& desc, int x, int y) {
  return static_cast<uint8_t*>(desc.pixels) + static_cast<long long>(y) * desc.pitch +
         static_cast<long long>(x) * (desc.format.bitCount / 8);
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
  const uint32_t flags = platform::kBltWait | (src->hasTransparency ? platform::kBltKeySrc : 0u);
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
    const bool wide = lockedDesc.format.bitCount == 32;
    const bool keyed = src->hasTransparency;
    const bool plain = !keyed && !src->IsPalettized();
    const SpanKernels::Table& kernels = SpanKernels::Best();
    // Whole rows of a source as wide as the surface's rows: one copy.
    if (plain && wide && srcRect.x == 0 && srcRect.width == src->width &&
        lockedDesc.pitch == srcRect.width * 4) {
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
    const uint8_t* runs = src->GetAlphaRunTable();
    const BlitSetup setup(lockedDesc, *display, color);
    const bool wide = setup.kind == Dest::k32;
    const int bytes = wide ? 4 : 2;
    uint32_t buffer[256];
    for (int j = 0; j < srcRect.height; ++j) {
      uint8_t* row = PixelAt(lockedDesc, x, y + j);
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      if (!mirrored && !src->IsPalettized()) {
        RunRowForward(setup, row, values + base, runs + base, srcRect.width);
        continue;
      }
      int i = 0;
      while (i < srcRect.width) {
        const int n = std::min<int>(std::max<int>(runs[base + i], 1), srcRect.width - i);
        const long long first = src->IsPalettized() ? src->colorIndices[base + i] : base + i;
        const uint32_t a = values[first] >> 24;
        if (a != 0) {
          const uint32_t* s = RunValues(src, values, base, i, n, mirrored, buffer);
          // Mirrored, the run's n pixels end where the forward ones start.
          void* d = row + static_cast<long long>(mirrored ? srcRect.width - i - n : i) * bytes;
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
  const uint32_t* argb = palettized ? nullptr : src->GetBits();
  if (!palettized && argb == nullptr) return false;
  bool drawable;
  if (!BeginSurfaceDraw(drawable)) return false;
  if (drawable) {
    const BlitSetup setup(lockedDesc, *display, Color(255, 255, 255));
    const bool rgbOrder = gDisplayHasRgbOrder;
    uint32_t buffer[256];
    for (int j = 0; j < srcRect.height; ++j) {
      uint8_t* row = PixelAt(lockedDesc, x, y + j);
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      if (!palettized) {
        DirectRow(setup, rgbOrder, row, argb + base, srcRect.width);
        continue;
      }
      const int bytes = setup.kind == Dest::k32 ? 4 : 2;
      for (int i = 0; i < srcRect.width; i += 256) {
        const int n = std::min(256, srcRect.width - i);
        DirectRow(setup, rgbOrder, row + static_cast<long long>(i) * bytes,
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
  if (src == nullptr || display == nullptr || !Lock()) return false;
  const uint32_t* values = src->GetDisplayFormatBits(display);
  src->UpdateAlphaFlags();
  const uint8_t* runs = src->GetAdditiveRunTable(display);
  const int depth = lockedDesc.format.bitCount;
  if (lockedDesc.pixels != nullptr && (depth == 16 || depth == 32)) {
    const BlitSetup setup(lockedDesc, *display, color);
    const int bytes = depth / 8;
    uint32_t buffer[256];
    for (int j = 0; j < srcRect.height; ++j) {
      uint8_t* row = PixelAt(lockedDesc, x, y + j);
      const long long base = static_cast<long long>(srcRect.y + j) * src->width + srcRect.x;
      if (!mirrored && !src->IsPalettized()) {
        AddRowForward(setup, multiply, color, row, values + base, runs + base, srcRect.width);
        continue;
      }
      int i = 0;
      while (i < srcRect.width) {
        const int n = std::min<int>(std::max<int>(runs[base + i], 1), srcRect.width - i);
        const long long first = src->IsPalettized() ? src->colorIndices[base + i] : base + i;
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

bool DDImage::BlitMode2(Image* src, int x, int y, const Rect& srcRect, const Color& color) {
  return AddBlit(src, x, y, srcRect, color, false, true);
}

bool DDImage::BlitNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
  source->drawn = true;
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr) return false;
  src->UpdateAlphaFlags();
  auto* surfaceSource = dynamic_cast<DDImage*>(src);
  const bool sourceHasSurface = surfaceSource != nullptr && surfaceSource->surface != nullptr;
  const bool white = IsOpaqueWhite(color);
  if (src->drawFromBits && !sourceHasSurface && !lockRefused && white)
    return DirectBlit(src, x, y, srcRect);
  if (!src->hasTranslucency && white && sourceHasSurface &&
      (inVideoMemory || !surfaceSource->inVideoMemory))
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
  const Rect clipped =
      Rect(x, y, srcRect.width, srcRect.height).Intersect(Rect(0, 0, width, height));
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
  bool drawn = false;
  if (drawMode == DRAWMODE_NORMAL)
    drawn = BlitMirroredNormal(source, x, y, srcRect, color);
  else if (drawMode == DRAWMODE_ADDITIVE)
    drawn = BlitMirroredAdditive(source, x, y, srcRect, color);
  if (drawn) DropSoftwareCopies();
}

}  // namespace Quib
