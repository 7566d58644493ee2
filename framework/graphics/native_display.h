#pragma once

namespace Quib {

// The screen's pixel format, filled by the display when it sets a screen mode.
class NativeDisplay {
 public:
  int rgbBits = 0;
  int redMask = 0, greenMask = 0, blueMask = 0;
  int redBits = 0, greenBits = 0, blueBits = 0;
  int redShift = 0, greenShift = 0, blueShift = 0;

  NativeDisplay() = default;
  virtual ~NativeDisplay() = default;

  // Takes the channel masks; each channel's shift is its lowest set bit and
  // its bit count the number of set bits.
  void SetPixelFormat(int bitsPerPixel, int red, int green, int blue);
};

// The format assumed while there is no display: 32-bit ARGB.
const NativeDisplay& DefaultDisplayFormat();

}  // namespace Quib
