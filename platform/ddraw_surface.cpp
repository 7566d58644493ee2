/*
 * Implements drawing surfaces in ordinary memory, together with the clippers that limit blits to
 * them. Locks, fills, copies and flips all work on one byte vector per surface, and a finished
 * write ends in Present, which records the changed area for a flip chain and shows a primary
 * surface's pixels in its window. Blt trims its rectangles through ClipToSurface, which consults
 * the attached clipper, while Flip copies only the area recorded since the last flip. Both classes
 * are reference counted: a surface holds one reference on its back buffer and one on its clipper,
 * and its destructor gives them up along with its video memory.
 */
#include "platform/ddraw_surface.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/ddraw.h"
#include "platform/display_window.h"

namespace platform {

namespace {

// Goes through memcpy for 2 and 4 bytes, so p needs no particular alignment. Three-byte pixels are
// assembled lowest byte first, which matches WritePixel, and any other size is read as a single
// byte.
uint32_t ReadPixel(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 4: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      return p[0] | (p[1] << 8) | (p[2] << 16);
    default:
      return p[0];
  }
}

// Keeps only the low bytes that fit the pixel: 0x12345 written to a 2-byte pixel is stored as
// 0x2345. No error reports the loss.
void WritePixel(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 4:
      std::memcpy(p, &v, 4);
      break;
    case 2: {
      const uint16_t s = static_cast<uint16_t>(v);
      std::memcpy(p, &s, 2);
      break;
    }
    case 3:
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      break;
    default:
      p[0] = static_cast<uint8_t>(v);
  }
}

// Raised in the constructor and lowered in the destructor, so a count that does not return to its
// earlier value shows an unbalanced reference.
std::atomic<int> gLiveSurfaces{0};

// Right and bottom are exclusive, so {0, 0, width, height} is inside. Empty and inverted
// rectangles are refused too, which lets callers compute a pixel address without a further check.
bool Inside(const SurfaceRect& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
         r.top < r.bottom;
}

