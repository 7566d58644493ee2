#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/display_window.h"

namespace platform {

// A window without a screen: what the display presents is kept, pixel for
// pixel in the primary surface's format, for tests to read back.
class HeadlessDisplayWindow : public DisplayWindow {
 public:
  HeadlessDisplayWindow(int clientWidth, int clientHeight, int clientX = 0, int clientY = 0);

  int ClientX() const override { return clientX_; }
  int ClientY() const override { return clientY_; }
  int ClientWidth() const override { return clientWidth_; }
  int ClientHeight() const override { return clientHeight_; }
  void MoveTo(int clientX, int clientY);

  void Present(const PresentedPixels& pixels) override;

  // The shown primary surface: its size, format and raw pixels (0 before the
  // first present), and how many presents arrived.
  int FrameWidth() const;
  int FrameHeight() const;
  PixelFormat FrameFormat() const;
  uint32_t Pixel(int x, int y) const;
  std::vector<uint32_t> Frame() const;  // row after row, one value a pixel
  // The part of the frame at (left, top), width by height, copied into
  // `into` (its storage kept for the next call); false when it does not fit.
  bool CopyFrame(int left, int top, int width, int height, std::vector<uint32_t>& into) const;
  int PresentCount() const;

 private:
  int clientWidth_;
  int clientHeight_;
  int clientX_;
  int clientY_;
  mutable std::mutex mutex_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  PixelFormat format_;
  std::vector<uint32_t> frame_;
  int presents_ = 0;
};

}  // namespace platform
