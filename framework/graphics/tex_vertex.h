#pragma once
#include <cstdint>

namespace Quib {

// One vertex of a textured triangle: destination position (pixel centres at
// integer coordinates), texture position 0..1 across the texture, and a
// colour 0xAARRGGBB (0 means no vertex colour). Triangles are three in a row.
struct TexVertex {
  float x = 0;
  float y = 0;
  float u = 0;
  float v = 0;
  uint32_t color = 0;
};

}  // namespace Quib