// Rectangles that do not meet give an inverted result, not a normalised empty one: {0,0,2,2} cut
// with {3,3,5,5} gives {3,3,2,2}. Callers must test left < right and top < bottom before using it.
SurfaceRect Cut(const SurfaceRect& a, const SurfaceRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace

// Rows are padded to a multiple of four bytes: five 24-bit pixels take 15 bytes, and (15 + 3) & ~3
// gives a pitch of 16. The pixel vector is sized from pitch_, so pitch_ has to stay declared
// before pixels_ in the class. A new surface starts with all bytes zero.
DirectDrawSurface::DirectDrawSurface(int width, int height, const PixelFormat& format,
                                     uint32_t caps)
    : width_(width),
      height_(height),
      pitch_((width * format.BytesPerPixel() + 3) & ~3),
      format_(format),
      caps_(caps),
      pixels_(static_cast<size_t>(pitch_) * height) {
  ++gLiveSurfaces;
}

int DirectDrawSurface::LiveCount() { return gLiveSurfaces.load(); }

// Runs only through Release, as the destructor is private. The back buffer loses just the chain's
// reference, so it lives on if a caller still holds one from GetAttachedSurface. Clearing
// primaryExists is what allows the next primary surface to be made.
DirectDrawSurface::~DirectDrawSurface() {
  --gLiveSurfaces;
  if (backBuffer_ != nullptr) backBuffer_->Release();
  if (clipper_ != nullptr) clipper_->Release();
  if (videoBytes_ != 0) DisplaySystem::Get().GiveVideoMemory(videoBytes_);
  if ((caps_ & kCapsPrimarySurface) != 0) DisplaySystem::Get().primaryExists = false;
}

DirectDrawSurface* DirectDrawSurface::Make(int width, int height, const PixelFormat& format,
                                           uint32_t caps) {
  return new DirectDrawSurface(width, height, format, caps);
}

int DirectDrawSurface::AddRef() { return ++refs_; }

// The count is kept in a local because the object may be gone by the time it is returned. After a
// result of 0 the pointer must not be used again.
int DirectDrawSurface::Release() {
  const int left = --refs_;
  if (left == 0) delete this;
  return left;
}

// On an injected fault the caller's pointer is cleared and no reference is added, so there is
// nothing to release after a failure.
HResult DirectDrawSurface::QueryInterface(DirectDrawSurface** out) {
  if (out == nullptr) return dderr::kInvalidParams;
  if (HResult r = DisplaySystem::Get().TakeFault("QueryInterface"); r != dderr::kOk) {
    *out = nullptr;
    return r;
  }
  AddRef();
  *out = this;
  return dderr::kOk;
}

// A surface outside video memory costs nothing and succeeds. Otherwise the charge is the padded
// size, so 10 x 10 pixels of 4 bytes take 400. Call it once per surface: videoBytes_ remembers a
// single charge, and that is the amount the destructor returns. It stays 0 when the memory is
// refused, so a failed surface gives nothing back.
bool DirectDrawSurface::ChargeVideoMemory() {
  if ((caps_ & kCapsVideoMemory) == 0) return true;
  const size_t bytes = pixels_.size();
  if (!DisplaySystem::Get().TakeVideoMemory(bytes)) return false;
  videoBytes_ = bytes;
  return true;
}

// The new buffer is referenced before the old one is released, so attaching the same buffer again
// cannot free it in between. The caller keeps its own reference and still has to release it. Null
// detaches.
void DirectDrawSurface::AttachBackBuffer(DirectDrawSurface* back) {
  if (back != nullptr) back->AddRef();
  if (backBuffer_ != nullptr) backBuffer_->Release();
  backBuffer_ = back;
}

HResult DirectDrawSurface::GetSurfaceDesc(SurfaceDesc* desc) const {
  if (desc == nullptr) return dderr::kInvalidParams;
  if (HResult r = DisplaySystem::Get().TakeFault("GetSurfaceDesc"); r != dderr::kOk) return r;
  desc->flags = kDescCaps | kDescWidth | kDescHeight | kDescPitch | kDescPixelFormat |
                (hasSrcKey_ ? kDescSrcColorKey : 0u) |
                (backBuffer_ != nullptr ? kDescBackBufferCount : 0u);
  desc->width = width_;
  desc->height = height_;
  desc->pitch = pitch_;
  desc->backBufferCount = backBuffer_ != nullptr ? 1 : 0;
  desc->caps = caps_;
  desc->format = format_;
  desc->srcColorKey = srcKey_;
  // A plain description gives no access to the pixels; Lock fills in the pointer afterwards.
  desc->pixels = nullptr;
  return dderr::kOk;
}

// Only one lock can be held at a time, and the flags do not make it wait: a second call returns
// kSurfaceBusy at once. The surface is marked locked last, so no failure on the way leaves it
// locked.
HResult DirectDrawSurface::Lock(const SurfaceRect* rect, SurfaceDesc* desc, uint32_t flags) {
  if (desc == nullptr) return dderr::kInvalidParams;
  if (HResult r = DisplaySystem::Get().TakeFault("Lock"); r != dderr::kOk) return r;
  if (lost_) return dderr::kSurfaceLost;
  if (locked_) return dderr::kSurfaceBusy;
  const SurfaceRect area = rect != nullptr ? *rect : SurfaceRect{0, 0, width_, height_};
  if (!Inside(area, width_, height_)) return dderr::kInvalidRect;
  // This call takes faults under its own name, so one injected for "GetSurfaceDesc" makes Lock
  // fail as well, and each such lock adds to that operation's count.
  HResult r = GetSurfaceDesc(desc);
  if (Failed(r)) return r;
  desc->pixels = Row(area.top) + static_cast<size_t>(area.left) * format_.BytesPerPixel();
  locked_ = true;
  // Remembered for Unlock, which presents nothing after a read-only lock.
  writeLock_ = (flags & kLockReadOnly) == 0;
  return dderr::kOk;
}

// An injected fault is returned before the state changes, so the surface is still locked and can
// be unlocked again. The rectangle is ignored: after a write lock the whole surface counts as
// changed, even when only a part was locked.
HResult DirectDrawSurface::Unlock(const SurfaceRect*) {
  if (HResult r = DisplaySystem::Get().TakeFault("Unlock"); r != dderr::kOk) return r;
  if (!locked_) return dderr::kNotLocked;
  locked_ = false;
  if (writeLock_) Present({0, 0, width_, height_});
  return dderr::kOk;
}

// Cuts dest to the surface and the clipper, and returns false when nothing is left to draw. An
// unscaled blit has src trimmed by the same amounts: on a 4 x 4 surface, dest {3,3,5,5} becomes
// {3,3,4,4} and src {0,0,2,2} becomes {0,0,1,1}. For a scaled blit src is left alone, because Blt
// maps pixels from the uncut rectangles.
bool DirectDrawSurface::ClipToSurface(SurfaceRect& dest, SurfaceRect& src, bool scaled) const {
  SurfaceRect allowed{0, 0, width_, height_};
  // The returned flag can be ignored: an empty allowed area also makes the cut below empty, and
  // that is tested.
  if (clipper_ != nullptr) clipper_->ClipRect(&allowed);
  const SurfaceRect cut = Cut(dest, allowed);
  if (cut.left >= cut.right || cut.top >= cut.bottom) return false;
  if (!scaled) {
    src.left += cut.left - dest.left;
    src.top += cut.top - dest.top;
    src.right -= dest.right - cut.right;
    src.bottom -= dest.bottom - cut.bottom;
  }
  dest = cut;
  return true;
}

// Expects dest already cut to the surface, since rows are addressed without a check. The value is
// a raw pixel in the surface's own format, not a colour to convert.
HResult DirectDrawSurface::Fill(const SurfaceRect& dest, uint32_t value) {
  const int bytes = format_.BytesPerPixel();
  for (int y = dest.top; y < dest.bottom; ++y) {
    uint8_t* p = Row(y) + static_cast<size_t>(dest.left) * bytes;
    if (bytes == 4) {
      auto* words = reinterpret_cast<uint32_t*>(p);
      std::fill(words, words + dest.Width(), value);
    } else {
      for (int x = dest.left; x < dest.right; ++x, p += bytes) WritePixel(p, bytes, value);
    }
  }
  Present(dest);
  return dderr::kOk;
}

// Faults, lost surfaces and locks are checked before any argument, so their results win over
// kInvalidRect or kInvalidParams. A blit that is clipped away entirely still returns kOk.
HResult DirectDrawSurface::Blt(const SurfaceRect* destRect, DirectDrawSurface* source,
                               const SurfaceRect* srcRect, uint32_t flags, const BltFx* fx) {
  if (HResult r = DisplaySystem::Get().TakeFault("Blt"); r != dderr::kOk) return r;
  if (lost_ || (source != nullptr && source->lost_)) return dderr::kSurfaceLost;
  if (locked_ || (source != nullptr && source->locked_)) return dderr::kSurfaceBusy;
  SurfaceRect dest = destRect != nullptr ? *destRect : SurfaceRect{0, 0, width_, height_};
  if (dest.left >= dest.right || dest.top >= dest.bottom) return dderr::kInvalidRect;
  // Without a clipper the destination must lie wholly inside. With one, even one that has no
  // rectangle set, whatever sticks out is cut off later.
  if (clipper_ == nullptr && !Inside(dest, width_, height_)) return dderr::kInvalidRect;

  if ((flags & kBltColorFill) != 0) {
    if (fx == nullptr) return dderr::kInvalidParams;
    // A fill has no source, so a throwaway rectangle is passed, and scaled = true keeps
    // ClipToSurface from adjusting it.
    SurfaceRect unused = dest;
    if (!ClipToSurface(dest, unused, true)) return dderr::kOk;
    return Fill(dest, fx->fillColor);
  }
  if (source == nullptr) return dderr::kInvalidParams;
  SurfaceRect src =
      srcRect != nullptr ? *srcRect : SurfaceRect{0, 0, source->width_, source->height_};
  if (!Inside(src, source->width_, source->height_)) return dderr::kInvalidRect;
  // No conversion is done between formats; pixels are copied as they are.
  if (!(source->format_ == format_)) return dderr::kUnsupportedFormat;

  // An override takes its key from fx and works even when the source has none. A plain keyed blit
  // needs one set on the source beforehand.
  const bool keyed = (flags & (kBltKeySrc | kBltKeySrcOverride)) != 0;
  ColorKey key = source->srcKey_;
  if ((flags & kBltKeySrcOverride) != 0) {
    if (fx == nullptr) return dderr::kInvalidParams;
    key = fx->srcColorKey;
  } else if (keyed && !source->hasSrcKey_) {
    return dderr::kInvalidParams;
  }

  const bool scaled = dest.Width() != src.Width() || dest.Height() != src.Height();
  // Kept from before clipping so that the stretch ratio does not depend on how much is visible.
  // For a destination from -4 to 13 (17 wide) and a source 5 wide, the first visible column 0
  // reads source column 4 * 5 / 17 = 1.
  const SurfaceRect fullDest = dest;
  const SurfaceRect fullSrc = src;
  if (!ClipToSurface(dest, src, scaled)) return dderr::kOk;

  const int bytes = format_.BytesPerPixel();
  // A blit within one surface reads from a copy, so overlapping areas come out whole.
  std::vector<uint8_t> copy;
  const uint8_t* srcBase = source->pixels_.data();
  int srcPitch = source->pitch_;
  if (source == this) {
    copy = pixels_;
    srcBase = copy.data();
  }
  auto srcPixel = [&](int x, int y) {
    return srcBase + static_cast<size_t>(y) * srcPitch + static_cast<size_t>(x) * bytes;
  };

  if (!scaled && !keyed) {
    const size_t rowBytes = static_cast<size_t>(dest.Width()) * bytes;
    for (int y = 0; y < dest.Height(); ++y)
      std::memcpy(Row(dest.top + y) + static_cast<size_t>(dest.left) * bytes,
                  srcPixel(src.left, src.top + y), rowBytes);
  } else {
    // Each destination column's source column, worked out once for the blit:
    // a stretched window is the whole picture every frame.
    const int width = dest.Width();
    // Holds absolute source columns, which is why the row pointer below starts at column 0. The
    // product is taken in 64 bits so that large sizes do not overflow before the division.
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = dest.left; x < dest.right; ++x)
      columns[static_cast<size_t>(x - dest.left)] =
          scaled ? fullSrc.left + static_cast<int>(static_cast<long long>(x - fullDest.left) *
                                                   fullSrc.Width() / fullDest.Width())
                 : src.left + (x - dest.left);
    const size_t rowBytes = static_cast<size_t>(width) * bytes;
    // No source row is -1, so the first row is always built from the source and never copied from
    // a row above that this blit did not write.
    int previous = -1;
    for (int y = dest.top; y < dest.bottom; ++y) {
      const int sy = scaled
                         ? fullSrc.top + static_cast<int>(static_cast<long long>(y - fullDest.top) *
                                                          fullSrc.Height() / fullDest.Height())
                         : src.top + (y - dest.top);
      uint8_t* out = Row(y) + static_cast<size_t>(dest.left) * bytes;
      // A row stretched from the same source row as the one above is a copy of it.
      if (!keyed && sy == previous) {
        // The row above was just written by this same blit with the same columns. A keyed blit
        // cannot take this shortcut, since its skipped pixels must keep each row's own background.
        std::memcpy(out, Row(y - 1) + static_cast<size_t>(dest.left) * bytes, rowBytes);
        continue;
      }
      previous = sy;
      const uint8_t* in = srcPixel(0, sy);
      if (bytes == 4 && !keyed) {
        for (int i = 0; i < width; ++i, out += 4)
          std::memcpy(out, in + static_cast<size_t>(columns[static_cast<size_t>(i)]) * 4, 4);
        continue;
      }
      for (int i = 0; i < width; ++i, out += bytes) {
        const uint32_t v =
            ReadPixel(in + static_cast<size_t>(columns[static_cast<size_t>(i)]) * bytes, bytes);
        // The key is a range with both ends included, compared with the raw pixel value. A match
        // leaves the destination pixel as it was.
        if (keyed && v >= key.low && v <= key.high) continue;
        WritePixel(out, bytes, v);
      }
    }
  }
  Present(dest);
  return dderr::kOk;
}

