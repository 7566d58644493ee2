#pragma once
// Source pixels the drawing benchmarks share, and their premultiplied form for
// pixman, so both sides of a comparison draw the same picture.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

enum PixelKind { kOpaque, kTranslucent, kMixed };

// A gradient with the kind's alpha; kMixed makes cells of `cell` pixels that are
// clear, translucent or opaque.
inline std::vector<uint32_t> MakePixels(int w, int h, PixelKind kind, int cell) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = 0xFF;
      if (kind == kTranslucent) a = 0x80;
      if (kind == kMixed)
        a = ((x / cell + y / cell) % 3 == 0) ? 0 : (((x / cell) % 4 == 1) ? 0x90 : 0xFF);
      p[static_cast<size_t>(y) * w + x] =
          (a << 24) | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x ^ y) & 0xFF);
    }
  return p;
}

// The same pixels premultiplied, as pixman composites them.
inline std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& p) {
  std::vector<uint32_t> out(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    const uint32_t a = p[i] >> 24;
    uint32_t v = a << 24;
    for (int k = 0; k < 24; k += 8) v |= ((((p[i] >> k) & 0xFF) * a + 127) / 255) << k;
    out[i] = v;
  }
  return out;
}

}  // namespace bench
