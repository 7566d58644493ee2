#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::d3d {

// The device turns primitives into horizontal spans and leaves the per-pixel
// work (texture fetch, modulation, blending, packing) to a pixel pipeline that
// the layer above registers: that layer owns the shared span kernels, which
// the platform layer may not include.

enum class TargetFormat { kRgb32, kRgb565, kRgb555 };

// The blend factor pairs the device can draw.
enum class BlendMode {
  kReplace,   // blending off, or (one, zero)
  kOver,      // (source alpha, inverse source alpha)
  kAdd,       // (source alpha, one)
  kMultiply,  // (zero, source colour)
};

// What stays the same over one primitive call.
struct SpanSetup {
  TargetFormat format = TargetFormat::kRgb32;
  BlendMode blend = BlendMode::kOver;
  // ARGB texels, width x height row by row; null draws the diffuse colour.
  const uint32_t* texels = nullptr;
  int32_t texWidth = 0;
  int32_t texHeight = 0;
  bool textureOpaque = false;  // every texel has alpha 255
  bool linear = false;         // bilinear, else point sampling; always clamped
  // OR-ed into each texel: the channels the texture stage does not take from
  // the texture read as 255.
  uint32_t texelOr = 0;
};

// One run of pixels of one row.
struct Span {
  uint8_t* dest = nullptr;  // the first pixel
  int32_t count = 0;
  // Texture position of the first pixel's centre in texels, 16.16, and its
  // step per pixel; texel i covers [i, i + 1).
  int32_t u = 0, v = 0, du = 0, dv = 0;
  // Diffuse colour: one colour, or per-channel values in 8.16 with steps.
  bool gouraud = false;
  uint32_t color = 0xFFFFFFFF;
  int32_t a = 0, r = 0, g = 0, b = 0;
  int32_t da = 0, dr = 0, dg = 0, db = 0;
};

class PixelPipeline {
 public:
  virtual ~PixelPipeline() = default;
  virtual void DrawSpan(const SpanSetup& setup, const Span& span) = 0;
};

}  // namespace platform::d3d
