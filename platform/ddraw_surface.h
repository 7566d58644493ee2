#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/ddraw_types.h"

namespace platform {

class DisplayWindow;
class DirectDrawClipper;

// An in-memory surface: pixels of one format, rows pitch bytes apart, locked
// for direct access, copied and filled by Blt, flipped with its back buffer
// when it heads a flip chain. Counted: Release frees it at zero.
class DirectDrawSurface {
 public:
  DirectDrawSurface(const DirectDrawSurface&) = delete;
  DirectDrawSurface& operator=(const DirectDrawSurface&) = delete;

  // Made by the DirectDraw object; one reference for the caller.
  static DirectDrawSurface* Make(int width, int height, const PixelFormat& format, uint32_t caps);

  int AddRef();
  int Release();
  // Surfaces alive in the process (for reference-count checks).
  static int LiveCount();
  // The same surface again (the other interface version), one more reference.
  HResult QueryInterface(DirectDrawSurface** out);

  HResult GetSurfaceDesc(SurfaceDesc* desc) const;
  // rect null locks the whole surface; desc->pixels points at the rectangle.
  HResult Lock(const SurfaceRect* rect, SurfaceDesc* desc, uint32_t flags);
  HResult Unlock(const SurfaceRect* rect);
  // Copies (scaled by the nearest pixel when the sizes differ, skipping the
  // source colour key when asked) or fills. Null rectangles are whole surfaces.
  HResult Blt(const SurfaceRect* destRect, DirectDrawSurface* source, const SurfaceRect* srcRect,
              uint32_t flags, const BltFx* fx);
  HResult Flip(DirectDrawSurface* target, uint32_t flags);
  HResult GetAttachedSurface(uint32_t caps, DirectDrawSurface** out);
  HResult SetClipper(DirectDrawClipper* clipper);
  HResult SetColorKey(uint32_t flags, const ColorKey* key);
  HResult GetColorKey(uint32_t flags, ColorKey* key) const;
  HResult IsLost() const;
  HResult Restore();

  // Service side: the window the primary surface shows in, the back buffer of
  // a flip chain, a surface made invalid by a mode change.
  void SetPresentWindow(DisplayWindow* window) { presentWindow_ = window; }
  void AttachBackBuffer(DirectDrawSurface* back);
  void MarkLost() { lost_ = true; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return pitch_; }
  const PixelFormat& Format() const { return format_; }
  uint32_t Caps() const { return caps_; }
  uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
  const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
  // Takes the surface's bytes from the video memory when it lives there;
  // false when they are not free. Given back when the surface is freed.
  bool ChargeVideoMemory();

 private:
  DirectDrawSurface(int width, int height, const PixelFormat& format, uint32_t caps);
  ~DirectDrawSurface();

  void Present(const SurfaceRect& rect);
  bool ClipToSurface(SurfaceRect& dest, SurfaceRect& src, bool scaled) const;
  HResult Fill(const SurfaceRect& dest, uint32_t value);

  std::atomic<int> refs_{1};
  int width_;
  int height_;
  int pitch_;
  PixelFormat format_;
  uint32_t caps_;
  std::vector<uint8_t> pixels_;
  bool locked_ = false;
  bool writeLock_ = false;
  bool lost_ = false;
  bool hasSrcKey_ = false;
  size_t videoBytes_ = 0;
  ColorKey srcKey_;
  DirectDrawSurface* backBuffer_ = nullptr;  // one reference owned
  DirectDrawClipper* clipper_ = nullptr;     // one reference owned
  DisplayWindow* presentWindow_ = nullptr;   // not owned
  // What was written to a flip chain's surface since its last flip.
  SurfaceRect written_{0, 0, 0, 0};
};

// Limits what a blit to a surface may touch: the surface itself, narrowed to a
// list of rectangles when one is set.
class DirectDrawClipper {
 public:
  DirectDrawClipper() = default;
  DirectDrawClipper(const DirectDrawClipper&) = delete;
  DirectDrawClipper& operator=(const DirectDrawClipper&) = delete;

  int AddRef();
  int Release();
  HResult SetHWnd(uint32_t flags, DisplayWindow* window);
  HResult GetHWnd(DisplayWindow** window) const;
  // One rectangle that blits are cut to; none (the default) means the whole surface.
  HResult SetClipRect(const SurfaceRect* rect);
  bool ClipRect(SurfaceRect* rect) const;

 private:
  ~DirectDrawClipper() = default;
  std::atomic<int> refs_{1};
  DisplayWindow* window_ = nullptr;
  bool hasClipRect_ = false;
  SurfaceRect clipRect_;
};

}  // namespace platform
