/*
 * Holds textures in their own pixel format and keeps a 32-bit ARGB copy of each for sampling. A
 * caller writes texels between Lock and Unlock. Unlock only marks the copy as stale, and the next
 * Argb or Opaque call decodes it. A palette change is noticed differently: the palette counts its
 * changes, and the texture compares that number with the one it last decoded. Both classes are
 * reference counted, start with one reference for the caller, and keep a process-wide count of
 * live objects.
 */
#include "platform/d3d/d3d_texture.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d/direct3d.h"

namespace platform::d3d {

namespace {
std::atomic<int> gLiveTextures{0};
std::atomic<int> gLivePalettes{0};
}  // namespace

Palette* Palette::Make(uint32_t caps, const PaletteEntry* entries) {
  return new Palette(caps, entries);
}

Palette::Palette(uint32_t caps, const PaletteEntry* entries) : caps_(caps) {
  // A non-null pointer must give all 256 entries; with null they stay zero.
  if (entries != nullptr) std::copy(entries, entries + 256, entries_);
  ++gLivePalettes;
}

Palette::~Palette() { --gLivePalettes; }

int Palette::AddRef() { return ++refs_; }

int Palette::Release() {
  // The result is kept in a local because no member may be read after delete.
  const int left = --refs_;
  if (left == 0) delete this;
  return left;
}

int Palette::LiveCount() { return gLivePalettes; }

HResult Palette::GetEntries(uint32_t, int start, int count, PaletteEntry* out) const {
  if (out == nullptr || start < 0 || count < 0 || start + count > 256) return d3derr::kInvalidCall;
  if (HResult r = D3DSystem::Get().Call(D3DCall::kGetEntries); r != dderr::kOk) return r;
  std::copy(entries_ + start, entries_ + start + count, out);
  return dderr::kOk;
}

HResult Palette::SetEntries(uint32_t, int start, int count, const PaletteEntry* entries) {
  if (entries == nullptr || start < 0 || count < 0 || start + count > 256)
    return d3derr::kInvalidCall;
  std::copy(entries, entries + count, entries_ + start);
  // Textures holding this palette are not told directly; this number is how they find their copy
  // out of date.
  ++version_;
  return dderr::kOk;
}

uint32_t Palette::Argb(int i) const {
  const PaletteEntry& e = entries_[i & 255];
  const uint32_t alpha = (caps_ & kPaletteCapsAlpha) != 0 ? e.flags : 0xFFu;
  return (alpha << 24) | (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue;
}

Texture* Texture::Make(int width, int height, const TextureFormat& format) {
  return new Texture(width, height, format);
}

// Rows are padded to a multiple of 4 bytes: 3 texels of 2 bytes give (6 + 3) & ~3 = 8. The ARGB
// copy has no padding, so its rows are width texels apart.
Texture::Texture(int width, int height, const TextureFormat& format)
    : width_(width),
      height_(height),
      pitch_(((width * format.BytesPerTexel()) + 3) & ~3),
      format_(format),
      texels_(static_cast<size_t>(pitch_) * height),
      argb_(static_cast<size_t>(width) * height) {
  // Texels nobody wrote read as opaque black, so they do not make an opaque
  // image's texture count as translucent. One row is written texel by texel,
  // the others are copies of it.
  if ((format.bitCount == 32 || format.bitCount == 16) && width > 0 && height > 0) {
    // The buffer starts zeroed, so padding stays 0. 8-bit texels do not come here and stay at
    // index 0.
    uint8_t* first = texels_.data();
    for (int x = 0; x < width; ++x) {
      if (format.bitCount == 32) {
        const uint32_t black = format.alphaMask;
        std::memcpy(first + 4 * x, &black, 4);
      } else {
        const auto black = static_cast<uint16_t>(format.alphaMask);
        std::memcpy(first + 2 * x, &black, 2);
      }
    }
    for (int y = 1; y < height; ++y)
      std::memcpy(first + static_cast<size_t>(y) * pitch_, first, static_cast<size_t>(pitch_));
  }
  ++gLiveTextures;
}

Texture::~Texture() {
  if (palette_ != nullptr) palette_->Release();
  --gLiveTextures;
}

int Texture::AddRef() { return ++refs_; }

int Texture::Release() {
  const int left = --refs_;
  if (left == 0) delete this;
  return left;
}

int Texture::LiveCount() { return gLiveTextures; }

HResult Texture::Lock(TextureLock* out, uint32_t flags) {
  if (out == nullptr) return d3derr::kInvalidCall;
  if (HResult r = D3DSystem::Get().Call(D3DCall::kTextureLock); r != dderr::kOk) return r;
  if (locked_) return dderr::kSurfaceBusy;
  locked_ = true;
  // Any lock without the read-only flag counts as writing, flags of 0 included.
  writeLock_ = (flags & kLockReadOnly) == 0;
  out->pixels = texels_.data();
  out->pitch = pitch_;
  out->width = width_;
  out->height = height_;
  out->format = format_;
  return dderr::kOk;
}

HResult Texture::Unlock() {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kTextureUnlock); r != dderr::kOk) return r;
  if (!locked_) return dderr::kNotLocked;
  locked_ = false;
  // Marked here rather than in Lock because the caller writes in between; a read-only lock saves a
  // decode.
  if (writeLock_) stale_ = true;
  return dderr::kOk;
}

