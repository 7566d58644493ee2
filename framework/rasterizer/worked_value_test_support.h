#pragma once
// Tables of single-pixel cases for the fill routine tests. Every case is drawn
// through the dispatcher, after checking that the entry holds the named routine.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/rasterizer/raster_types.h"
#include "framework/rasterizer/triangle_routines.h"

namespace Quib::Testing {

// Vertex colour fields as the routines receive them (8.16).
struct Channels {
  int32_t a, r, g, b;
};

constexpr Channels Bytes(int32_t a, int32_t r, int32_t g, int32_t b) {
  return {a << 16, r << 16, g << 16, b << 16};
}

constexpr Channels kWhiteVertex = Bytes(255, 255, 255, 255);
constexpr RasterColor kNoTint{255, 255, 255, 255};

// One case: a 4x4 texture filled with one texel (columns 2 and 3 with
// rightTexel when given), a triangle over an 8x8 destination filled with one
// pixel, every vertex carrying the same u, v and colour, so that every covered
// pixel sees the same inputs. Pixel (1, 1) is checked.
struct WorkedValue {
  const char* what;
  int32_t format;
  int offset;  // feature bits within the block
  TriangleFillRoutine routine;
  uint32_t texel;
  uint32_t dest;
  RasterColor color;
  Channels vertex;
  uint32_t expected;
  int32_t u = 0x18000;  // centre of texel (1, 1)
  int32_t v = 0x18000;
  std::optional<uint32_t> rightTexel = std::nullopt;
};

inline int BlockOf(int32_t format) {
  switch (format) {
    case kPixelFormat888:
      return kTriangleBlock888;
    case kPixelFormat565:
      return kTriangleBlock565;
    case kPixelFormat555:
      return kTriangleBlock555;
    default:
      return kTriangleBlock8888;
  }
}

template <typename Pixel>
uint32_t DrawWorkedValue(const WorkedValue& w) {
  std::vector<uint32_t> texels(16, w.texel);
  if (w.rightTexel) {
    for (int i = 0; i < 16; ++i) {
      if (i % 4 >= 2) texels[i] = *w.rightTexel;
    }
  }
  const RasterTexture texture{texels.data(), 14, 0x30000, 0x30000, 4, 16, 4};
  std::vector<Pixel> dest(64, static_cast<Pixel>(w.dest));
  RasterVertex vertices[3] = {};
  const int32_t corners[3][2] = {{0, 0}, {8, 0}, {0, 8}};
  for (int i = 0; i < 3; ++i) {
    vertices[i] = {corners[i][0] << 16, corners[i][1] << 16, w.vertex.a, w.vertex.r,
                   w.vertex.g,          w.vertex.b,          w.u,        w.v};
  }
  RasterVertex before[3];
  std::memcpy(before, vertices, sizeof before);
  const int index = BlockOf(w.format) + w.offset;
  EXPECT_EQ(TriangleRoutineAt(index), w.routine) << w.what << std::hex << ": entry 0x" << index;
  RunTriangleRoutine(w.offset & kFeatureTextured, w.offset & kFeatureBlended,
                     w.offset & kFeatureShaded, w.offset & kFeatureTinted, vertices, dest.data(),
                     8 * static_cast<int32_t>(sizeof(Pixel)), &texture, &w.color, w.format,
                     w.offset & kFeatureBilinear);
  EXPECT_EQ(std::memcmp(before, vertices, sizeof before), 0) << w.what << ": records changed";
  EXPECT_EQ(dest[7 * 8 + 7], static_cast<Pixel>(w.dest))
      << w.what << ": pixel outside the triangle changed";
  return dest[1 * 8 + 1];
}

inline void CheckWorkedValues(const std::vector<WorkedValue>& cases) {
  InitTriangleRoutines();
  for (const WorkedValue& w : cases) {
    const bool narrow = w.format == kPixelFormat565 || w.format == kPixelFormat555;
    const uint32_t got = narrow ? DrawWorkedValue<uint16_t>(w) : DrawWorkedValue<uint32_t>(w);
    EXPECT_EQ(got, w.expected) << w.what << std::hex << ": got 0x" << got << ", want 0x"
                               << w.expected;
  }
}

}  // namespace Quib::Testing
