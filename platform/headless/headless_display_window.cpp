/*
 * Keeps a copy of the primary surface in memory, one 32-bit value a pixel whatever the surface's
 * depth. Present copies the given rectangle into that frame, and the readers return parts of it.
 * They all take the same mutex, so a reader never sees a half-copied present.
 */
#include "platform/headless/headless_display_window.h"

#include <algorithm>
#include <cstring>

namespace platform {

HeadlessDisplayWindow::HeadlessDisplayWindow(int clientWidth, int clientHeight, int clientX,
                                             int clientY)
    : clientWidth_(clientWidth),
      clientHeight_(clientHeight),
      clientX_(clientX),
      clientY_(clientY) {}

void HeadlessDisplayWindow::MoveTo(int clientX, int clientY) {
  clientX_ = clientX;
  clientY_ = clientY;
}

void HeadlessDisplayWindow::Present(const PresentedPixels& in) {
  std::lock_guard lock(mutex_);
  ++presents_;
  // A new size or format starts a frame of zeros. Otherwise pixels outside the presented rectangle
  // keep what earlier presents left there.
  if (in.surfaceWidth != frameWidth_ || in.surfaceHeight != frameHeight_ ||
      !(in.format == format_)) {
    frameWidth_ = in.surfaceWidth;
    frameHeight_ = in.surfaceHeight;
    format_ = in.format;
    frame_.assign(static_cast<size_t>(frameWidth_) * frameHeight_, 0);
  }
  const auto* rows = static_cast<const uint8_t*>(in.pixels);
  // Clips the columns to the frame. With x = -3, width 10 and a frame 5 wide, x0 is 3 and x1 is 8,
  // so source columns 3 to 7 land in frame columns 0 to 4.
  const int x0 = std::max(0, -in.x);
  const int x1 = std::min(in.width, frameWidth_ - in.x);
  if (x1 <= x0) return;
  for (int y = 0; y < in.height; ++y) {
    const int fy = in.y + y;
    if (fy < 0 || fy >= frameHeight_) continue;
    const uint8_t* row = rows + static_cast<size_t>(y) * in.pitch;
    uint32_t* out = frame_.data() + static_cast<size_t>(fy) * frameWidth_ + in.x;
    if (in.format.bitCount == 32) {
      std::memcpy(out + x0, row + x0 * 4, static_cast<size_t>(x1 - x0) * 4);
    } else {
      // Every depth other than 32 bits is read as 16-bit pixels, widened but not converted.
      const auto* halves = reinterpret_cast<const uint16_t*>(row);
      for (int x = x0; x < x1; ++x) out[x] = halves[x];
    }
  }
}

int HeadlessDisplayWindow::FrameWidth() const {
  std::lock_guard lock(mutex_);
  return frameWidth_;
}

int HeadlessDisplayWindow::FrameHeight() const {
  std::lock_guard lock(mutex_);
  return frameHeight_;
}

PixelFormat HeadlessDisplayWindow::FrameFormat() const {
  std::lock_guard lock(mutex_);
  return format_;
}

uint32_t HeadlessDisplayWindow::Pixel(int x, int y) const {
  std::lock_guard lock(mutex_);
  if (x < 0 || y < 0 || x >= frameWidth_ || y >= frameHeight_) return 0;
  return frame_[static_cast<size_t>(y) * frameWidth_ + x];
}

std::vector<uint32_t> HeadlessDisplayWindow::Frame() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

bool HeadlessDisplayWindow::CopyFrame(int left, int top, int width, int height,
                                      std::vector<uint32_t>& into) const {
  std::lock_guard lock(mutex_);
  // An area that reaches outside is refused as a whole, not clipped. A width or height of 0 inside
  // the frame succeeds and leaves `into` empty.
  if (left < 0 || top < 0 || width < 0 || height < 0 || left + width > frameWidth_ ||
      top + height > frameHeight_) {
    into.clear();
    return false;
  }
  into.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // memcpy, not a copy that may overlap: under AddressSanitizer that one
  // goes a byte at a time.
  for (int y = 0; y < height; ++y)
    std::memcpy(into.data() + static_cast<size_t>(y) * width,
                frame_.data() + static_cast<size_t>(top + y) * frameWidth_ + left,
                static_cast<size_t>(width) * sizeof(uint32_t));
  return true;
}

int HeadlessDisplayWindow::PresentCount() const {
  std::lock_guard lock(mutex_);
  return presents_;
}

}  // namespace platform