// Works only on a primary surface with a back buffer. The two stay separate surfaces: pixels are
// copied forward and no pointers are swapped, so references and row addresses remain valid. Both
// arguments are ignored. The copy uses this surface's size and pixel size for both, so the back
// buffer has to match them.
HResult DirectDrawSurface::Flip(DirectDrawSurface*, uint32_t) {
  if (HResult r = DisplaySystem::Get().TakeFault("Flip"); r != dderr::kOk) return r;
  if ((caps_ & kCapsPrimarySurface) == 0 || backBuffer_ == nullptr) return dderr::kNotFlippable;
  if (lost_ || backBuffer_->lost_) return dderr::kSurfaceLost;
  if (locked_ || backBuffer_->locked_) return dderr::kSurfaceBusy;
  // The back buffer's picture is copied to the screen where either of the
  // two was written since the last flip, and the back buffer keeps it: a
  // picture redrawn in part stays whole in it, and a large screen mode whose
  // frames change a little presents a little.
  SurfaceRect area = backBuffer_->written_;
  // Direct writes to the front count as well, because the back buffer's picture has to replace
  // them. The copied area is the bounding box of both records.
  const SurfaceRect& front = written_;
  if (front.left < front.right && front.top < front.bottom) {
    if (area.left >= area.right || area.top >= area.bottom) {
      area = front;
    } else {
      area = {std::min(area.left, front.left), std::min(area.top, front.top),
              std::max(area.right, front.right), std::max(area.bottom, front.bottom)};
    }
  }
  area = Cut(area, {0, 0, width_, height_});
  // Both records are cleared for the next frame. Present below adds the copied area to written_
  // again, hence the second reset after it; without that, every later flip would copy this area
  // once more.
  backBuffer_->written_ = written_ = {0, 0, 0, 0};
  if (area.left < area.right && area.top < area.bottom) {
    const size_t bytes = static_cast<size_t>(area.Width()) * format_.BytesPerPixel();
    const size_t offset = static_cast<size_t>(area.left) * format_.BytesPerPixel();
    for (int y = area.top; y < area.bottom; ++y)
      std::memcpy(Row(y) + offset, backBuffer_->Row(y) + offset, bytes);
    Present(area);
    written_ = {0, 0, 0, 0};
  }
  // A page flip shows the new frame at the display's next refresh and returns
  // then: a loop that flips every frame is paced by the refresh.
  unsigned hz = DisplaySystem::Get().Machine().monitorFrequency;
  if (hz == 0) hz = 60;
  const uint64_t period = 1000000 / hz;
  const uint64_t now = PerformanceCounter();
  // The next multiple of the period on the counter, even when now falls exactly on one. At 60 Hz
  // the period is 16666, so from 1000000 the target is 61 * 16666 = 1016626. The wait of 16626 is
  // rounded up to 17 ms, so the call does not return before the refresh. A flip with nothing to
  // copy waits too.
  const uint64_t next = (now / period + 1) * period;
  SleepMs(static_cast<uint32_t>((next - now + 999) / 1000));
  return dderr::kOk;
}

