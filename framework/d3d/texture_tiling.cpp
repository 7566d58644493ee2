/*
 * Picks texture piece sizes for an image side and fits a width and height to the device limits in
 * gTextureLimits; the piece sizes come from a 1024-entry table built on first use, and sides
 * outside it are clamped to its ends.
 */
#include "framework/d3d/texture_tiling.h"

#include <algorithm>
#include <array>

namespace Quib {

TextureLimits gTextureLimits;

namespace {

const std::array<int, 1024>& SizeTable() {
  static const std::array<int, 1024> table = [] {
    std::array<int, 1024> t{};
    for (int i = 0; i < 1024; ++i) {
      const int c = NextPowerOfTwo(i);
      if (c - i <= 64) {
        t[static_cast<size_t>(i)] = c;
        continue;
      }
      // Halves the piece until the remainder is under 64 or a power of two: for 400, c is 512 and
      // 112 too large, 256 leaves 144, and 128 leaves 16, so 128 is stored.
      int d = c / 2;
      while (d > 1 && !(i % d < 64 || IsPowerOfTwo(i % d))) d /= 2;
      t[static_cast<size_t>(i)] = d;
    }
    return t;
  }();
  return table;
}

}  // namespace

int NextPowerOfTwo(int value) {
  int p = 1;
  while (p < value && p < (1 << 30)) p <<= 1;
  return p;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

int TextureSizeFor(int side) { return SizeTable()[static_cast<size_t>(std::clamp(side, 0, 1023))]; }

void RoundTextureSize(int& width, int& height, bool edge, int flags) {
  const TextureLimits& l = gTextureLimits;
  const bool pow2 = edge || (flags & kTexFlagMinimumSubdivision) != 0;
  auto side = [&](int v, int max) {
    if (v >= max) return max;
    return pow2 ? NextPowerOfTwo(v) : TextureSizeFor(v);
  };
  width = std::max(side(width, l.maxWidth), l.minWidth);
  height = std::max(side(height, l.maxHeight), l.minHeight);
  const long long aspect = std::max(l.maxAspectRatio, 1);
  if (width > height) {
    while (width > aspect * height) height *= 2;
  } else if (height > width) {
    while (height > aspect * width) width *= 2;
  }
}

}  // namespace Quib
