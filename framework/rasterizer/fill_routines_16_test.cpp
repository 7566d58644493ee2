/*
 * Pins exact 16-bit results for the 5-6-5 and 5-5-5 triangle fill routines, so that a change in
 * rounding, thresholds or bit 15 shows up as a failed value. Most cases are table rows handed to
 * CheckWorkedValues, which give a format, a routine offset and function, a texel, the old pixel, a
 * draw colour, a vertex colour, the expected pixel and sometimes a sample point. The tables run
 * from untextured through nearest to bilinear sampling, with and without blending. The last two
 * tests instead build their own vertices and pixel rows and call RunTriangleRoutine after
 * InitTriangleRoutines, because they depend on triangle geometry and row pitch.
 */
#include "framework/rasterizer/fill_routines_16.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/rasterizer/worked_value_test_support.h"

namespace Quib {
namespace {

using Testing::Bytes;
using Testing::CheckWorkedValues;
using Testing::kNoTint;
using Testing::kWhiteVertex;

constexpr int32_t k565 = kPixelFormat565;
// 5-5-5 colour fills only fifteen bits, so rows of this format also watch bit 15: a store or a mix
// leaves it 0, while a skipped pixel keeps whatever it held.
constexpr int32_t k555 = kPixelFormat555;

TEST(Fill16, PackingKeepsTheTopBits) {
  // White fills every field in both formats, and the top byte never reaches the result: it is 0x00
  // here and 0xFF in the next line.
  EXPECT_EQ(Pack565(0x00FFFFFF), 0xFFFFu);
  EXPECT_EQ(Pack555(0xFFFFFFFF), 0x7FFFu);
  // Red 0xF8 and green 0xFC are the smallest bytes that fill a 5-bit and a 6-bit field, and blue
  // 0x07 is the largest that still packs to 0. Rounding to nearest instead of truncating would
  // turn that blue into 1.
  EXPECT_EQ(Pack565(0x00F8FC07), 0xFFE0u);
  EXPECT_EQ(Pack555(0x00F8FC07), 0x7FE0u);
  // Each channel sits just below the first step of its field: 7 for five bits, 3 for six bits. In
  // 5-5-5 green also has five bits, so there it may rise to 7 and still pack to 0.
  EXPECT_EQ(Pack565(0xFF070307), 0x0000u);
  EXPECT_EQ(Pack555(0x00070707), 0x0000u);
}

TEST(Fill16, FlatAndShaded) {
  // The mixes agree with a source scaled by w/256 and a destination scaled by (31 - w/8)/32, each
  // truncated before they are added. Alpha 128 over white in 5-6-5: 255 * 128 / 256 = 127 packs to
  // 15, 31, 15; the destination keeps 15/32, which is 14, 29, 14; the sums 29, 60, 29 make 0xEF9D.
  // With ShadeTint the draw colour scales the vertex colour first, so draw alpha 240 becomes about
  // 239.06 and mixes, while 241 becomes about 240.06 and stores.
  CheckWorkedValues({
      {"Flat draws nothing", k565, 0x02, FillTri16Flat, 0, 0x1234, {9, 9, 9, 9}, kWhiteVertex,
       0x1234},
      {"Flat draws nothing in 5-5-5", k555, 0x0B, FillTri16Flat, 0, 0x9234, kNoTint,
       kWhiteVertex, 0x9234},
      {"Shade white stores", k565, 0x04, FillTri565Shade, 0, 0x1234, kNoTint, kWhiteVertex,
       0xFFFF},
      {"Shade white stores in 5-5-5", k555, 0x0D, FillTri555Shade, 0, 0xFFFF, kNoTint,
       kWhiteVertex, 0x7FFF},
      {"alpha 240.0 mixes over black", k565, 0x04, FillTri565Shade, 0, 0x0000, kNoTint,
       Bytes(240, 255, 255, 255), 0xEF7D},
      {"alpha 240.0 mixes over white", k565, 0x04, FillTri565Shade, 0, 0xFFFF, kNoTint,
       Bytes(240, 255, 255, 255), 0xEF9D},
      {"alpha 241 stores", k565, 0x04, FillTri565Shade, 0, 0x0000, kNoTint,
       Bytes(241, 255, 255, 255), 0xFFFF},
      {"alpha 8 leaves the pixel", k565, 0x04, FillTri565Shade, 0, 0x1234, kNoTint,
       Bytes(8, 255, 255, 255), 0x1234},
      {"alpha 9 mixes", k565, 0x04, FillTri565Shade, 0, 0x0000, kNoTint, Bytes(9, 255, 255, 255),
       0x0841},
      {"alpha 128 over black", k565, 0x0C, FillTri565Shade, 0, 0x0000, kNoTint,
       Bytes(128, 255, 255, 255), 0x7BEF},
      {"alpha 128 over white", k565, 0x05, FillTri565Shade, 0, 0xFFFF, kNoTint,
       Bytes(128, 255, 255, 255), 0xEF9D},
      {"alpha 128 over black in 5-5-5", k555, 0x04, FillTri555Shade, 0, 0x0000, kNoTint,
       Bytes(128, 255, 255, 255), 0x3DEF},
      {"alpha 128 over white in 5-5-5 clears bit 15", k555, 0x04, FillTri555Shade, 0, 0xFFFF,
       kNoTint, Bytes(128, 255, 255, 255), 0x77BD},
      {"alpha 0 leaves the pixel", k555, 0x04, FillTri555Shade, 0, 0xFFFF, kNoTint,
       Bytes(0, 255, 255, 255), 0xFFFF},
      {"ShadeTint draw alpha 240 mixes at 239", k565, 0x06, FillTri565ShadeTint, 0, 0x0000,
       {240, 255, 255, 255}, kWhiteVertex, 0xEF7D},
      {"ShadeTint draw alpha 241 stores", k565, 0x0E, FillTri565ShadeTint, 0, 0x0000,
       {241, 255, 255, 255}, kWhiteVertex, 0xFFFF},
      {"ShadeTint scales the colour", k565, 0x07, FillTri565ShadeTint, 0, 0x0000,
       {255, 128, 255, 0}, kWhiteVertex, 0x7FE0},
      {"ShadeTint in 5-5-5", k555, 0x06, FillTri555ShadeTint, 0, 0xFFFF, {255, 128, 255, 0},
       kWhiteVertex, 0x3FE0},
      // Compared unsigned, an alpha carried just below zero would store opaque
      // speckles where alpha 0 was meant.
      {"negative alpha leaves the pixel", k565, 0x04, FillTri565Shade, 0, 0x1234, kNoTint,
       {-3, 0xFF0000, 0xFF0000, 0xFF0000}, 0x1234},
      {"negative alpha leaves the pixel in 5-5-5", k555, 0x0C, FillTri555Shade, 0, 0x1234,
       kNoTint, {-3, 0xFF0000, 0xFF0000, 0xFF0000}, 0x1234},
      {"negative colour counts as 0", k565, 0x04, FillTri565Shade, 0, 0x1234, kNoTint,
       {0xFF0000, -3, -3, -3}, 0x0000},
  });
}

// Without blending the texel's own alpha is ignored and taken as 255, so only the draw or vertex
// alpha can turn a store into a mix. No alpha skips the pixel in this family: even draw alpha 0
// mixes, and the destination loses 1/32.
TEST(Fill16, NearestWithoutBlending) {
  // Draw alpha is scaled by 255/256 before the test, so 241 gives weight 240 and stores, while 240
  // gives 239 and mixes. At 239 over white the destination keeps 2/32, adding 1, 3, 1 to the
  // source's 29, 59, 29, which makes 0xF7DE. A sample point past the texel count reads as texel 0:
  // Tex stores it as black, and Tint at weight 127 adds nothing to 16/32 of the destination,
  // giving 0x7BEF. A factor of 255 is not neutral: texel byte 8 becomes 7 and drops out of the
  // 5-bit fields.
  CheckWorkedValues({
      {"Tex ignores texel alpha", k565, 0x10, FillTri565Tex, 0x00FFFFFF, 0x1234, kNoTint,
       kWhiteVertex, 0xFFFF},
      {"Tex in 5-5-5 clears bit 15", k555, 0x10, FillTri555Tex, 0x00FFFFFF, 0x8000, kNoTint,
       kWhiteVertex, 0x7FFF},
      {"packing truncates", k565, 0x10, FillTri565Tex, 0x00F8FC07, 0, kNoTint, kWhiteVertex,
       0xFFE0},
      {"packing truncates in 5-5-5", k555, 0x10, FillTri555Tex, 0x00F8FC07, 0, kNoTint,
       kWhiteVertex, 0x7FE0},
      {"Tex past the texel count stores black", k565, 0x10, FillTri565Tex, 0xFFFFFFFF, 0x1234,
       kNoTint, kWhiteVertex, 0x0000, 0x50000, 0x50000},
      {"Tint past the texel count weights the destination alone", k565, 0x12,
       FillTri565TexTint, 0xFFFFFFFF, 0xFFFF, {128, 255, 255, 255}, kWhiteVertex, 0x7BEF,
       0x50000, 0x50000},
      {"Tint alpha 241 stores", k565, 0x12, FillTri565TexTint, 0xFFFFFFFF, 0x1234,
       {241, 255, 255, 255}, kWhiteVertex, 0xFFFF},
      {"Tint alpha 240 mixes over white", k565, 0x12, FillTri565TexTint, 0xFFFFFFFF, 0xFFFF,
       {240, 255, 255, 255}, kWhiteVertex, 0xF7DE},
      {"Tint alpha 240 mixes over black", k565, 0x12, FillTri565TexTint, 0xFFFFFFFF, 0x0000,
       {240, 255, 255, 255}, kWhiteVertex, 0xEF7D},
      {"Tint alpha 0 darkens white", k565, 0x12, FillTri565TexTint, 0xFFFFFFFF, 0xFFFF,
       {0, 255, 255, 255}, kWhiteVertex, 0xF7BE},
      {"Tint alpha 0 darkens white in 5-5-5", k555, 0x12, FillTri555TexTint, 0xFFFFFFFF, 0xFFFF,
       {0, 255, 255, 255}, kWhiteVertex, 0x7BDE},
      {"Tint alpha 0 keeps a field of 0 at 0", k565, 0x12, FillTri565TexTint, 0xFFFFFFFF, 0x001F,
       {0, 255, 255, 255}, kWhiteVertex, 0x001E},
      {"Tint alpha 254 still scales", k565, 0x12, FillTri565TexTint, 0x00080808, 0,
       {254, 255, 255, 255}, kWhiteVertex, 0x0020},
      {"untinted the same texel", k565, 0x10, FillTri565Tex, 0x00080808, 0, kNoTint,
       kWhiteVertex, 0x0841},
      {"Shade white stores", k565, 0x14, FillTri565TexShade, 0xFFFFFFFF, 0x1234, kNoTint,
       kWhiteVertex, 0xFFFF},
      {"Shade alpha 128 mixes", k565, 0x14, FillTri565TexShade, 0xFFFFFFFF, 0x0000, kNoTint,
       Bytes(128, 255, 255, 255), 0x7BEF},
      {"ShadeTint halves", k565, 0x16, FillTri565TexShadeTint, 0xFFFFFFFF, 0x0000,
       {128, 128, 128, 128}, kWhiteVertex, 0x39E7},
      {"ShadeTint in 5-5-5 clears bit 15", k555, 0x16, FillTri555TexShadeTint, 0xFFFFFFFF,
       0x8000, {128, 128, 128, 128}, kWhiteVertex, 0x1CE7},
      {"Shade in 5-5-5 stores", k555, 0x14, FillTri555TexShade, 0xFFFFFFFF, 0x8000, kNoTint,
       kWhiteVertex, 0x7FFF},
  });
}

// With blending the texel's alpha decides whether the pixel is touched at all, and its product
// with the factor alpha decides between store and mix. The two tests use different values, and the
// rows with draw alpha 0 keep them apart: texel alpha 8 skips, whereas texel alpha 255 goes on to
// a mix at weight 0 and darkens the pixel.
TEST(Fill16, NearestWithBlending) {
  // Members run alpha, red, green, blue, so this is white with a factor alpha of 0.
  const RasterColor noAlpha{0, 255, 255, 255};
  // The store threshold moves with the number of scalings. A plain texel alpha of 240 stores.
  // Under Tint, 240 * 255 / 256 gives 239 and mixes, so 241 is the first to store. Under ShadeTint
  // the factor is already 255 * 255 / 256 = 254, so 241 still gives 239 and 242 is the first to
  // store.
  CheckWorkedValues({
      {"alpha 8 leaves the pixel", k565, 0x18, FillTri565TexBlend, 0x08FFFFFF, 0x1234, kNoTint,
       kWhiteVertex, 0x1234},
      {"alpha 9 over black", k565, 0x18, FillTri565TexBlend, 0x09FFFFFF, 0x0000, kNoTint,
       kWhiteVertex, 0x0841},
      {"alpha 9 over black in 5-5-5", k555, 0x18, FillTri555TexBlend, 0x09FFFFFF, 0x0000,
       kNoTint, kWhiteVertex, 0x0421},
      {"alpha 240 stores", k565, 0x18, FillTri565TexBlend, 0xF0FFFFFF, 0x1234, kNoTint,
       kWhiteVertex, 0xFFFF},
      {"alpha 128 over white", k565, 0x18, FillTri565TexBlend, 0x80FFFFFF, 0xFFFF, kNoTint,
       kWhiteVertex, 0xEF9D},
      {"alpha 239 over white", k565, 0x18, FillTri565TexBlend, 0xEFFFFFFF, 0xFFFF, kNoTint,
       kWhiteVertex, 0xF7DE},
      {"alpha 128 over white in 5-5-5", k555, 0x18, FillTri555TexBlend, 0x80FFFFFF, 0x7FFF,
       kNoTint, kWhiteVertex, 0x77BD},
      {"alpha 239 over white in 5-5-5", k555, 0x18, FillTri555TexBlend, 0xEFFFFFFF, 0x7FFF,
       kNoTint, kWhiteVertex, 0x7BDE},
      {"Tint draw alpha 255, texel 240 mixes", k565, 0x1A, FillTri565TexBlendTint, 0xF0FFFFFF,
       0xFFFF, {255, 255, 255, 255}, kWhiteVertex, 0xF7DE},
      {"Tint draw alpha 255, texel 241 stores", k565, 0x1A, FillTri565TexBlendTint, 0xF1FFFFFF,
       0x1234, {255, 255, 255, 255}, kWhiteVertex, 0xFFFF},
      {"ShadeTint alpha factor 254, texel 241 mixes", k565, 0x1E, FillTri565TexBlendShadeTint,
       0xF1FFFFFF, 0x0000, {255, 255, 255, 255}, kWhiteVertex, 0xEF7D},
      {"ShadeTint alpha factor 254, texel 242 stores", k565, 0x1E, FillTri565TexBlendShadeTint,
       0xF2FFFFFF, 0x1234, {255, 255, 255, 255}, kWhiteVertex, 0xFFFF},
      {"Tint draw alpha 0, texel 8 leaves", k565, 0x1A, FillTri565TexBlendTint, 0x08FFFFFF,
       0xFFFF, noAlpha, kWhiteVertex, 0xFFFF},
      {"Tint draw alpha 0 darkens white", k565, 0x1A, FillTri565TexBlendTint, 0xFFFFFFFF, 0xFFFF,
       noAlpha, kWhiteVertex, 0xF7BE},
      {"Tint draw alpha 0 darkens white in 5-5-5", k555, 0x1A, FillTri555TexBlendTint,
       0xFFFFFFFF, 0xFFFF, noAlpha, kWhiteVertex, 0x7BDE},
      {"Shade vertex alpha 0 darkens white", k565, 0x1C, FillTri565TexBlendShade, 0xFFFFFFFF,
       0xFFFF, kNoTint, Bytes(0, 255, 255, 255), 0xF7BE},
      {"5-5-5 skip keeps bit 15", k555, 0x18, FillTri555TexBlend, 0x08FFFFFF, 0xFFFF, kNoTint,
       kWhiteVertex, 0xFFFF},
      {"5-5-5 store clears bit 15", k555, 0x18, FillTri555TexBlend, 0xF0FFFFFF, 0xFFFF, kNoTint,
       kWhiteVertex, 0x7FFF},
      {"5-5-5 mix clears bit 15", k555, 0x18, FillTri555TexBlend, 0x80FFFFFF, 0xFFFF, kNoTint,
       kWhiteVertex, 0x77BD},
      {"5-5-5 ShadeTint mix clears bit 15", k555, 0x1E, FillTri555TexBlendShadeTint, 0xF1FFFFFF,
       0xFFFF, kNoTint, kWhiteVertex, 0x7BDE},
  });
  // A texel index outside the texture leaves the pixel in all eight routines.
  for (int offset : {0x18, 0x1A, 0x1C, 0x1E}) {
    // The old pixel 0x9234 has bit 15 set, so in 5-5-5 this also tells a true skip from a rewrite
    // of the same colour, which would clear that bit.
    for (int32_t format : {k565, k555}) {
      // The routine is looked up by block and offset rather than named, which lets one row serve
      // both formats. The texel is opaque white, so a sample point wrongly taken as inside would
      // store white and be noticed.
      CheckWorkedValues({{"outside the texture", format, offset, TriangleRoutineAt(
                              Testing::BlockOf(format) + offset),
                          0xFFFFFFFF, 0x9234, kNoTint, kWhiteVertex, 0x9234, 0x50000, 0x50000}});
    }
  }
}

// Filtered colours arrive already multiplied by their texel alpha, which is why transparent white
// draws black here although nearest sampling without blending draws it white. The alpha factor
// then scales the colour once more, on a store as well as on a mix.
TEST(Fill16, BilinearWithoutBlending) {
  // Around the threshold a higher alpha can give a darker pixel over white. Draw alpha 241 stores
  // the scaled colour alone, 0xEF7D over black and white alike, while 240 mixes at 239 and gains
  // 2/32 of the destination, reaching 0xF7DE. Filtering and repeated scaling lose a little of full
  // white, which the 6-bit green shows as 62 in 0xFFDF but 5-5-5 hides as 0x7FFF. ShadeTint at one
  // half has weight 126: source 7, 15, 7 plus 16/32 of white, 15, 31, 15, gives 22, 46, 22, or
  // 0xB5D6.
  CheckWorkedValues({
      {"transparent texels draw black", k565, 0x11, FillTri565TexBilinear, 0x00FFFFFF, 0x1234,
       kNoTint, kWhiteVertex, 0x0000},
      {"opaque white at a centre", k565, 0x11, FillTri565TexBilinear, 0xFFFFFFFF, 0,
       kNoTint, kWhiteVertex, 0xFFFF},
      {"opaque white between four centres", k565, 0x11, FillTri565TexBilinear, 0xFFFFFFFF, 0,
       kNoTint, kWhiteVertex, 0xFFDF, 0x20000, 0x20000},
      {"opaque white at a centre in 5-5-5", k555, 0x11, FillTri555TexBilinear, 0xFFFFFFFF,
       0x8000, kNoTint, kWhiteVertex, 0x7FFF},
      {"opaque white between four in 5-5-5", k555, 0x11, FillTri555TexBilinear, 0xFFFFFFFF, 0,
       kNoTint, kWhiteVertex, 0x7FFF, 0x20000, 0x20000},
      {"Tint white scales twice", k565, 0x13, FillTri565TexTintBilinear, 0xFFFFFFFF, 0,
       kNoTint, kWhiteVertex, 0xFFDF},
      {"Tint white in 5-5-5", k555, 0x13, FillTri555TexTintBilinear, 0xFFFFFFFF, 0, kNoTint,
       kWhiteVertex, 0x7FFF},
      {"Tint alpha 241 stores over black", k565, 0x13, FillTri565TexTintBilinear, 0xFFFFFFFF, 0,
       {241, 255, 255, 255}, kWhiteVertex, 0xEF7D},
      {"Tint alpha 241 stores over white", k565, 0x13, FillTri565TexTintBilinear, 0xFFFFFFFF,
       0xFFFF, {241, 255, 255, 255}, kWhiteVertex, 0xEF7D},
      {"Tint alpha 240 mixes", k565, 0x13, FillTri565TexTintBilinear, 0xFFFFFFFF, 0xFFFF,
       {240, 255, 255, 255}, kWhiteVertex, 0xF7DE},
      {"Tint alpha 0 darkens white", k565, 0x13, FillTri565TexTintBilinear, 0xFFFFFFFF, 0xFFFF,
       {0, 255, 255, 255}, kWhiteVertex, 0xF7BE},
      {"Tint alpha 0 darkens white in 5-5-5", k555, 0x13, FillTri555TexTintBilinear, 0xFFFFFFFF,
       0xFFFF, {0, 255, 255, 255}, kWhiteVertex, 0x7BDE},
      {"Shade vertex alpha 255 stores", k565, 0x15, FillTri565TexShadeBilinear, 0xFFFFFFFF,
       0x1234, kNoTint, kWhiteVertex, 0xFFDF},
      {"Shade in 5-5-5", k555, 0x15, FillTri555TexShadeBilinear, 0xFFFFFFFF, 0xFFFF, kNoTint,
       kWhiteVertex, 0x7FFF},
      {"ShadeTint halves over black", k565, 0x17, FillTri565TexShadeTintBilinear, 0xFFFFFFFF, 0,
       {128, 128, 128, 128}, kWhiteVertex, 0x39E7},
      {"ShadeTint halves over white", k565, 0x17, FillTri565TexShadeTintBilinear, 0xFFFFFFFF,
       0xFFFF, {128, 128, 128, 128}, kWhiteVertex, 0xB5D6},
      {"ShadeTint halves in 5-5-5", k555, 0x17, FillTri555TexShadeTintBilinear, 0xFFFFFFFF,
       0xFFFF, {128, 128, 128, 128}, kWhiteVertex, 0x5AD6},
  });
}

// Here the skip test reads the filtered alpha, before any draw or vertex alpha is applied. Draw
// alpha 8 over opaque texels therefore still mixes, at weight 7, although a filtered alpha of 8
// would leave the pixel alone.
TEST(Fill16, BilinearWithBlending) {
  const RasterColor noAlpha{0, 255, 255, 255};
  // In these rows the filter takes one off the texel alpha: 0x09 arrives as 8 and skips, 0x0A as 9
  // and mixes, 0xF0 as 239 and mixes, 0xF1 as 240 and stores. Since the colour is premultiplied, a
  // mix adds it without weighting it again. Half red over white: the source packs to 15, 0, 0,
  // weight 127 keeps 16/32 of the destination, 15, 31, 15, and the sum 30, 31, 15 is 0xF3EF.
  // Weighting the source twice would leave red near 7 over black instead of the expected 15.
  CheckWorkedValues({
      {"filtered alpha 8 leaves the pixel", k565, 0x19, FillTri565TexBlendBilinear, 0x09FFFFFF,
       0x1234, kNoTint, kWhiteVertex, 0x1234},
      {"filtered alpha 9 over black", k565, 0x19, FillTri565TexBlendBilinear, 0x0AFFFFFF, 0,
       kNoTint, kWhiteVertex, 0x0841},
      {"filtered alpha 9 over white", k565, 0x19, FillTri565TexBlendBilinear, 0x0AFFFFFF, 0xFFFF,
       kNoTint, kWhiteVertex, 0xF7BE},
      {"filtered alpha 9 over black in 5-5-5", k555, 0x19, FillTri555TexBlendBilinear,
       0x0AFFFFFF, 0, kNoTint, kWhiteVertex, 0x0421},
      {"filtered alpha 9 over white in 5-5-5", k555, 0x19, FillTri555TexBlendBilinear,
       0x0AFFFFFF, 0x7FFF, kNoTint, kWhiteVertex, 0x7BDE},
      {"filtered alpha 239 over white", k565, 0x19, FillTri565TexBlendBilinear, 0xF0FFFFFF,
       0xFFFF, kNoTint, kWhiteVertex, 0xF7DE},
      {"filtered alpha 239 over black", k565, 0x19, FillTri565TexBlendBilinear, 0xF0FFFFFF, 0,
       kNoTint, kWhiteVertex, 0xEF7D},
      {"filtered alpha 240 stores, darker than the mix over white", k565, 0x19,
       FillTri565TexBlendBilinear, 0xF1FFFFFF, 0xFFFF, kNoTint, kWhiteVertex, 0xEF7D},
      {"opaque white at a centre", k565, 0x19, FillTri565TexBlendBilinear, 0xFFFFFFFF, 0,
       kNoTint, kWhiteVertex, 0xFFFF},
      {"opaque white between four centres", k565, 0x19, FillTri565TexBlendBilinear, 0xFFFFFFFF,
       0, kNoTint, kWhiteVertex, 0xFFDF, 0x20000, 0x20000},
      {"opaque white between four in 5-5-5", k555, 0x19, FillTri555TexBlendBilinear, 0xFFFFFFFF,
       0, kNoTint, kWhiteVertex, 0x7FFF, 0x20000, 0x20000},
      {"half red over black", k565, 0x19, FillTri565TexBlendBilinear, 0x80FF0000, 0, kNoTint,
       kWhiteVertex, 0x7800},
      {"half red over white", k565, 0x19, FillTri565TexBlendBilinear, 0x80FF0000, 0xFFFF,
       kNoTint, kWhiteVertex, 0xF3EF},
      {"half red over black in 5-5-5", k555, 0x19, FillTri555TexBlendBilinear, 0x80FF0000, 0,
       kNoTint, kWhiteVertex, 0x3C00},
      {"half red over white in 5-5-5", k555, 0x19, FillTri555TexBlendBilinear, 0x80FF0000,
       0x7FFF, kNoTint, kWhiteVertex, 0x79EF},
      {"Tint draw alpha 0 darkens white", k565, 0x1B, FillTri565TexBlendTintBilinear,
       0xFFFFFFFF, 0xFFFF, noAlpha, kWhiteVertex, 0xF7BE},
      {"Tint draw alpha 0 darkens white in 5-5-5", k555, 0x1B, FillTri555TexBlendTintBilinear,
       0xFFFFFFFF, 0xFFFF, noAlpha, kWhiteVertex, 0x7BDE},
      {"Tint draw alpha 0, filtered alpha 8 leaves", k565, 0x1B, FillTri565TexBlendTintBilinear,
       0x09FFFFFF, 0xFFFF, noAlpha, kWhiteVertex, 0xFFFF},
      {"Shade vertex alpha 0 darkens white", k565, 0x1D, FillTri565TexBlendShadeBilinear,
       0xFFFFFFFF, 0xFFFF, kNoTint, Bytes(0, 255, 255, 255), 0xF7BE},
      {"Tint draw alpha 8 mixes at weight 7", k565, 0x1B, FillTri565TexBlendTintBilinear,
       0xFFFFFFFF, 0, {8, 255, 255, 255}, kWhiteVertex, 0x0020},
      {"Tint draw alpha 8 in 5-5-5", k555, 0x1B, FillTri555TexBlendTintBilinear, 0xFFFFFFFF, 0,
       {8, 255, 255, 255}, kWhiteVertex, 0x0000},
      {"Tint draw alpha 255, texel 241 mixes", k565, 0x1B, FillTri565TexBlendTintBilinear,
       0xF1FFFFFF, 0xFFFF, {255, 255, 255, 255}, kWhiteVertex, 0xF7DE},
      {"Tint draw alpha 255, texel 242 stores", k565, 0x1B, FillTri565TexBlendTintBilinear,
       0xF2FFFFFF, 0xFFFF, {255, 255, 255, 255}, kWhiteVertex, 0xEF7D},
      {"Shade white stores below full white", k565, 0x1D, FillTri565TexBlendShadeBilinear,
       0xFFFFFFFF, 0, kNoTint, kWhiteVertex, 0xFFDF},
      {"ShadeTint halves over black", k565, 0x1F, FillTri565TexBlendShadeTintBilinear,
       0xFFFFFFFF, 0, {128, 128, 128, 128}, kWhiteVertex, 0x39E7},
      {"ShadeTint halves over white", k565, 0x1F, FillTri565TexBlendShadeTintBilinear,
       0xFFFFFFFF, 0xFFFF, {128, 128, 128, 128}, kWhiteVertex, 0xB5D6},
      {"ShadeTint halves over black in 5-5-5", k555, 0x1F, FillTri555TexBlendShadeTintBilinear,
       0xFFFFFFFF, 0, {128, 128, 128, 128}, kWhiteVertex, 0x1CE7},
      {"ShadeTint halves over white in 5-5-5", k555, 0x1F, FillTri555TexBlendShadeTintBilinear,
       0xFFFFFFFF, 0x7FFF, {128, 128, 128, 128}, kWhiteVertex, 0x5AD6},
      {"5-5-5 skip keeps bit 15", k555, 0x19, FillTri555TexBlendBilinear, 0x09FFFFFF, 0xFFFF,
       kNoTint, kWhiteVertex, 0xFFFF},
      {"5-5-5 store clears bit 15", k555, 0x19, FillTri555TexBlendBilinear, 0xFFFFFFFF, 0xFFFF,
       kNoTint, kWhiteVertex, 0x7FFF},
      {"5-5-5 mix clears bit 15", k555, 0x19, FillTri555TexBlendBilinear, 0x80FF0000, 0xFFFF,
       kNoTint, kWhiteVertex, 0x79EF},
  });
  // Texels of alpha 9 or less never reach a filtered alpha of 9, wherever
  // the sample point lies: every blended bilinear routine leaves the pixel.
  for (int offset : {0x19, 0x1B, 0x1D, 0x1F}) {
    for (int32_t format : {k565, k555}) {
      // In 16.16 these are 1.5, a texel centre; 2.0, midway between four centres; and 1.75, where
      // the four texels weigh unequally.
      for (int32_t at : {0x18000, 0x20000, 0x1C000}) {
        // Draw and vertex colours are white, so neither lowers the alpha and the skip rests on the
        // filtered texel alone. Bit 15 of 0xC234 again exposes a rewrite in 5-5-5.
        CheckWorkedValues({{"alpha 9 texture", format, offset,
                            TriangleRoutineAt(Testing::BlockOf(format) + offset), 0x09FFFFFF,
                            0xC234, {255, 255, 255, 255}, kWhiteVertex, 0xC234, at, at}});
      }
    }
  }
}

// Along the sliver below, vertex alphas 0, 0 and 255 leave the walk's alpha at
// -3244 in pixel (11, 19). Compared unsigned, that alpha would store an opaque
// white speckle where the triangle is transparent.
TEST(Fill16, DriftedNegativeAlphaCountsAsZero) {
  InitTriangleRoutines();
  // All sixteen texels are opaque white, so the sampled alpha passes the skip test of the blended
  // routines and only the vertex alpha can bring the weight down to 0.
  std::vector<uint32_t> texels(16, 0xFFFFFFFF);
  const RasterTexture texture{texels.data(), 14, 0x30000, 0x30000, 4, 16, 4};
  const RasterColor color{255, 255, 255, 255};
  // Positions are 16.16 and channels 8.16. The exact coordinates matter: they make the walk's
  // truncations add up to an alpha below zero at the tested pixel, so rounding them to tidier
  // values may leave nothing to test.
  RasterVertex vertices[3] = {{0xAFEF8, 0x130507, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0x18000, 0x18000},
                              {0xEF16C, 0x9888, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0x18000, 0x18000},
                              {0xBB81F, 0x13C2BB, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x18000,
                               0x18000}};
  // The offset both names the routine and supplies the feature flags for the run, so a case needs
  // no separate switches.
  struct Case {
    const char* what;
    int32_t format;
    int offset;
    // Grey fields of 16, 32, 16 times 31/32 truncate to 15, 31, 15, which is 0x7BEF; in 5-5-5
    // three fields of 15 make 0x3DEF. The untextured Shade routines skip at alpha 0 and so keep
    // the grey itself.
    uint16_t expected;  // at (11, 19), over mid grey
  } cases[] = {
      {"Shade leaves the pixel", k565, 0x04, 0x8410},
      {"Shade leaves the pixel in 5-5-5", k555, 0x04, 0x4210},
      // Alpha factor 0: weight 0, the destination darkens by 31/32.
      {"TexShade mixes at weight 0", k565, 0x14, 0x7BEF},
      {"TexShadeBilinear mixes at weight 0", k565, 0x15, 0x7BEF},
      {"TexBlendShade mixes at weight 0 in 5-5-5", k555, 0x1C, 0x3DEF},
      {"TexBlendShadeBilinear mixes at weight 0 in 5-5-5", k555, 0x1D, 0x3DEF},
  };
  for (const Case& c : cases) {
    const uint16_t grey = c.format == k565 ? 0x8410 : 0x4210;  // every field half way
    // A fresh buffer for each case keeps one routine's pixels out of the next. Rows are 64 pixels
    // wide, matching the pitch of 128 bytes passed below.
    std::vector<uint16_t> dest(64 * 24, grey);
    // Shading is fixed on and tinting off, which fits because every offset in the table contains
    // 0x04 and none contains 0x02. A case with a tinted offset would need the fourth argument
    // derived from the offset too.
    RunTriangleRoutine(c.offset & kFeatureTextured, c.offset & kFeatureBlended, true, false,
                       vertices, dest.data(), 128, &texture, &color, c.format,
                       c.offset & kFeatureBilinear);
    // The actual value is streamed in hex as well, so that it can be compared field by field with
    // the constants in the table.
    EXPECT_EQ(dest[19 * 64 + 11], c.expected) << c.what << std::hex << " got 0x"
                                              << dest[19 * 64 + 11];
  }
}

// A pitch of 641 bytes puts 16-bit rows 320 pixels apart: the odd byte is lost.
TEST(Fill16, OddPitchDropsItsLastByte) {
  InitTriangleRoutines();
  std::vector<uint32_t> texels(16, 0xFFFFFFFF);
  const RasterTexture texture{texels.data(), 14, 0x30000, 0x30000, 4, 16, 4};
  const RasterColor color{255, 255, 255, 255};
  // A right triangle with legs of four pixels. The vertex colours and alphas are all 0, which must
  // not matter because the run is unshaded; the constant u and v keep the sample on one white
  // texel.
  const RasterVertex vertices[3] = {{0, 0, 0, 0, 0, 0, 0x18000, 0x18000},
                                    {4 << 16, 0, 0, 0, 0, 0, 0x18000, 0x18000},
                                    {0, 4 << 16, 0, 0, 0, 0, 0x18000, 0x18000}};
  // Sized for the truncated pitch, with a fifth row below the triangle that must stay black.
  std::vector<uint16_t> dest(320 * 5, 0);
  RunTriangleRoutine(true, false, false, false, vertices, dest.data(), 641, &texture, &color,
                     kPixelFormat565, false);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Rows 0 to 3 hold 4, 3, 2 and 1 white pixels, all starting at x = 0. Scanning the full 320
      // pixels of each row means that a row start shifted by even one pixel shows up as a
      // misplaced white or black value.
      const bool inside = y < 4 && x < 4 - y;
      EXPECT_EQ(dest[y * 320 + x], inside ? 0xFFFF : 0x0000) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace Quib
