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

uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

TEST(D3DSpanPipeline, ModulateRoundsEachChannelOfTheProduct) {
  uint32_t seed = 7;
  for (int n = 0; n < 20; ++n) {
    std::vector<uint32_t> in(static_cast<size_t>(n)), out(in.size());
    for (uint32_t& p : in) p = Next(seed);
    const uint32_t c = Next(seed);
    ModulateSpan(out.data(), in.data(), n, c);
    for (int i = 0; i < n; ++i) {
      uint32_t want = 0;
      for (int k = 0; k < 32; k += 8)
        want |= Mul255((in[static_cast<size_t>(i)] >> k) & 255, (c >> k) & 255) << k;
      EXPECT_EQ(out[static_cast<size_t>(i)], want) << n << " " << i;
    }
  }
  std::vector<uint32_t> same = {0x80FF4010, 0x12345678};
  ModulateSpan(same.data(), same.data(), 2, 0xFFFFFFFF);
  EXPECT_EQ(same, (std::vector<uint32_t>{0x80FF4010, 0x12345678}));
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
      for (int variant = 0; variant < 4; ++variant) {
        d3d::SpanSetup st;
        st.format = format;
        st.blend = blend;
        st.texels = variant == 3 ? nullptr : texels.data();
        st.texWidth = 64;
        st.texHeight = 16;
        st.linear = variant == 1;
        d3d::Span span;
        span.count = 300;
        span.u = 0x8000;
        span.v = 0x38000;
        span.du = variant == 0 ? 0x10000 : 0x3456;
        span.dv = variant == 2 ? 0x123 : 0;
        span.color = variant == 2 ? 0xC0FF8040 : 0xFFFFFFFF;
        std::vector<uint32_t> a(300), b(300);
        for (uint32_t& p : a) p = Next(seed);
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
