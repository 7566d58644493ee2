#include "framework/ddimage/dd_image.h"

#include <cstring>

#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"

namespace Quib {

DDImage::DDImage(DDInterface* owner)
    : MemoryImage(owner != nullptr ? owner->app : gImageHost), display(owner) {
  if (display != nullptr) display->AddDDImage(this);
}

DDImage::~DDImage() {
  if (surface != nullptr) surface->Release();
  surface = nullptr;
  if (display != nullptr) display->RemoveDDImage(this);
}

bool DDImage::Is3DTarget() const {
  return display != nullptr && display->is3DMode && surface != nullptr &&
         surface == display->drawSurface;
}

DDSurface* DDImage::EnsureSurface() {
  // Surfaces are made from the bits by the display; until then there is none.
  return surface;
}

void DDImage::AdoptSurface(DDSurface* adopted) {
  surfaceAdopted = true;
  if (adopted != nullptr) adopted->AddRef();
  if (surface != nullptr) surface->Release();
  surface = adopted;
  platform::SurfaceDesc desc;
  if (surface != nullptr && !platform::Failed(surface->GetSurfaceDesc(&desc))) {
    width = desc.width;
    height = desc.height;
  }
  lockRefused = false;
}

bool DDImage::Lock() {
  if (Is3DTarget()) return false;
  if (lockCount == 0) {
    lockedDesc = platform::SurfaceDesc();
    if (EnsureSurface() == nullptr ||
        platform::Failed(surface->Lock(nullptr, &lockedDesc, platform::kLockWait)))
      return false;
  }
  ++lockCount;
  return true;
}

bool DDImage::Unlock() {
  if (Is3DTarget()) return false;
  if (--lockCount == 0) (void)surface->Unlock(nullptr);
  return true;
}

void DDImage::ReleaseSurface() {
  if (surface == nullptr) return;
  if (bits == nullptr && colorTable == nullptr && texData == nullptr) GetBits();
  surface->Release();
  surface = nullptr;
  surfaceAdopted = false;
}

void DDImage::DropSoftwareCopies() {
  if (surface == nullptr) return;
  FreeBits();
  FreePalette();
  FreeDisplayBits();
  FreeRunTables();
}

namespace {

// The channel layout of the display in locals, so that row loops keep it in
// registers (and vectorise).
struct Layout {
  uint32_t rShift, gShift, bShift;
  uint32_t rBits, gBits, bBits;
  uint32_t rMask, gMask, bMask;
  explicit Layout(const DDInterface& d)
      : rShift(d.redShift), gShift(d.greenShift), bShift(d.blueShift),
        rBits(d.redBits), gBits(d.greenBits), bBits(d.blueBits),
        rMask(d.redMask), gMask(d.greenMask), bMask(d.blueMask) {}
  uint32_t From(uint32_t v) const {
    return 0xFF000000u | ((((v >> rShift) << (8 - rBits)) & 0xFF) << 16) |
           ((((v >> gShift) << (8 - gBits)) & 0xFF) << 8) | (((v >> bShift) << (8 - bBits)) & 0xFF);
  }
  uint32_t To(uint32_t p) const {
    return (((p >> (24 - rBits)) << rShift) & rMask) | (((p >> (16 - gBits)) << gShift) & gMask) |
           (((p >> (8 - bBits)) << bShift) & bMask);
  }
  bool IsRgb888() const { return rMask == 0xFF0000 && gMask == 0xFF00 && bMask == 0xFF; }
};

template <typename Pixel>
void ReadRows(const Layout& layout, const uint8_t* rows, int pitch, uint32_t* out, int width,
              int height) {
  const bool plain = sizeof(Pixel) == 4 && layout.IsRgb888();
  for (int y = 0; y < height; ++y, rows += pitch, out += width) {
    const Pixel* in = reinterpret_cast<const Pixel*>(rows);
    if (plain) {
      for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | in[x];
    } else {
      for (int x = 0; x < width; ++x) out[x] = layout.From(in[x]);
    }
  }
}

template <typename Pixel>
void WriteRows(const Layout& layout, const uint32_t* in, uint8_t* rows, int pitch, int width,
               int height) {
  const bool plain = sizeof(Pixel) == 4 && layout.IsRgb888();
  for (int y = 0; y < height; ++y, rows += pitch, in += width) {
    Pixel* out = reinterpret_cast<Pixel*>(rows);
    if (plain) {
      for (int x = 0; x < width; ++x) out[x] = static_cast<Pixel>(in[x] & 0xFFFFFFu);
    } else {
      for (int x = 0; x < width; ++x) out[x] = static_cast<Pixel>(layout.To(in[x]));
    }
  }
}

}  // namespace

uint32_t* DDImage::GetBits() {
  if (bits != nullptr) return bits;
  if (surface == nullptr || display == nullptr) return MemoryImage::GetBits();
  if (lockRefused || !Lock()) return nullptr;
  const int n = PixelCount();
  bits = new uint32_t[static_cast<size_t>(n) + 1];
  bits[n] = kSentinel;
  const Layout layout(*display);
  const auto* rows = static_cast<const uint8_t*>(lockedDesc.pixels);
  if (lockedDesc.format.bitCount == 32)
    ReadRows<uint32_t>(layout, rows, lockedDesc.pitch, bits, width, height);
  else
    ReadRows<uint16_t>(layout, rows, lockedDesc.pitch, bits, width, height);
  Unlock();
  return bits;
}

void DDImage::WriteBitsToSurface() {
  if (bits == nullptr || display == nullptr || lockRefused || !Lock()) return;
  const Layout layout(*display);
  auto* rows = static_cast<uint8_t*>(lockedDesc.pixels);
  if (lockedDesc.format.bitCount == 32)
    WriteRows<uint32_t>(layout, bits, rows, lockedDesc.pitch, width, height);
  else
    WriteRows<uint16_t>(layout, bits, rows, lockedDesc.pitch, width, height);
  Unlock();
}

void DDImage::MarkBitsChanged() {
  MemoryImage::MarkBitsChanged();
  if (surface == nullptr) return;
  if (surfaceAdopted) {
    WriteBitsToSurface();
    DropSoftwareCopies();
  } else {
    surface->Release();
    surface = nullptr;
  }
}

}  // namespace Quib

namespace Quib {

uint32_t DDImage::FromSurfacePixel(uint32_t v, const DDInterface& d) { return Layout(d).From(v); }

uint32_t DDImage::ToSurfacePixel(uint32_t p, const DDInterface& d) { return Layout(d).To(p); }

}  // namespace Quib
