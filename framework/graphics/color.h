#pragma once
#include <cstdint>

namespace Quib {

// A colour of four ints, each kept within 0..255 by its producers (not clamped here).
class Color {
 public:
  int red = 0;
  int green = 0;
  int blue = 0;
  int alpha = 255;

  Color() = default;
  // From packed 0xAARRGGBB; an alpha byte of 0 means opaque, so a packed colour
  // never yields a transparent one.
  // Implicit on purpose: packed colours are passed freely.
  Color(uint32_t packed)
      : red((packed >> 16) & 0xFF),
        green((packed >> 8) & 0xFF),
        blue(packed & 0xFF),
        alpha(packed < 0x1000000u ? 255 : static_cast<int>(packed >> 24)) {}
  Color(int packed) : Color(static_cast<uint32_t>(packed)) {}
  Color(int r, int g, int b) : red(r), green(g), blue(b), alpha(255) {}
  Color(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}

  void CopyRGB(const Color& other) {
    red = other.red;
    green = other.green;
    blue = other.blue;
    alpha = 255;
  }

  // The components are combined without masking.
  uint32_t ToARGB() const {
    return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
           (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
  }

  int GetRed() const { return red; }
  int GetGreen() const { return green; }
  int GetBlue() const { return blue; }
  int GetAlpha() const { return alpha; }

  bool operator==(const Color& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
  bool operator!=(const Color& o) const { return !(*this == o); }

  static Color White() { return Color(255, 255, 255, 255); }
  static Color Black() { return Color(0, 0, 0, 255); }
};

}  // namespace Quib
