/*
 * Draws the same spans with the scalar kernels and with the default ones, and requires identical
 * pixels for the combinations of target format, blend and sampling it loops over. Texels and
 * targets come from a generator with a fixed seed, so a failure repeats on the next run.
 */
#include "framework/d3d/d3d_span_pipeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quib {
namespace {

namespace d3d = platform::d3d;

uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state;
}

// Every blend, sampling and target format gives the same pixels with the
// scalar kernels as with the fastest ones.
TEST(D3DSpanPipeline, FastestKernelsDrawWhatTheScalarOnesDraw) {
  const SpanKernels::Table* scalar = SpanKernels::ForForm(SpanKernels::Form::kScalar);
  ASSERT_NE(scalar, nullptr);
  D3DSpanPipeline reference(*scalar), fast;
  uint32_t seed = 99;
  std::vector<uint32_t> texels(64 * 16);
  for (uint32_t& t : texels) t = Next(seed);
  for (auto format :
       {d3d::TargetFormat::kRgb32, d3d::TargetFormat::kRgb565, d3d::TargetFormat::kRgb555}) {
    for (auto blend : {d3d::BlendMode::kReplace, d3d::BlendMode::kOver, d3d::BlendMode::kAdd,
                       d3d::BlendMode::kMultiply}) {
      // Variant 0 steps one texel per pixel, 1 is bilinear, 2 is tinted and moves through the
      // rows, and 3 has no texture.
      for (int variant = 0; variant < 4; ++variant) {
        d3d::SpanSetup st;
        st.format = format;
        st.blend = blend;
        st.texels = variant == 3 ? nullptr : texels.data();
        st.texWidth = 64;
        st.texHeight = 16;
        st.linear = variant == 1;
        d3d::Span span;
        // More than the pipeline's chunk of 256, so each span also crosses into a second chunk of
        // 44 pixels.
        span.count = 300;
        span.u = 0x8000;
        span.v = 0x38000;
        span.du = variant == 0 ? 0x10000 : 0x3456;
        span.dv = variant == 2 ? 0x123 : 0;
        span.color = variant == 2 ? 0xC0FF8040 : 0xFFFFFFFF;
        std::vector<uint32_t> a(300), b(300);
        for (uint32_t& p : a) p = Next(seed);
        // Both pipelines must start from the same target, since most blends read it.
        b = a;
        span.dest = reinterpret_cast<uint8_t*>(a.data());
        reference.DrawSpan(st, span);
        span.dest = reinterpret_cast<uint8_t*>(b.data());
        fast.DrawSpan(st, span);
        EXPECT_EQ(a, b) << static_cast<int>(format) << " " << static_cast<int>(blend) << " "
                        << variant;
      }
    }
  }
}

}  // namespace
}  // namespace Quib
