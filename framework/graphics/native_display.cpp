/*
 * Splits a screen's channel masks into the shift and bit count of each channel, and supplies a
 * shared fallback format.
 */
#include "framework/graphics/native_display.h"

#include <bit>
#include <cstdint>

namespace Quib {

namespace {
// An empty mask gives 0, because countr_zero would return 32, too far to shift a 32-bit value.
int LowestBit(int mask) { return mask == 0 ? 0 : std::countr_zero(static_cast<uint32_t>(mask)); }
int BitCount(int mask) { return std::popcount(static_cast<uint32_t>(mask)); }
}  // namespace

void NativeDisplay::SetPixelFormat(int bitsPerPixel, int red, int green, int blue) {
  rgbBits = bitsPerPixel;
  redMask = red;
  greenMask = green;
  blueMask = blue;
  // For example, a mask of 0xF800 gives 5 bits and a shift of 11.
  redBits = BitCount(red);
  greenBits = BitCount(green);
  blueBits = BitCount(blue);
  redShift = LowestBit(red);
  greenShift = LowestBit(green);
  blueShift = LowestBit(blue);
}

const NativeDisplay& DefaultDisplayFormat() {
  // Built once, on the first call; every caller shares this object.
  static const NativeDisplay format = [] {
    NativeDisplay d;
    d.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    return d;
  }();
  return format;
}

}  // namespace Quib