// Finds only the back buffer. The result carries a new reference that the caller must release, and
// the pointer is null after any failure past the first check.
HResult DirectDrawSurface::GetAttachedSurface(uint32_t caps, DirectDrawSurface** out) {
  if (out == nullptr) return dderr::kInvalidParams;
  *out = nullptr;
  if (HResult r = DisplaySystem::Get().TakeFault("GetAttachedSurface"); r != dderr::kOk) return r;
  if ((caps & kCapsBackBuffer) == 0 || backBuffer_ == nullptr) return dderr::kNotFound;
  backBuffer_->AddRef();
  *out = backBuffer_;
  return dderr::kOk;
}

// Takes its own reference, so the caller may release the clipper straight away. Adding before
// releasing keeps it alive when the same clipper is set again; null removes it.
HResult DirectDrawSurface::SetClipper(DirectDrawClipper* clipper) {
  if (HResult r = DisplaySystem::Get().TakeFault("SetClipper"); r != dderr::kOk) return r;
  if (clipper != nullptr) clipper->AddRef();
  if (clipper_ != nullptr) clipper_->Release();
  clipper_ = clipper;
  return dderr::kOk;
}

// A null key removes the key, after which a plain keyed blit from this surface is refused.
HResult DirectDrawSurface::SetColorKey(uint32_t flags, const ColorKey* key) {
  if (HResult r = DisplaySystem::Get().TakeFault("SetColorKey"); r != dderr::kOk) return r;
  if ((flags & kColorKeySrcBlt) == 0) return dderr::kInvalidParams;
  hasSrcKey_ = key != nullptr;
  srcKey_ = key != nullptr ? *key : ColorKey{};
  return dderr::kOk;
}

