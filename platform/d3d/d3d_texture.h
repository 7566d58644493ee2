#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/d3d/d3d_types.h"

namespace platform::d3d {

// 256 colours with alpha; counted, Release frees it at zero.
class Palette {
 public:
  Palette(const Palette&) = delete;
  Palette& operator=(const Palette&) = delete;
  static Palette* Make(uint32_t caps, const PaletteEntry* entries);

  int AddRef();
  int Release();
  HResult GetEntries(uint32_t flags, int start, int count, PaletteEntry* out) const;
  HResult SetEntries(uint32_t flags, int start, int count, const PaletteEntry* entries);

  // Entry i as 0xAARRGGBB (alpha from the flags byte when the palette has alpha).
  uint32_t Argb(int i) const;
  uint32_t Version() const { return version_; }
  static int LiveCount();

 private:
  Palette(uint32_t caps, const PaletteEntry* entries);
  ~Palette();
  std::atomic<int> refs_{1};
  uint32_t caps_;
  PaletteEntry entries_[256];
  uint32_t version_ = 1;
};

struct TextureLock {
  void* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  TextureFormat format;
};

// A texture surface: texels in its format, locked for direct access. The
// device samples a 32-bit ARGB copy that is brought up to date after a
// writing lock or a palette change.
class Texture {
 public:
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  static Texture* Make(int width, int height, const TextureFormat& format);

  int AddRef();
  int Release();
  HResult Lock(TextureLock* out, uint32_t flags);
  HResult Unlock();
  HResult SetPalette(Palette* palette);
  Palette* GetPalette() const { return palette_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  const TextureFormat& Format() const { return format_; }
  bool Locked() const { return locked_; }
  // The texels as ARGB, and whether all are opaque; decoded again when stale.
  const uint32_t* Argb();
  bool Opaque();
  static int LiveCount();

 private:
  Texture(int width, int height, const TextureFormat& format);
  ~Texture();
  void Decode();

  std::atomic<int> refs_{1};
  int width_;
  int height_;
  int pitch_;
  TextureFormat format_;
  std::vector<uint8_t> texels_;
  std::vector<uint32_t> argb_;
  bool stale_ = true;
  bool opaque_ = false;
  bool locked_ = false;
  bool writeLock_ = false;
  Palette* palette_ = nullptr;  // one reference owned
  uint32_t decodedPaletteVersion_ = 0;
};

}  // namespace platform::d3d
