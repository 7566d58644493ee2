/*
 * Keeps an image's pixels in a display surface, in software copies, or in both, and moves them
 * between the two forms. CreateSurfaceFromBits fills a new surface from the bits, and GetBits
 * reads the surface back when the bits are gone. Drawing on one side makes the other stale:
 * DrawOnSurface drops the software copies, while MarkBitsChanged lets the surface go or, for an
 * adopted one, writes the bits into it. Pixel access goes through the counted Lock and Unlock;
 * while lockCount is above 0, a release or an adoption waits for the last Unlock.
 */
#include "framework/ddimage/dd_image.h"

#include <cstring>
#include <vector>

#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/scoped_crit_lock.h"

namespace Quib {

using namespace platform;

namespace {

// The channel layout of the display in locals, so that row loops keep it in
// registers (and vectorise).
struct Layout {
  uint32_t rShift, gShift, bShift;
  uint32_t rBits, gBits, bBits;
  uint32_t rMask, gMask, bMask;
  explicit Layout(const DDInterface& d)
      : rShift(d.redShift),
        gShift(d.greenShift),
        bShift(d.blueShift),
        rBits(d.redBits),
        gBits(d.greenBits),
        bBits(d.blueBits),
        rMask(d.redMask),
        gMask(d.greenMask),
        bMask(d.blueMask) {}
  // Moves each channel to the top of its 8 bits and leaves the low bits clear, with alpha set to
  // 255: a 5-bit red of 31 becomes 31 << 3 = 248. The shifts need channels of at most 8 bits.
  uint32_t From(uint32_t v) const {
    return 0xFF000000u | ((((v >> rShift) << (8 - rBits)) & 0xFF) << 16) |
           ((((v >> gShift) << (8 - gBits)) & 0xFF) << 8) | (((v >> bShift) << (8 - bBits)) & 0xFF);
  }
  // Drops the low bits that From leaves clear, so 248 in a 5-bit channel gives 31 again. The shift
  // leaves alpha and higher channels above the wanted bits, and the masks cut them off.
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

DDImage::DDImage(DDInterface* owner)
    : MemoryImage(owner != nullptr ? owner->app : gImageHost), display(owner) {
  if (display != nullptr) display->AddDDImage(this);
}

// Both references the image can hold, the waiting adoption's and the surface's, are given back
// before RemoveDDImage undoes the constructor's registration.
DDImage::~DDImage() {
  DropPendingAdoption();
  if (surface != nullptr) surface->Release();
  surface = nullptr;
  if (display != nullptr) display->RemoveDDImage(this);
}

bool DDImage::Is3DTarget() const {
  return display != nullptr && display->is3DMode && surface != nullptr &&
         surface == display->drawSurface;
}

DisplayRenderer* DDImage::Renderer() const {
  return display != nullptr ? display->renderer.get() : nullptr;
}

bool DDImage::Display3D() const { return display != nullptr && display->is3DMode; }

DDSurface* DDImage::EnsureSurface() {
  if (surface == nullptr) CreateSurfaceFromBits();
  return surface;
}

void DDImage::MakeSurface() { CreateSurfaceFromBits(); }

bool DDImage::CreateSurfaceFromBits() {
  if (surface != nullptr) return true;
  if (display == nullptr) return false;
  // The flags have to be brought up to date while there is no surface, since the override returns
  // at once when there is one.
  UpdateAlphaFlags();
  // A surface marks transparent pixels with one key colour and stores no partial alpha, so an
  // image with translucent pixels stays in software.
  if (hasTranslucency) return false;
  keepInSurface = true;
  // Bits released to the display-format copy are made again from it, so that
  // the new surface gets the pixels rather than staying black.
  if (colorTable != nullptr || (bits == nullptr && displayBits != nullptr)) GetBits();
  SurfaceDesc desc;
  desc.flags = kDescCaps | kDescHeight | kDescWidth;
  desc.caps = inVideoMemory ? kCapsVideoMemory : kCapsSystemMemory;
  desc.width = width;
  desc.height = height;
  // Held to the end of the function, so creation, locking and filling happen under one entry of
  // the display's critical section.
  ScopedCritLock lock(display->critSect);
  if (Failed(display->CreateSurface(&desc, &surface))) {
    surface = nullptr;
    return false;
  }
  // surface is already set here, so the EnsureSurface inside Lock returns it rather than calling
  // back into this function.
  if (!Lock()) {
    // An unfilled surface would show garbage: let it go.
    surface->Release();
    surface = nullptr;
    return false;
  }
  FillNewSurface();
  Unlock();
  return true;
}

namespace {

// The lowest value below `limit` that no visible pixel converts to.
uint32_t LowestUnused(const uint32_t* bits, int n, uint32_t limit, const Layout& layout) {
  // limit is a power of two (1 << 16 or 1 << 24), so the mask below keeps each index inside the
  // table.
  std::vector<bool> used(limit);
  for (int i = 0; i < n; ++i)
    if ((bits[i] >> 24) != 0) used[layout.To(bits[i]) & (limit - 1)] = true;
  uint32_t key = 0;
  while (key < limit - 1 && used[key]) ++key;
  return key;
}

}  // namespace

void DDImage::FillNewSurface() {
  if (lockedDesc.pixels == nullptr) return;
  const Layout layout(*display);
  const int n = PixelCount();
  const bool wide = lockedDesc.format.bitCount == 32;
  if (!wide && lockedDesc.format.bitCount != 16) return;
  const bool keyed = hasTransparency;
  // A transparent 0x00000000 and an opaque 0xFF000000 both convert to 0, so 0 cannot be the key of
  // an image that has both; the search then gives 1, provided no visible pixel converts to 1.
  uint32_t key = 0;
  if (keyed && bits != nullptr) {
    // The first transparent pixel's colour is the key unless a visible pixel
    // looks the same; then the lowest value no visible pixel uses.
    for (int i = 0; i < n; ++i)
      if ((bits[i] >> 24) != 255) {
        key = layout.To(bits[i]);
        break;
      }
    for (int i = 0; i < n; ++i)
      if ((bits[i] >> 24) == 255 && layout.To(bits[i]) == key) {
        key = LowestUnused(bits, n, wide ? (1u << 24) : (1u << 16), layout);
        break;
      }
  }
  if (bits != nullptr) {
    auto* rows = static_cast<uint8_t*>(lockedDesc.pixels);
    for (int y = 0; y < height; ++y, rows += lockedDesc.pitch) {
      const uint32_t* in = bits + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        const uint32_t v = (!keyed || (in[x] >> 24) == 255) ? layout.To(in[x]) : key;
        if (wide)
          reinterpret_cast<uint32_t*>(rows)[x] = v;
        else
          reinterpret_cast<uint16_t*>(rows)[x] = static_cast<uint16_t>(v);
      }
    }
  }
  if (keyed) {
    const ColorKey colorKey{key, key};
    (void)surface->SetColorKey(kColorKeySrcBlt, &colorKey);
  }
}

void DDImage::AdoptSurface(DDSurface* adopted) {
  // Counted before the old surface is released, so that adopting the surface the image already
  // holds cannot free it on the way.
  if (adopted != nullptr) adopted->AddRef();
  if (lockCount > 0 && surface != nullptr) {
    // The rule of LetSurfaceGo: a locked surface goes only at the last Unlock.
    DropPendingAdoption();
    // A flag of its own is needed because a null surface can be adopted too, so a null
    // pendingAdoption does not mean that nothing waits.
    adoptionPending = true;
    pendingAdoption = adopted;
    return;
  }
  TakeAdoptedSurface(adopted);
}

void DDImage::DropPendingAdoption() {
  if (pendingAdoption != nullptr) pendingAdoption->Release();
  pendingAdoption = nullptr;
  adoptionPending = false;
}

void DDImage::TakeAdoptedSurface(DDSurface* adopted) {
  surfaceAdopted = true;
  surfaceReleasePending = false;
  if (surface != nullptr) surface->Release();
  surface = adopted;
  SurfaceDesc desc;
  if (surface != nullptr && !Failed(surface->GetSurfaceDesc(&desc))) {
    width = desc.width;
    height = desc.height;
  }
  lockRefused = false;
}

bool DDImage::Lock() {
  if (Is3DTarget()) return false;
  // Only the outermost call locks and refills lockedDesc; nested calls just count. A failed call
  // leaves lockCount unchanged, so it must not be matched by an Unlock.
  if (lockCount == 0) {
    lockedDesc = SurfaceDesc();
    if (EnsureSurface() == nullptr || Failed(surface->Lock(nullptr, &lockedDesc, kLockWait)))
      return false;
  }
  ++lockCount;
  return true;
}

bool DDImage::Unlock() {
  if (Is3DTarget()) return false;
  if (lockCount <= 0) return false;  // unbalanced: nothing to undo
  if (--lockCount == 0 && surface != nullptr) {
    (void)surface->Unlock(nullptr);
    // The later request wins: LetSurfaceGo drops a waiting adoption, and TakeAdoptedSurface clears
    // a waiting release, so at most one of the two is carried out here.
    if (adoptionPending) {
      DDSurface* adopted = pendingAdoption;
      pendingAdoption = nullptr;
      adoptionPending = false;
      TakeAdoptedSurface(adopted);
    } else if (surfaceReleasePending) {
      LetSurfaceGo();
    }
  }
  return true;
}

void DDImage::LetSurfaceGo() {
  if (surface == nullptr) return;
  // Whoever locked the image writes through lockedDesc until the last Unlock:
  // the surface must outlive that.
  if (lockCount > 0) {
    // A later release undoes an adoption still waiting for the Unlock.
    DropPendingAdoption();
    surfaceReleasePending = true;
    return;
  }
  surfaceReleasePending = false;
  surface->Release();
  surface = nullptr;
  surfaceAdopted = false;
}

void DDImage::ReleaseSurface() {
  if (surface == nullptr) return;
  // Reading back needs the surface, so it comes before LetSurfaceGo, and it is done only when
  // neither bits, colorTable nor texData is there.
  if (bits == nullptr && colorTable == nullptr && texData == nullptr) GetBits();
  LetSurfaceGo();
}

void DDImage::DropSoftwareCopies() {
  if (surface == nullptr) return;  // the software copies are the only ones
  if (surfaceReleasePending) return;  // the surface goes at the last Unlock
  FreeBits();
  FreePalette();
  FreeDisplayBits();
  FreeRunTables();
}

bool DDImage::DrawOnSurface(const Rect& area,
                            const std::function<void(uint32_t*, int, int)>& draw) {
  if (display == nullptr || EnsureSurface() == nullptr || !Lock()) return false;
  const Rect r = area.Intersect(Rect(0, 0, lockedDesc.width, lockedDesc.height));
  const int depth = lockedDesc.format.bitCount;
  if (lockedDesc.pixels != nullptr && (depth == 16 || depth == 32) && r.width > 0 && r.height > 0) {
    const Layout layout(*display);
    std::vector<uint32_t> argb(static_cast<size_t>(r.width) * r.height);
    uint8_t* rows = static_cast<uint8_t*>(lockedDesc.pixels) +
                    static_cast<long long>(r.y) * lockedDesc.pitch + r.x * (depth / 8);
    // Channels read back with their low bits clear convert back unchanged, so
    // pixels the drawing leaves alone keep their surface values exactly.
    if (depth == 32) {
      ReadRows<uint32_t>(layout, rows, lockedDesc.pitch, argb.data(), r.width, r.height);
      draw(argb.data(), r.width, r.height);
      WriteRows<uint32_t>(layout, argb.data(), rows, lockedDesc.pitch, r.width, r.height);
    } else {
      ReadRows<uint16_t>(layout, rows, lockedDesc.pitch, argb.data(), r.width, r.height);
      draw(argb.data(), r.width, r.height);
      WriteRows<uint16_t>(layout, argb.data(), rows, lockedDesc.pitch, r.width, r.height);
    }
  }
  Unlock();
  DropSoftwareCopies();
  return true;
}

void DDImage::UseVideoMemory(bool video) {
  if (video == inVideoMemory) return;
  // Set first, because CreateSurfaceFromBits reads it when the next surface is made; the pixels
  // are then pulled into bits so that the old surface can go.
  inVideoMemory = video;
  GetBits();
  ReleaseSurface();
}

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
  else if (lockedDesc.format.bitCount == 16)
    ReadRows<uint16_t>(layout, rows, lockedDesc.pitch, bits, width, height);
  else
    std::fill(bits, bits + n, 0u);
  // The key is unique to transparent pixels, so they read back transparent.
  ColorKey key;
  if (!Failed(surface->GetColorKey(kColorKeySrcBlt, &key))) {
    // The key goes through the same conversion as the pixels, which gives both an alpha of 255 and
    // the same cleared low bits, so plain equality finds it. A match loses only its alpha; the
    // colour stays.
    const uint32_t keyArgb = layout.From(key.low);
    for (int i = 0; i < n; ++i)
      if (bits[i] == keyArgb) bits[i] &= 0xFFFFFFu;
  }
  Unlock();
  return bits;
}

bool DDImage::WriteBitsToSurface() {
  if (bits == nullptr || display == nullptr || lockRefused || !Lock()) return false;
  const Layout layout(*display);
  auto* rows = static_cast<uint8_t*>(lockedDesc.pixels);
  if (lockedDesc.format.bitCount == 32)
    WriteRows<uint32_t>(layout, bits, rows, lockedDesc.pitch, width, height);
  else
    WriteRows<uint16_t>(layout, bits, rows, lockedDesc.pitch, width, height);
  Unlock();
  return true;
}

void DDImage::MarkBitsChanged() {
  MemoryImage::MarkBitsChanged();
  if (surface == nullptr) return;
  if (surfaceAdopted) {
    // An adopted surface cannot be made again from the bits: software drawing
    // into it goes on into the surface.
    if (WriteBitsToSurface()) DropSoftwareCopies();
  } else {
    LetSurfaceGo();
  }
}

void DDImage::ReleaseBits() {
  if (surfaceAdopted) return;
  purgeBits = true;
  UpdateAlphaFlags();
  if (app != nullptr && app->Is3DMode()) {
    if (surface != nullptr) {
      GetBits();
      ReleaseSurface();
    }
    MemoryImage::ReleaseBits();
    return;
  }
  // Bits and palette are freed only after the surface exists to hold the pixels; if it cannot be
  // made, the base class version runs on the software copies.
  if (keepInSurface && CreateSurfaceFromBits()) {
    FreeBits();
    FreePalette();
    return;
  }
  MemoryImage::ReleaseBits();
}

void DDImage::FreeAllDerived() {
  if (surfaceAdopted) return;
  MemoryImage::FreeAllDerived();
  // Runs after the base class call so that its test for remaining software copies sees what that
  // call left, and reads the pixels back if there are none.
  ReleaseSurface();
}

void DDImage::FreeDerivedTables() {
  if (surfaceAdopted) return;
  MemoryImage::FreeDerivedTables();
  ReleaseSurface();
}

void DDImage::ApplyPendingOptions() {
  MemoryImage::ApplyPendingOptions();
  if (keepInSurface) CreateSurfaceFromBits();
}

void DDImage::UpdateAlphaFlags() {
  // With a surface the bits may be gone, so the flags keep the values they had.
  if (surface != nullptr) return;
  MemoryImage::UpdateAlphaFlags();
}

void DDImage::Create(int newWidth, int newHeight) {
  FreeBits();
  FreePalette();
  width = std::max(newWidth, 0);
  height = std::max(newHeight, 0);
  MarkBitsChanged();
}

bool DDImage::Palettize() {
  if (!MemoryImage::Palettize()) return false;
  // An image's own surface can be made again from the palettized pixels; an adopted one cannot, so
  // it stays.
  if (surface != nullptr && !surfaceAdopted) LetSurfaceGo();
  return true;
}

uint32_t DDImage::FromSurfacePixel(uint32_t v, const DDInterface& d) { return Layout(d).From(v); }

uint32_t DDImage::ToSurfacePixel(uint32_t p, const DDInterface& d) { return Layout(d).To(p); }

}  // namespace Quib
