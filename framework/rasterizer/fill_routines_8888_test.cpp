/*
 * Pins the 0x8888 fill routines to exact 32-bit results, so a rounding change of a single step in
 * a weight, factor or blend fails a row. Three tables cover untextured fills, textured fills whose
 * sample counts as opaque, and textured fills that start from the sample's alpha; each is handed
 * to CheckWorkedValues together with the entry offset of the routine. The last test skips the
 * triangle walk and runs the weighted mix kernel alone over each weight below 240 and each
 * destination alpha, where the divisor n could reach zero.
 */
#include "framework/rasterizer/fill_routines_8888.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/rasterizer/worked_value_test_support.h"

namespace Quib {
namespace {

using Testing::Bytes;
using Testing::CheckWorkedValues;
using Testing::kNoTint;
using Testing::kWhiteVertex;

constexpr int32_t k8888 = kPixelFormat8888;

// Rows go in pairs around the limits: 255 stores and 240.0 composes, 8.0 and 0 leave the pixel.
// Over an opaque pixel with weight 128, n = 256 - 128 * 1 / 256 = 256, so alpha stays 255. Over
// alpha 128, n = 256 - 64 = 192, which gives alpha 191 (0xBF) and white channels 256 * 127 / 192 =
// 169 (0xA9).
TEST(Fill8888, UntexturedComposeOverTheDestinationAlpha) {
  // Alpha comes first in RasterColor, so this halves the weight as well as the colours. White
  // vertex alpha becomes 255 * 128 / 256 = 127, and over a transparent pixel n = 127. The weighted
  // channel is 63, and 256 * 63 / 127 = 126, hence 0x7E in all four bytes.
  const RasterColor half{128, 128, 128, 128};
  // A row reads: description, format, entry offset in the block, routine, texel, destination,
  // tint, vertex colour, expected pixel, then optional u and v. Bytes takes whole channel values,
  // while rows with bare braces give raw 16.16 values. With 0x1FFFF at alpha 200, red and green
  // reach 1.56 and keep 1, but blue enters as 1 and 200 / 256 drops to 0.
  CheckWorkedValues({
      {"alpha 255 stores the integer parts", k8888, 0x04, TriFillGouraud8888, 0, 0x12345678,
       kNoTint, Bytes(255, 10, 20, 30), 0xFF0A141E},
      {"alpha 240.0 is composed, not stored", k8888, 0x04, TriFillGouraud8888, 0, 0xFF000000,
       kNoTint, Bytes(240, 255, 255, 255), 0xFFEFEFEF},
      {"alpha 8.0 leaves the pixel", k8888, 0x0C, TriFillGouraud8888, 0, 0x80402010, kNoTint,
       Bytes(8, 255, 255, 255), 0x80402010},
      {"alpha 0 leaves the pixel", k8888, 0x05, TriFillGouraud8888, 0, 0x80402010, kNoTint,
       Bytes(0, 255, 255, 255), 0x80402010},
      {"over a transparent pixel: alpha sa - 1, the source colour", k8888, 0x04, TriFillGouraud8888,
       0, 0x00000000, kNoTint, Bytes(128, 255, 255, 255), 0x7FFEFEFE},
      {"over an opaque pixel alpha stays 255", k8888, 0x04, TriFillGouraud8888, 0, 0xFF0000FF,
       kNoTint, Bytes(128, 255, 0, 0), 0xFF7F007F},
      {"over a half transparent pixel", k8888, 0x04, TriFillGouraud8888, 0, 0x80000000, kNoTint,
       Bytes(128, 255, 255, 255), 0xBFA9A9A9},
      // Red takes the whole fraction, green its top 8 bits, blue none of it.
      {"source precisions differ per channel",
       k8888,
       0x04,
       TriFillGouraud8888,
       0,
       0xFF000000,
       kNoTint,
       {200 << 16, 0x1FFFF, 0x1FFFF, 0x1FFFF},
       0xFF010100},
      {"modulated colours keep their fraction", k8888, 0x06, TriFillGouraudModulate8888, 0,
       0x00000000, half, kWhiteVertex, 0x7E7E7E7E},
      {"modulated alpha 241 stores",
       k8888,
       0x0E,
       TriFillGouraudModulate8888,
       0,
       0x00123456,
       {241, 255, 255, 255},
       kWhiteVertex,
       0xFFFEFEFE},
      {"modulated alpha 240 composes",
       k8888,
       0x07,
       TriFillGouraudModulate8888,
       0,
       0xFF000000,
       {240, 255, 255, 255},
       kWhiteVertex,
       0xFFEDEDED},
      // An alpha the walk carried just below zero leaves the pixel alone.
      {"negative alpha counts as 0",
       k8888,
       0x04,
       TriFillGouraud8888,
       0,
       0x80404040,
       kNoTint,
       {-3, -3, -3, -3},
       0x80404040},
  });
}

// Texel alpha has no say here; the weight comes from the tint and vertex alpha. A tint of 241
// gives 255 * 241 / 256 = 240 and stores, while 240 gives 239 and composes. Unlike the untextured
// fills there is no low cut-off: weight 0 over alpha 128 still runs the formula, n = 128, and
// writes alpha 127 with the colours intact.
TEST(Fill8888, TexturedWithoutBlending) {
  // Weight 239 over a transparent pixel shows the division at work: the texel scales to 254, is
  // weighted to 254 * 239 / 256 = 237, and 256 * 237 / 239 = 253 (0xFD) with alpha 238 (0xEE). The
  // same draw over opaque black has n = 256 and keeps 237 (0xED).
  CheckWorkedValues({
      {"Tex stores the texel opaque", k8888, 0x10, FillTri8888Tex, 0x12345678, 0x80808080, kNoTint,
       kWhiteVertex, 0xFF345678},
      {"Tex past the texel count stores black", k8888, 0x10, FillTri8888Tex, 0x12345678, 0x80808080,
       kNoTint, kWhiteVertex, 0xFF000000, 0x50000, 0x50000},
      {"TexBilinear at a texel centre", k8888, 0x11, FillTri8888TexBilinear, 0xFFFFFFFF, 0, kNoTint,
       kWhiteVertex, 0xFFFDFDFD},
      {"Modulate alpha 241 stores",
       k8888,
       0x12,
       TriFillTexModulate8888,
       0xFFFFFFFF,
       0x00123456,
       {241, 255, 255, 255},
       kWhiteVertex,
       0xFFFEFEFE},
      {"Modulate alpha 240 composes over opaque",
       k8888,
       0x12,
       TriFillTexModulate8888,
       0xFFFFFFFF,
       0xFF000000,
       {240, 255, 255, 255},
       kWhiteVertex,
       0xFFEDEDED},
      {"Modulate alpha 240 composes over transparent",
       k8888,
       0x12,
       TriFillTexModulate8888,
       0xFFFFFFFF,
       0x00000000,
       {240, 255, 255, 255},
       kWhiteVertex,
       0xEEFDFDFD},
      {"Modulate alpha 0 over alpha 128 loses one step of alpha",
       k8888,
       0x12,
       TriFillTexModulate8888,
       0xFFFFFFFF,
       0x80404040,
       {0, 255, 255, 255},
       kWhiteVertex,
       0x7F404040},
      // Coverage 0 over alpha 0 would divide by zero; nothing over nothing is nothing.
      {"Modulate alpha 0 over transparent leaves the pixel",
       k8888,
       0x12,
       TriFillTexModulate8888,
       0xFFFFFFFF,
       0x00404040,
       {0, 255, 255, 255},
       kWhiteVertex,
       0x00404040},
      {"BilinearModulate white", k8888, 0x13, TriFillTexBilinearModulate8888, 0xFFFFFFFF, 0,
       kNoTint, kWhiteVertex, 0xFFFBFBFB},
      {"Gouraud vertex alpha 255 stores", k8888, 0x14, TriFillTexGouraud8888, 0xFFFFFFFF, 0,
       kNoTint, kWhiteVertex, 0xFFFEFEFE},
      {"Gouraud vertex alpha 0 over transparent leaves", k8888, 0x14, TriFillTexGouraud8888,
       0xFFFFFFFF, 0x00404040, kNoTint, Bytes(0, 255, 255, 255), 0x00404040},
      {"BilinearGouraud vertex alpha 128", k8888, 0x15, TriFillTexBilinearGouraud8888, 0xFFFFFFFF,
       0xFF000000, kNoTint, Bytes(128, 255, 255, 255), 0xFF7E7E7E},
      {"GouraudModulate",
       k8888,
       0x16,
       TriFillTexGouraudModulate8888,
       0xFFFFFFFF,
       0,
       {255, 128, 255, 255},
       kWhiteVertex,
       0xFF7EFDFD},
      {"BilinearGouraudModulate over transparent",
       k8888,
       0x17,
       TriFillTexBilinearGouraudModulate8888,
       0xFFFFFFFF,
       0,
       {128, 128, 128, 128},
       kWhiteVertex,
       0x7D7D7D7D},
  });
}

// The sample's alpha is tested before any factor is applied: 8 or less leaves the pixel. After
// that the tint and vertex alpha can take the coverage down to 0 and the pixel is still composed,
// except over destination alpha 0. Without factors, alpha 240 stores the texel's colours unchanged
// with alpha 255.
TEST(Fill8888, TexturedWithBlending) {
  // Low coverage over a transparent pixel loses most to rounding: alpha 9 gives n = 9 and a
  // weighted white of 255 * 9 / 256 = 8, so the channel is 256 * 8 / 9 = 227 (0xE3) with alpha 8.
  // Coverage truncates after each factor, too: with draw alpha 128 it is 255 * 128 / 256 = 127,
  // then 255 * 127 / 256 = 126.
  CheckWorkedValues({
      {"half red over opaque blue", k8888, 0x18, TriFillTexBlend8888, 0x80FF0000, 0xFF0000FF,
       kNoTint, kWhiteVertex, 0xFF7F007F},
      {"half red over transparent black", k8888, 0x18, TriFillTexBlend8888, 0x80FF0000, 0, kNoTint,
       kWhiteVertex, 0x7FFE0000},
      {"half white over half transparent black", k8888, 0x18, TriFillTexBlend8888, 0x80FFFFFF,
       0x80000000, kNoTint, kWhiteVertex, 0xBFA9A9A9},
      {"alpha 8 leaves the pixel", k8888, 0x18, TriFillTexBlend8888, 0x08FFFFFF, 0x12345678,
       kNoTint, kWhiteVertex, 0x12345678},
      {"alpha 9 over transparent", k8888, 0x18, TriFillTexBlend8888, 0x09FFFFFF, 0, kNoTint,
       kWhiteVertex, 0x08E3E3E3},
      {"alpha 239 over opaque black", k8888, 0x18, TriFillTexBlend8888, 0xEFFFFFFF, 0xFF000000,
       kNoTint, kWhiteVertex, 0xFFEEEEEE},
      {"alpha 240 stores", k8888, 0x18, TriFillTexBlend8888, 0xF0123456, 0x00ABCDEF, kNoTint,
       kWhiteVertex, 0xFF123456},
      {"past the texel count leaves the pixel", k8888, 0x18, TriFillTexBlend8888, 0xFFFFFFFF,
       0x12345678, kNoTint, kWhiteVertex, 0x12345678, 0x50000, 0x50000},
      {"bilinear opaque white at a centre", k8888, 0x19, TriFillTexBlendBilinear8888, 0xFFFFFFFF,
       0x12345678, kNoTint, kWhiteVertex, 0xFFFDFDFD},
      // Horizontal fraction 32769, vertical 1, between white and transparent.
      {"bilinear half covered over opaque black", k8888, 0x19, TriFillTexBlendBilinear8888,
       0xFFFFFFFF, 0xFF000000, kNoTint, kWhiteVertex, 0xFF7E7E7E, 0x20000, 0x18000, 0},
      {"bilinear half covered over transparent", k8888, 0x19, TriFillTexBlendBilinear8888,
       0xFFFFFFFF, 0, kNoTint, kWhiteVertex, 0x7EFDFDFD, 0x20000, 0x18000, 0},
      {"Modulate draw alpha 128 composes",
       k8888,
       0x1A,
       TriFillTexBlendModulate8888,
       0xFFFFFFFF,
       0xFF000000,
       {128, 255, 255, 255},
       kWhiteVertex,
       0xFF7E7E7E},
      {"Modulate coverage 0 over alpha 128",
       k8888,
       0x1A,
       TriFillTexBlendModulate8888,
       0xFFFFFFFF,
       0x80404040,
       {0, 255, 255, 255},
       kWhiteVertex,
       0x7F404040},
      {"Modulate coverage 0 over alpha 0 leaves the pixel",
       k8888,
       0x1A,
       TriFillTexBlendModulate8888,
       0xFFFFFFFF,
       0x00404040,
       {0, 255, 255, 255},
       kWhiteVertex,
       0x00404040},
      {"BilinearModulate coverage 0 over alpha 0 leaves the pixel",
       k8888,
       0x1B,
       TriFillTexBlendBilinearModulate8888,
       0xFFFFFFFF,
       0x00404040,
       {0, 255, 255, 255},
       kWhiteVertex,
       0x00404040},
      {"Gouraud coverage 0 over alpha 0 leaves the pixel", k8888, 0x1C, TriFillTexBlendGouraud8888,
       0xFFFFFFFF, 0x00404040, kNoTint, Bytes(0, 255, 255, 255), 0x00404040},
      {"BilinearGouraud white", k8888, 0x1D, TriFillTexBlendBilinearGouraud8888, 0xFFFFFFFF, 0,
       kNoTint, kWhiteVertex, 0xFFFBFBFB},
      {"GouraudModulate draw alpha 128: coverage 126",
       k8888,
       0x1E,
       TriFillTexBlendGouraudModulate8888,
       0xFFFFFFFF,
       0xFF000000,
       {128, 255, 255, 255},
       kWhiteVertex,
       0xFF7C7C7C},
      {"BilinearGouraudModulate coverage 0 over alpha 0 leaves the pixel",
       k8888,
       0x1F,
       TriFillTexBlendBilinearGouraudModulate8888,
       0xFFFFFFFF,
       0x00404040,
       {0, 255, 255, 255},
       kWhiteVertex,
       0x00404040},
  });
}

// Any pixel the composition writes stays a valid 0xAARRGGBB value over every
// destination alpha and every coverage: n never reaches 0 unless both are 0.
TEST(Fill8888, CompositionNeverDividesByZero) {
  const SpanKernels::Table& kernels = SpanKernels::Best();
  // Weights from 240 up are stored rather than composed, so the loop stops there; those below it
  // are the ones that reach the division.
  for (uint32_t sa = 0; sa < 240; ++sa) {
    for (uint32_t da = 0; da < 256; ++da) {
      // The colour bytes differ from each other and from zero, so the exact compare for the 0 over
      // 0 case would notice a cleared or swapped channel.
      uint32_t pixel = (da << 24) | 0x405060u;
      // A black source of weight sa, as the tinted and shaded families mix it.
      const uint32_t source = sa << 24;
      kernels.mixWeighted8888(&pixel, &source, 1, true);
      if (sa == 0 && da == 0) {
        EXPECT_EQ(pixel, 0x00405060u);
      } else if (sa == 0) {
        // With sa = 0, n = 256 - (256 - da) = da, so the alpha drops by exactly one. The branch
        // above has taken da = 0, so da - 1 can't wrap around.
        EXPECT_EQ(pixel >> 24, da - 1) << sa << " " << da;
      } else {
        // (256 - sa)(256 - da) / 256 is at most the smaller of its two factors, so n is at least
        // the larger of sa and da. Equality occurs: sa = 1 over da = 0 gives n = 1 and alpha 0.
        // Here sa is at least 1, so the unsigned subtraction doesn't wrap.
        EXPECT_GE(pixel >> 24, std::max(sa, da) - 1) << sa << " " << da;
      }
    }
  }
}

}  // namespace
}  // namespace Quib
