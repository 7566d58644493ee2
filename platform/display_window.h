#pragma once
#include "platform/ddraw_types.h"

namespace platform {

// A rectangle of the primary surface handed to the window to show. Coordinates
// are the primary surface's (the desktop's in a window, the screen's in full
// screen); pixels point at the rectangle's top left pixel, rows pitch bytes apart.
struct PresentedPixels {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  const void* pixels = nullptr;
  int pitch = 0;
  PixelFormat format;  // 16 or 32 bits; other depths are never presented
  int surfaceWidth = 0;
  int surfaceHeight = 0;
};

// The window the display shows its primary surface in. A back end shows the
// part that falls into its client area: SDL through a streaming texture,
// headless by keeping the pixels for read-back. Present may be called from the
// cursor thread (the display serialises its calls).
class DisplayWindow {
 public:
  virtual ~DisplayWindow() = default;

  // The client area's top left corner on the desktop and its size.
  virtual int ClientX() const = 0;
  virtual int ClientY() const = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  virtual void Present(const PresentedPixels& pixels) = 0;
};

}  // namespace platform
