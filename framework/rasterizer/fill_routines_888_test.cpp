/*
 * Pins the 0x888 fill routines, where the destination's alpha takes no part and a written pixel
 * always gets alpha 255, to exact results. Each table row names only a routine; Check looks up its
 * entry in the 0x888 block, converts the row and passes the whole list to CheckWorkedValues. The
 * tables are split by nearest or bilinear sampling and by whether the sample's alpha counts. The
 * last test bypasses the dispatcher and calls routines directly with interpolants just below zero,
 * which the unsigned row type can't express.
 */
#include "framework/rasterizer/fill_routines_888.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/rasterizer/worked_value_test_support.h"

namespace Quib {
namespace {

// Channels are whole values from 0 to 255, alpha first. A tint is passed on as it stands, while a
// vertex colour goes through Bytes.
struct Argb {
  uint32_t a, r, g, b;
};

// One worked value of a 0x888 routine, drawn through the dispatcher at the
// entry of the 0x888 block that holds the routine (the first, for a routine
// that fills several).
struct Worked {
  const char* what;
  TriangleFillRoutine routine;
  // In the untextured rows this is mostly 0, since the result there comes from the vertex colour
  // and tint alone.
  uint32_t texel;
  // Many rows use 0x00808080: the zero alpha tells an untouched pixel from a mixed one, which gets
  // 0xFF, and the mid grey makes the destination's share of the blend visible.
  uint32_t dest;
  Argb color;
  Argb vertex;
  uint32_t expected;
  // Coordinates are 16.16, so 0x18000 is 1.5. At a centre the bilinear routines rest on one texel;
  // rows that pass 0x20000 sit midway between the centres 1.5 and 2.5 and draw on four.
  int32_t u = 0x18000;  // centre of texel (1, 1)
  int32_t v = 0x18000;
};

// Must return void, because ASSERT_LT leaves the function with a plain return. A routine that
// isn't found therefore ends Check before anything is drawn, for the rows already converted as
// well.
void Check(const std::vector<Worked>& cases) {
  // Has to come before the lookup below, which reads the table this call fills.
  InitTriangleRoutines();
  std::vector<Testing::WorkedValue> values;
  for (const Worked& w : cases) {
    // The block has 32 entries. The search stops at the first match, so a routine that fills
    // several entries is tested through the lowest one, and offset 32 means that none matched.
    int offset = 0;
    while (offset < 32 && TriangleRoutineAt(kTriangleBlock888 + offset) != w.routine) ++offset;
    ASSERT_LT(offset, 32) << w.what << ": no entry of the 0x888 block holds the routine";
    // The casts are required: brace initialisation rejects a narrowing conversion from uint32_t to
    // int32_t.
    const RasterColor color{static_cast<int32_t>(w.color.a), static_cast<int32_t>(w.color.r),
                            static_cast<int32_t>(w.color.g), static_cast<int32_t>(w.color.b)};
    values.push_back(
        {w.what, kPixelFormat888, offset, w.routine, w.texel, w.dest, color,
         Testing::Bytes(static_cast<int32_t>(w.vertex.a), static_cast<int32_t>(w.vertex.r),
                        static_cast<int32_t>(w.vertex.g), static_cast<int32_t>(w.vertex.b)),
         w.expected, w.u, w.v});
  }
  Testing::CheckWorkedValues(values);
}

// As a tint or vertex colour this isn't neutral: factors divide by 256, so a white texel comes out
// as 255 * 255 / 256 = 254 (0xFE), and two such factors give 253 (0xFD).
constexpr Argb kWhite{255, 255, 255, 255};

// The mix here is s + d * (255 - w) / 256, with s already weighted. Vertex alpha 128 over 0x80
// gives 127 + 63 = 190 (0xBE), and alpha 9 gives 8 + 123 = 131 (0x83). Alpha 8 leaves the pixel
// with its zero alpha byte, and FillTri32Flat writes nothing at all.
TEST(Fill888, SharedRoutinesAndUntexturedFills) {
  Check({
      {"Tex stores the texel opaque", FillTri8888Tex, 0x12345678, 0, kWhite, kWhite, 0xFF345678},
      {"Tex outside the texture stores black", FillTri8888Tex, 0x12345678, 0x00ABCDEF, kWhite,
       kWhite, 0xFF000000, 0x50000, 0x50000},
      {"TexBilinear stores the sample", FillTri8888TexBilinear, 0xFFFFFFFF, 0, kWhite, kWhite,
       0xFFFDFDFD},
      {"Flat stores nothing", FillTri32Flat, 0xFFFFFFFF, 0x00123456, kWhite, kWhite, 0x00123456},
      {"Shade above 240 stores",
       FillTri888Shade,
       0,
       0x00808080,
       kWhite,
       {255, 10, 20, 30},
       0xFF0A141E},
      {"Shade at 240 mixes", FillTri888Shade, 0, 0, kWhite, {240, 255, 255, 255}, 0xFFEFEFEF},
      {"Shade mixes", FillTri888Shade, 0, 0x00808080, kWhite, {128, 255, 255, 255}, 0xFFBEBEBE},
      {"Shade at 8 leaves the pixel",
       FillTri888Shade,
       0,
       0x00808080,
       kWhite,
       {8, 255, 255, 255},
       0x00808080},
      {"Shade at 9 mixes", FillTri888Shade, 0, 0x00808080, kWhite, {9, 255, 255, 255}, 0xFF838383},
      {"ShadeTint scales the vertex colours first",
       FillTri888ShadeTint,
       0,
       0x00808080,
       {128, 128, 128, 128},
       kWhite,
       0xFF7F7F7F},
  });
}

// The store limit applies to the scaled weight, not to the tint: 241 becomes 240 and stores, 240
// becomes 239 and mixes. There is no early exit for weight 0, so the destination is still
// multiplied by 255 / 256: 0xFF becomes 0xFE and 0x10 becomes 0x0F. Outside the texture the texel
// reads as black, and as it counts as opaque, black is stored.
TEST(Fill888, NearestWithoutBlending) {
  Check({
      {"Tint alpha 254 stores scaled",
       FillTri888TexTint,
       0x00FF8040,
       0,
       {254, 255, 255, 255},
       kWhite,
       0xFFFE7F3F},
      {"texel alpha has no effect",
       FillTri888TexTint,
       0xFFFF8040,
       0,
       {254, 255, 255, 255},
       kWhite,
       0xFFFE7F3F},
      {"Tint alpha 241 stores",
       FillTri888TexTint,
       0xFF808080,
       0,
       {241, 255, 255, 255},
       kWhite,
       0xFF7F7F7F},
      {"Tint alpha 240 mixes",
       FillTri888TexTint,
       0xFF808080,
       0,
       {240, 255, 255, 255},
       kWhite,
       0xFF767676},
      {"Tint alpha 128 over black",
       FillTri888TexTint,
       0xFFFFFFFF,
       0,
       {128, 255, 255, 255},
       kWhite,
       0xFF7E7E7E},
      {"Tint alpha 0 darkens white",
       FillTri888TexTint,
       0xFFFFFFFF,
       0xFFFFFFFF,
       {0, 255, 255, 255},
       kWhite,
       0xFFFEFEFE},
      {"Tint alpha 0 darkens",
       FillTri888TexTint,
       0xFFFFFFFF,
       0x00102030,
       {0, 255, 255, 255},
       kWhite,
       0xFF0F1F2F},
      {"Shade white is not pure white", FillTri888TexShade, 0xFFFFFFFF, 0, kWhite, kWhite,
       0xFFFEFEFE},
      {"Shade alpha 240 mixes at 239",
       FillTri888TexShade,
       0xFFFFFFFF,
       0,
       kWhite,
       {240, 255, 255, 255},
       0xFFEDEDED},
      {"Shade alpha 241 stores",
       FillTri888TexShade,
       0xFFFFFFFF,
       0,
       kWhite,
       {241, 255, 255, 255},
       0xFFFEFEFE},
      {"Shade outside the texture stores black", FillTri888TexShade, 0xFFFFFFFF, 0x00808080, kWhite,
       kWhite, 0xFF000000, 0x50000, 0x50000},
      {"ShadeTint",
       FillTri888TexShadeTint,
       0xFFFFFFFF,
       0,
       {255, 128, 255, 255},
       kWhite,
       0xFF7EFDFD},
  });
}

// Two limits act at different points. Texel alpha 8 or less skips the pixel before the tint is
// looked at; the limit of 240 is checked on the weight after scaling. Texel alpha 9 with tint
// alpha 10 therefore has weight 90 / 256 = 0 and still mixes, taking 0x80 down to 0x7F. Outside
// the texture the pixel is left alone here, not painted black.
TEST(Fill888, NearestWithBlending) {
  // The 254 is the blue factor; alpha is 255. Blue thus ends one step below red and green, 255 *
  // 254 / 256 = 253 against 254, and a swap of channels would show.
  const Argb tint254{255, 255, 255, 254};
  Check({
      {"alpha 8 leaves the pixel", FillTri888TexBlend, 0x08FFFFFF, 0x12345678, kWhite, kWhite,
       0x12345678},
      {"alpha 9 mixes", FillTri888TexBlend, 0x09FFFFFF, 0x00808080, kWhite, kWhite, 0xFF838383},
      {"alpha 239 mixes", FillTri888TexBlend, 0xEF123456, 0x00808080, kWhite, kWhite, 0xFF183858},
      {"alpha 240 stores", FillTri888TexBlend, 0xF0123456, 0x00808080, kWhite, kWhite, 0xFF123456},
      {"half over white", FillTri888TexBlend, 0x80FFFFFF, 0xFFFFFFFF, kWhite, kWhite, 0xFFFDFDFD},
      {"half over black", FillTri888TexBlend, 0x80FFFFFF, 0x00000000, kWhite, kWhite, 0xFF7F7F7F},
      {"outside the texture leaves the pixel", FillTri888TexBlend, 0xFFFFFFFF, 0x12345678, kWhite,
       kWhite, 0x12345678, 0x50000, 0x50000},
      {"Tint weight 254 stores", FillTri888TexBlendTint, 0xFFFFFFFF, 0, tint254, kWhite,
       0xFFFEFEFD},
      {"Tint weight 240 stores", FillTri888TexBlendTint, 0xF1FFFFFF, 0, tint254, kWhite,
       0xFFFEFEFD},
      {"Tint weight 239 mixes", FillTri888TexBlendTint, 0xF0FFFFFF, 0x00808080, tint254, kWhite,
       0xFFF5F5F4},
      {"Tint alpha 0 still darkens",
       FillTri888TexBlendTint,
       0xFFFFFFFF,
       0x00808080,
       {0, 255, 255, 255},
       kWhite,
       0xFF7F7F7F},
      {"Tint alpha 0 darkens",
       FillTri888TexBlendTint,
       0xFFFFFFFF,
       0x00010203,
       {0, 255, 255, 255},
       kWhite,
       0xFF000102},
      {"Tint alpha 0, texel alpha 8 leaves",
       FillTri888TexBlendTint,
       0x08FFFFFF,
       0x00010203,
       {0, 255, 255, 255},
       kWhite,
       0x00010203},
      {"Tint weight 0 mixes, not skips",
       FillTri888TexBlendTint,
       0x09FFFFFF,
       0x00808080,
       {10, 255, 255, 255},
       kWhite,
       0xFF7F7F7F},
      {"Tint weight 9",
       FillTri888TexBlendTint,
       0xFFFFFFFF,
       0x00808080,
       {10, 255, 255, 255},
       kWhite,
       0xFF838383},
      {"Shade white", FillTri888TexBlendShade, 0xFFFFFFFF, 0, kWhite, kWhite, 0xFFFEFEFE},
      {"Shade vertex alpha 0",
       FillTri888TexBlendShade,
       0xFFFFFFFF,
       0x00808080,
       kWhite,
       {0, 255, 255, 255},
       0xFF7F7F7F},
      {"ShadeTint halves",
       FillTri888TexBlendShadeTint,
       0xFFFFFFFF,
       0x00808080,
       {128, 128, 128, 128},
       kWhite,
       0xFF7E7E7E},
      {"ShadeTint outside the texture leaves", FillTri888TexBlendShadeTint, 0xFFFFFFFF, 0x00808080,
       kWhite, kWhite, 0x00808080, 0x50000, 0x50000},
  });
}

// Bilinear samples carry colours already weighted by the texel's alpha, so a fully transparent
// white texel yields black, which is then stored as opaque. The alpha factor scales the colour
// even when the pixel is stored: white samples as 253, and tint alpha 241 stores 253 * 240 / 256 =
// 237 (0xED) where tint alpha 255 stores 251 (0xFB).
TEST(Fill888, BilinearWithoutBlending) {
  // Alpha is halved along with the colours, so colour is scaled twice: the factor is 127 * 127 /
  // 256 = 63, white gives 62, and the destination adds 128 * 128 / 256 = 64, which makes 126
  // (0x7E).
  const Argb colour128{128, 128, 128, 128};
  Check({
      {"Tint white", FillTri888TexTintBilinear, 0xFFFFFFFF, 0x00808080, kWhite, kWhite, 0xFFFBFBFB},
      {"Tint alpha 241 stores",
       FillTri888TexTintBilinear,
       0xFFFFFFFF,
       0x00808080,
       {241, 255, 255, 255},
       kWhite,
       0xFFEDEDED},
      {"Tint alpha 240 mixes",
       FillTri888TexTintBilinear,
       0xFFFFFFFF,
       0x00808080,
       {240, 255, 255, 255},
       kWhite,
       0xFFF4F4F4},
      {"Tint alpha 0",
       FillTri888TexTintBilinear,
       0xFFFFFFFF,
       0x00808080,
       {0, 255, 255, 255},
       kWhite,
       0xFF7F7F7F},
      {"transparent texels draw black", FillTri888TexTintBilinear, 0x00FFFFFF, 0x00808080, kWhite,
       kWhite, 0xFF000000},
      {"Tint red half",
       FillTri888TexTintBilinear,
       0xFFFFFFFF,
       0x00808080,
       {255, 128, 255, 255},
       kWhite,
       0xFF7DFBFB},
      {"Tint between four texels", FillTri888TexTintBilinear, 0xFFFFFFFF, 0x00808080, kWhite,
       kWhite, 0xFFF9F9F9, 0x20000, 0x20000},
      {"Shade white", FillTri888TexShadeBilinear, 0xFFFFFFFF, 0x00808080, kWhite, kWhite,
       0xFFFBFBFB},
      {"Shade alpha 128",
       FillTri888TexShadeBilinear,
       0xFFFFFFFF,
       0x00808080,
       kWhite,
       {128, 255, 255, 255},
       0xFFBEBEBE},
      {"Shade alpha 0",
       FillTri888TexShadeBilinear,
       0xFFFFFFFF,
       0x00808080,
       kWhite,
       {0, 255, 255, 255},
       0xFF7F7F7F},
      {"ShadeTint halves", FillTri888TexShadeTintBilinear, 0xFFFFFFFF, 0x00808080, colour128,
       kWhite, 0xFF7E7E7E},
      {"ShadeTint white", FillTri888TexShadeTintBilinear, 0xFFFFFFFF, 0x00808080, kWhite, kWhite,
       0xFFF9F9F9},
  });
}

// Sampling at a centre costs one step of alpha, so the limits seen from the texel move up by one:
// 9 leaves the pixel and 10 mixes, 240 mixes and 241 stores. The low limit looks at the sample and
// not at the tinted weight, which is why an opaque texel with tint alpha 8 still mixes at weight
// 7.
TEST(Fill888, BilinearWithBlending) {
  Check({
      {"alpha 9 leaves the pixel", FillTri888TexBlendBilinear, 0x09FFFFFF, 0x00808080, kWhite,
       kWhite, 0x00808080},
      {"alpha 10 mixes", FillTri888TexBlendBilinear, 0x0AFFFFFF, 0x00808080, kWhite, kWhite,
       0xFF838383},
      {"alpha 240 mixes", FillTri888TexBlendBilinear, 0xF0FFFFFF, 0x00808080, kWhite, kWhite,
       0xFFF6F6F6},
      {"alpha 241 stores", FillTri888TexBlendBilinear, 0xF1FFFFFF, 0x00808080, kWhite, kWhite,
       0xFFEFEFEF},
      {"opaque white at a centre", FillTri888TexBlendBilinear, 0xFFFFFFFF, 0, kWhite, kWhite,
       0xFFFDFDFD},
      {"opaque white between four", FillTri888TexBlendBilinear, 0xFFFFFFFF, 0, kWhite, kWhite,
       0xFFFBFBFB, 0x20000, 0x20000},
      {"half red over a colour", FillTri888TexBlendBilinear, 0x80FF0000, 0x12345678, kWhite, kWhite,
       0xFF982B3C},
      {"outside the texture leaves the pixel", FillTri888TexBlendBilinear, 0xFFFFFFFF, 0x12345678,
       kWhite, kWhite, 0x12345678, 0x70000, 0x70000},
      {"Shade white", FillTri888TexBlendShadeBilinear, 0xFFFFFFFF, 0, kWhite, kWhite, 0xFFFBFBFB},
      {"Tint alpha 0",
       FillTri888TexBlendTintBilinear,
       0xFFFFFFFF,
       0x00808080,
       {0, 255, 255, 255},
       kWhite,
       0xFF7F7F7F},
      {"Shade alpha 0",
       FillTri888TexBlendShadeBilinear,
       0xFFFFFFFF,
       0x00808080,
       kWhite,
       {0, 255, 255, 255},
       0xFF7F7F7F},
      {"Tint alpha 8 mixes at 7",
       FillTri888TexBlendTintBilinear,
       0xFFFFFFFF,
       0x00808080,
       {8, 255, 255, 255},
       kWhite,
       0xFF838383},
      {"ShadeTint halves",
       FillTri888TexBlendShadeTintBilinear,
       0xFFFFFFFF,
       0x00808080,
       {128, 128, 128, 128},
       kWhite,
       0xFF7E7E7E},
  });
}

// Next to a vertex whose channel is 0 the walk's truncations can leave an
// interpolant a few units below zero; read as unsigned it would give a huge
// factor and stray opaque pixels. It counts as 0.
TEST(Fill888, NegativeInterpolantsCountAsZero) {
  // Each routine listed takes its factors from the vertex channels, so each one meets the negative
  // values.
  struct Routine {
    const char* name;
    TriangleFillRoutine fill;
  } routines[] = {
      {"TexShade", FillTri888TexShade},
      {"TexShadeTint", FillTri888TexShadeTint},
      {"TexBlendShade", FillTri888TexBlendShade},
      {"TexShadeBilinear", FillTri888TexShadeBilinear},
      {"TexBlendShadeBilinear", FillTri888TexBlendShadeBilinear},
      {"Shade", FillTri888Shade},
  };
  // Opaque white texels make a wrong factor obvious: any weight or colour read as huge would come
  // out bright instead of near the dark destination.
  std::vector<uint32_t> texels(16, 0xFFFFFFFF);
  const RasterTexture texture{texels.data(), 14, 0x30000, 0x30000, 4, 16, 4};
  // A full tint keeps the ShadeTint routine from hiding a bad vertex factor behind a small tint.
  const RasterColor color{255, 255, 255, 255};
  for (const Routine& r : routines) {
    // Alpha and colour slightly below zero at every vertex: the whole
    // triangle sees the same negative interpolant.
    RasterVertex vertices[3] = {
        {0, 0, -3, -3, -3, -3, 0x18000, 0x18000},
        {8 << 16, 0, -3, -3, -3, -3, 0x18000, 0x18000},
        {0, 8 << 16, -3, -3, -3, -3, 0x18000, 0x18000},
    };
    // An 8 by 8 target, refilled for each routine so that one result can't carry over to the next.
    // The pitch of 32 passed below is in bytes, 8 pixels of 4 bytes, so dest[9] is pixel (1, 1),
    // inside the triangle.
    std::vector<uint32_t> dest(64, 0x00404040);
    // Weight 0 gives 0x40 * 255 / 256 = 63 (0x3F) with alpha 0xFF where the routine mixes. The
    // untextured Shade skips at alpha 8 or less and keeps 0x00404040, so the check accepts both
    // values.
    r.fill(vertices, dest.data(), 32, &texture, &color);
    // Weight 0 mixes the destination down one step, or leaves it; it never
    // stores a bright pixel.
    EXPECT_TRUE(dest[9] == 0x00404040u || dest[9] == 0xFF3F3F3Fu)
        << r.name << std::hex << " 0x" << dest[9];
  }
}

}  // namespace
}  // namespace Quib