HResult DirectDrawSurface::GetColorKey(uint32_t flags, ColorKey* key) const {
  if (key == nullptr || (flags & kColorKeySrcBlt) == 0) return dderr::kInvalidParams;
  if (!hasSrcKey_) return dderr::Make(400);  // no colour key set
  *key = srcKey_;
  return dderr::kOk;
}

HResult DirectDrawSurface::IsLost() const { return lost_ ? dderr::kSurfaceLost : dderr::kOk; }

// Only clears the mark. The pixels are neither erased nor reloaded, and a lost back buffer has to
// be restored by its own call.
HResult DirectDrawSurface::Restore() {
  lost_ = false;
  return dderr::kOk;
}

// Expects rect inside the surface. Flip chain surfaces grow their written area to the bounding box
// of old and new, even when no window is attached, since Flip depends on it. Writes of {0,0,2,2}
// and {6,6,8,8} thus record {0,0,8,8}.
void DirectDrawSurface::Present(const SurfaceRect& rect) {
  if ((caps_ & (kCapsPrimarySurface | kCapsBackBuffer)) != 0) {
    SurfaceRect& w = written_;
    w = w.left >= w.right || w.top >= w.bottom
            ? rect
            : SurfaceRect{std::min(w.left, rect.left), std::min(w.top, rect.top),
                          std::max(w.right, rect.right), std::max(w.bottom, rect.bottom)};
  }
  // A back buffer stops here: its changes reach the window only through the primary surface's
  // Flip.
  if (presentWindow_ == nullptr || (caps_ & kCapsPrimarySurface) == 0) return;
  if (format_.bitCount != 16 && format_.bitCount != 32) return;
  PresentedPixels out;
  out.x = rect.left;
  out.y = rect.top;
  out.width = rect.Width();
  out.height = rect.Height();
  // Points into the surface's own memory at the rectangle's corner, so the window has to step rows
  // by pitch, not by width.
  out.pixels = Row(rect.top) + static_cast<size_t>(rect.left) * format_.BytesPerPixel();
  out.pitch = pitch_;
  out.format = format_;
  out.surfaceWidth = width_;
  out.surfaceHeight = height_;
  presentWindow_->Present(out);
}