HResult Texture::SetPalette(Palette* palette) {
  if (HResult r = D3DSystem::Get().Call(D3DCall::kSetPalette); r != dderr::kOk) return r;
  if ((format_.flags & kPfPaletteIndexed8) == 0) return d3derr::kInvalidPalette;
  // The new reference is taken before the old one is dropped. Setting the same palette again could
  // otherwise free it when the texture holds the last reference.
  if (palette != nullptr) palette->AddRef();
  if (palette_ != nullptr) palette_->Release();
  palette_ = palette;
  stale_ = true;
  return dderr::kOk;
}

const uint32_t* Texture::Argb() {
  // Palette versions start at 1 and the decoded one at 0, so a new palette never looks up to date.
  if (stale_ || (palette_ != nullptr && palette_->Version() != decodedPaletteVersion_)) Decode();
  return argb_.data();
}

bool Texture::Opaque() {
  // Called for its refresh, since opaque_ is only valid after a decode.
  Argb();
  return opaque_;
}

void Texture::Decode() {
  // Every colour is ANDed in, so the top byte stays 0xFF only if each texel has alpha 255; a
  // single 0x80 clears bits for good.
  uint32_t all = 0xFF000000u;
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = texels_.data() + static_cast<size_t>(y) * pitch_;
    uint32_t* out = argb_.data() + static_cast<size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) {
      uint32_t c;
      if (format_.bitCount == 32) {
        std::memcpy(&c, row + 4 * x, 4);
      } else if (format_.bitCount == 16) {
        uint16_t t;
        std::memcpy(&t, row + 2 * x, 2);
        if (format_.alphaMask == 0xF000) {
          // Spreads the four nibbles to the high half of each byte: 0x8F3C gives 0x80F030C0, and
          // the next line fills the low halves to give 0x88FF33CC.
          c = ((t & 0xF000u) << 16) | ((t & 0xF00u) << 12) | ((t & 0xF0u) << 8) | ((t & 0xFu) << 4);
          c |= (c >> 4) & 0x0F0F0F0F;  // 0xF becomes 0xFF
        } else {
          // The top bits are repeated below so the range ends stay exact: red 31 gives 248 | 7 =
          // 255, and 0 stays 0.
          const uint32_t r = t >> 11, g = (t >> 5) & 0x3F, b = t & 0x1F;
          c = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
              ((b << 3) | (b >> 2));
        }
      } else {
        // Without a palette the indices mean nothing, so the texel reads as opaque black.
        c = palette_ != nullptr ? palette_->Argb(row[x]) : 0xFF000000u;
      }
      out[x] = c;
      all &= c;
    }
  }
  opaque_ = (all >> 24) == 0xFF;
  stale_ = false;
  decodedPaletteVersion_ = palette_ != nullptr ? palette_->Version() : 0;
}

}  // namespace platform::d3d
