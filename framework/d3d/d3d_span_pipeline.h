#pragma once
#include "framework/graphics/span_kernels.h"
#include "platform/d3d/pixel_pipeline.h"

namespace Quib {

// The pixel work of the software 3-D device: texture fetch (point or
// bilinear, clamped), modulation by the diffuse colour and the blend, with the
// span kernels doing the colour products, the blends and the 5-6-5 / 5-5-5
// packing. Arithmetic:
// - modulation t x d is round(t * d / 255) per channel (white leaves texels alone);
// - (source alpha, inverse source alpha) is the kernels' blend onto an opaque
//   target, so untinted point-sampled blits equal the software image's blits;
// - (source alpha, one) adds the source at full strength when every texel and
//   the colour are opaque, else weighted by alpha / 256, as the software image does;
// - (zero, source colour) multiplies each channel, round(dC * sC / 255);
// - bilinear sampling weights the 2 x 2 texels by 8-bit fractions per channel
//   (straight alpha), sampling at the pixel centre minus half a texel.

class D3DSpanPipeline : public platform::d3d::PixelPipeline {
 public:
  explicit D3DSpanPipeline(const SpanKernels::Table& kernels = SpanKernels::Best()) : k_(kernels) {}
  void DrawSpan(const platform::d3d::SpanSetup& setup, const platform::d3d::Span& span) override;

  // The one the device uses unless a test installs another.
  static D3DSpanPipeline& Shared();

 private:
  const SpanKernels::Table& k_;
};

}  // namespace Quib