// --- DirectDrawClipper ---

int DirectDrawClipper::AddRef() { return ++refs_; }

int DirectDrawClipper::Release() {
  const int left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Stores the pointer and nothing more; ClipRect does not look at the window. A null window is
// refused and the earlier one stays.
HResult DirectDrawClipper::SetHWnd(uint32_t, DisplayWindow* window) {
  if (HResult r = DisplaySystem::Get().TakeFault("SetHWnd"); r != dderr::kOk) return r;
  if (window == nullptr) return dderr::kNoHwnd;
  window_ = window;
  return dderr::kOk;
}

HResult DirectDrawClipper::GetHWnd(DisplayWindow** window) const {
  if (window == nullptr) return dderr::kInvalidParams;
  *window = window_;
  return dderr::kOk;
}

// The rectangle is copied, so the caller's need not outlive the call. Null leaves the old values
// in place but stops them being used.
HResult DirectDrawClipper::SetClipRect(const SurfaceRect* rect) {
  hasClipRect_ = rect != nullptr;
  if (rect != nullptr) clipRect_ = *rect;
  return dderr::kOk;
}

// Narrows rect in place and tells whether anything remains. With no rectangle set it returns true
// and leaves rect untouched, even an empty one.
bool DirectDrawClipper::ClipRect(SurfaceRect* rect) const {
  if (!hasClipRect_) return true;
  *rect = Cut(*rect, clipRect_);
  return rect->left < rect->right && rect->top < rect->bottom;
}

}  // namespace platform
