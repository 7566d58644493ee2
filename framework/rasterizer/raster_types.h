#pragma once
// Records every triangle fill routine receives, and the routine type.

#include <cstdint>

namespace Quib {

// Destination pixel layouts understood by the fill routines.
enum PixelFormatId : int32_t {
  kPixelFormat8888 = 0x8888,  // 32-bit ARGB with alpha
  kPixelFormat888 = 0x888,    // 32-bit RGB, routines write the top byte as 0xFF
  kPixelFormat565 = 0x565,    // 16-bit 5-6-5
  kPixelFormat555 = 0x555,    // 16-bit 5-5-5, bit 15 clear
};

// Feature bits of a routine table index; the pixel-format block is added on top.
enum TriangleFeature : int {
  kFeatureBilinear = 0x01,
  kFeatureTinted = 0x02,
  kFeatureShaded = 0x04,
  kFeatureBlended = 0x08,
  kFeatureTextured = 0x10,
};

constexpr int kTriangleBlock8888 = 0x00;
constexpr int kTriangleBlock888 = 0x20;
constexpr int kTriangleBlock565 = 0x40;
constexpr int kTriangleBlock555 = 0x60;
constexpr int kTriangleRoutineCount = 128;

// One vertex in fixed point: x, y, u, v are 16.16; a, r, g, b are channel << 16.
// A triangle is three records one after the other.
struct RasterVertex {
  int32_t x;
  int32_t y;
  int32_t a;
  int32_t r;
  int32_t g;
  int32_t b;
  int32_t u;
  int32_t v;
};

// The texture of a textured draw. The fill routines read only bits, width and size.
struct RasterTexture {
  const uint32_t* bits;
  int32_t shift;
  int32_t uMax;
  int32_t vMax;
  int32_t width;
  int32_t size;  // width * height; every texel read is bounded by it
  int32_t height;
};

// The draw colour, each channel 0..255.
struct RasterColor {
  int32_t a;
  int32_t r;
  int32_t g;
  int32_t b;
};

// Draws one triangle. destBits points at pixel 0 of row 0; pitch is in bytes.
using TriangleFillRoutine = void (*)(const RasterVertex* vertices, void* destBits, int32_t pitch,
                                     const RasterTexture* texture, const RasterColor* color);

}  // namespace Quib
