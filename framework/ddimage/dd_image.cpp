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

uint32_t DDImage::FromSurfacePixel(uint32_t v, const DDInterface& d) {
  const uint32_t r = ((v >> d.redShift) << (8 - d.redBits)) & 0xFF;
  const uint32_t g = ((v >> d.greenShift) << (8 - d.greenBits)) & 0xFF;
  const uint32_t b = ((v >> d.blueShift) << (8 - d.blueBits)) & 0xFF;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

uint32_t DDImage::ToSurfacePixel(uint32_t p, const DDInterface& d) {
  return (((p >> (24 - d.redBits)) << d.redShift) & static_cast<uint32_t>(d.redMask)) |
         (((p >> (16 - d.greenBits)) << d.greenShift) & static_cast<uint32_t>(d.greenMask)) |
         (((p >> (8 - d.blueBits)) << d.blueShift) & static_cast<uint32_t>(d.blueMask));
}

uint32_t* DDImage::GetBits() {
  if (bits != nullptr) return bits;
  if (surface == nullptr || display == nullptr) return MemoryImage::GetBits();
  if (lockRefused || !Lock()) return nullptr;
  const int n = PixelCount();
  bits = new uint32_t[static_cast<size_t>(n) + 1];
  bits[n] = kSentinel;
  const auto* row = static_cast<const uint8_t*>(lockedDesc.pixels);
  const bool wide = lockedDesc.format.bitCount == 32;
  for (int y = 0; y < height; ++y, row += lockedDesc.pitch) {
    uint32_t* out = bits + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      uint32_t v;
      if (wide) {
        std::memcpy(&v, row + x * 4, 4);
      } else {
        uint16_t s;
        std::memcpy(&s, row + x * 2, 2);
        v = s;
      }
      out[x] = FromSurfacePixel(v, *display);
    }
  }
  Unlock();
  return bits;
}

void DDImage::WriteBitsToSurface() {
  if (bits == nullptr || display == nullptr || lockRefused || !Lock()) return;
  auto* row = static_cast<uint8_t*>(lockedDesc.pixels);
  const bool wide = lockedDesc.format.bitCount == 32;
  for (int y = 0; y < height; ++y, row += lockedDesc.pitch) {
    const uint32_t* in = bits + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const uint32_t v = ToSurfacePixel(in[x], *display);
      if (wide) {
        std::memcpy(row + x * 4, &v, 4);
      } else {
        const uint16_t s = static_cast<uint16_t>(v);
        std::memcpy(row + x * 2, &s, 2);
      }
    }
  }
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
