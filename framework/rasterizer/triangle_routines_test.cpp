/*
 * Checks the routine table from two sides: which function each entry holds, and which pixels each
 * entry draws. ExpectBlock takes the four lists of named routines through the index calculation,
 * so a wrong bit layout and a misplaced routine both show. The later tests go through
 * RunTriangleRoutine, first with formats it must refuse, then with random scenes whose result is
 * compared word for word with Reference::FillTriangle. The table must be filled before a lookup or
 * a draw, which the fixture does ahead of each test.
 */
#include "framework/rasterizer/triangle_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/rasterizer/fill_routines_16.h"
#include "framework/rasterizer/fill_routines_888.h"
#include "framework/rasterizer/fill_routines_8888.h"
#include "framework/rasterizer/reference_model.h"

namespace Quib {
namespace {

// A lookup gives null and a draw does nothing while the table is empty, so the table is filled
// before each test. Filling it again stores the same routines, so the tests do not depend on their
// order.
class TriangleRoutines : public ::testing::Test {
 protected:
  void SetUp() override { InitTriangleRoutines(); }
};

// One expected entry: the feature bits as a number from 0x00 to 0x1F, counted from the start of
// the format's block, and the routine that belongs there.
struct NamedEntry {
  int offset;
  TriangleFillRoutine routine;
};

// Splits each offset into its feature flags and lets TriangleRoutineIndex join them again, so the
// lookup starts from flags as a draw does. Offset 0x16 is textured, shaded and tinted; in the
// block at 0x40 it must give index 0x56. A list has to name each offset from 0x00 to 0x1F once,
// since the size check counts entries and does not compare offsets. A failed size check leaves
// only this helper; the calling test runs on.
void ExpectBlock(int32_t format, int block, const std::vector<NamedEntry>& entries) {
  ASSERT_EQ(entries.size(), 32u);
  for (const NamedEntry& e : entries) {
    const bool textured = e.offset & kFeatureTextured;
    const bool blended = e.offset & kFeatureBlended;
    const bool shaded = e.offset & kFeatureShaded;
    const bool tinted = e.offset & kFeatureTinted;
    const bool bilinear = e.offset & kFeatureBilinear;
    const int index = TriangleRoutineIndex(textured, blended, shaded, tinted, format, bilinear);
    EXPECT_EQ(index, block + e.offset);
    EXPECT_EQ(TriangleRoutineAt(index), e.routine) << std::hex << "entry 0x" << index;
  }
}

// Without a texture the blended and bilinear bits do not change the routine, and tint matters only
// together with shading: 0x02 is flat, 0x06 is shaded and tinted. With a texture all 16
// combinations have different routines.
TEST_F(TriangleRoutines, Every888EntryHoldsItsNamedRoutine) {
  ExpectBlock(kPixelFormat888, 0x20,
              {
                  {0x00, FillTri32Flat},
                  {0x01, FillTri32Flat},
                  {0x02, FillTri32Flat},
                  {0x03, FillTri32Flat},
                  {0x04, FillTri888Shade},
                  {0x05, FillTri888Shade},
                  {0x06, FillTri888ShadeTint},
                  {0x07, FillTri888ShadeTint},
                  {0x08, FillTri32Flat},
                  {0x09, FillTri32Flat},
                  {0x0A, FillTri32Flat},
                  {0x0B, FillTri32Flat},
                  {0x0C, FillTri888Shade},
                  {0x0D, FillTri888Shade},
                  {0x0E, FillTri888ShadeTint},
                  {0x0F, FillTri888ShadeTint},
                  {0x10, FillTri8888Tex},
                  {0x11, FillTri8888TexBilinear},
                  {0x12, FillTri888TexTint},
                  {0x13, FillTri888TexTintBilinear},
                  {0x14, FillTri888TexShade},
                  {0x15, FillTri888TexShadeBilinear},
                  {0x16, FillTri888TexShadeTint},
                  {0x17, FillTri888TexShadeTintBilinear},
                  {0x18, FillTri888TexBlend},
                  {0x19, FillTri888TexBlendBilinear},
                  {0x1A, FillTri888TexBlendTint},
                  {0x1B, FillTri888TexBlendTintBilinear},
                  {0x1C, FillTri888TexBlendShade},
                  {0x1D, FillTri888TexBlendShadeBilinear},
                  {0x1E, FillTri888TexBlendShadeTint},
                  {0x1F, FillTri888TexBlendShadeTintBilinear},
              });
  // The opaque textured entries are the same routines in both 32-bit blocks.
  EXPECT_EQ(TriangleRoutineAt(0x10), FillTri8888Tex);
  EXPECT_EQ(TriangleRoutineAt(0x11), FillTri8888TexBilinear);
}

// This block starts at 0, so an entry's index equals its offset. The flat routine fills eight of
// the entries, 0x00 to 0x03 and 0x08 to 0x0B.
TEST_F(TriangleRoutines, Every8888EntryHoldsItsNamedRoutine) {
  ExpectBlock(kPixelFormat8888, 0x00,
              {
                  {0x00, FillTri32Flat},
                  {0x01, FillTri32Flat},
                  {0x02, FillTri32Flat},
                  {0x03, FillTri32Flat},
                  {0x04, TriFillGouraud8888},
                  {0x05, TriFillGouraud8888},
                  {0x06, TriFillGouraudModulate8888},
                  {0x07, TriFillGouraudModulate8888},
                  {0x08, FillTri32Flat},
                  {0x09, FillTri32Flat},
                  {0x0A, FillTri32Flat},
                  {0x0B, FillTri32Flat},
                  {0x0C, TriFillGouraud8888},
                  {0x0D, TriFillGouraud8888},
                  {0x0E, TriFillGouraudModulate8888},
                  {0x0F, TriFillGouraudModulate8888},
                  {0x10, FillTri8888Tex},
                  {0x11, FillTri8888TexBilinear},
                  {0x12, TriFillTexModulate8888},
                  {0x13, TriFillTexBilinearModulate8888},
                  {0x14, TriFillTexGouraud8888},
                  {0x15, TriFillTexBilinearGouraud8888},
                  {0x16, TriFillTexGouraudModulate8888},
                  {0x17, TriFillTexBilinearGouraudModulate8888},
                  {0x18, TriFillTexBlend8888},
                  {0x19, TriFillTexBlendBilinear8888},
                  {0x1A, TriFillTexBlendModulate8888},
                  {0x1B, TriFillTexBlendBilinearModulate8888},
                  {0x1C, TriFillTexBlendGouraud8888},
                  {0x1D, TriFillTexBlendBilinearGouraud8888},
                  {0x1E, TriFillTexBlendGouraudModulate8888},
                  {0x1F, TriFillTexBlendBilinearGouraudModulate8888},
              });
}

// Entries that differ only in a bit the routine ignores are still listed one by one, because the
// dispatcher does not merge them: 0x44 and 0x45 are separate slots that must both hold
// FillTri565Shade.
TEST_F(TriangleRoutines, Every565EntryHoldsItsNamedRoutine) {
  ExpectBlock(kPixelFormat565, 0x40,
              {
                  {0x00, FillTri16Flat},
                  {0x01, FillTri16Flat},
                  {0x02, FillTri16Flat},
                  {0x03, FillTri16Flat},
                  {0x04, FillTri565Shade},
                  {0x05, FillTri565Shade},
                  {0x06, FillTri565ShadeTint},
                  {0x07, FillTri565ShadeTint},
                  {0x08, FillTri16Flat},
                  {0x09, FillTri16Flat},
                  {0x0A, FillTri16Flat},
                  {0x0B, FillTri16Flat},
                  {0x0C, FillTri565Shade},
                  {0x0D, FillTri565Shade},
                  {0x0E, FillTri565ShadeTint},
                  {0x0F, FillTri565ShadeTint},
                  {0x10, FillTri565Tex},
                  {0x11, FillTri565TexBilinear},
                  {0x12, FillTri565TexTint},
                  {0x13, FillTri565TexTintBilinear},
                  {0x14, FillTri565TexShade},
                  {0x15, FillTri565TexShadeBilinear},
                  {0x16, FillTri565TexShadeTint},
                  {0x17, FillTri565TexShadeTintBilinear},
                  {0x18, FillTri565TexBlend},
                  {0x19, FillTri565TexBlendBilinear},
                  {0x1A, FillTri565TexBlendTint},
                  {0x1B, FillTri565TexBlendTintBilinear},
                  {0x1C, FillTri565TexBlendShade},
                  {0x1D, FillTri565TexBlendShadeBilinear},
                  {0x1E, FillTri565TexBlendShadeTint},
                  {0x1F, FillTri565TexBlendShadeTintBilinear},
              });
}

// The last block, ending at 0x60 + 0x1F = 0x7F. Pixels of 555 and 565 are both two bytes wide but
// place their colour bits differently, so only the flat routine may be common to the two blocks.
TEST_F(TriangleRoutines, Every555EntryHoldsItsNamedRoutine) {
  ExpectBlock(kPixelFormat555, 0x60,
              {
                  {0x00, FillTri16Flat},
                  {0x01, FillTri16Flat},
                  {0x02, FillTri16Flat},
                  {0x03, FillTri16Flat},
                  {0x04, FillTri555Shade},
                  {0x05, FillTri555Shade},
                  {0x06, FillTri555ShadeTint},
                  {0x07, FillTri555ShadeTint},
                  {0x08, FillTri16Flat},
                  {0x09, FillTri16Flat},
                  {0x0A, FillTri16Flat},
                  {0x0B, FillTri16Flat},
                  {0x0C, FillTri555Shade},
                  {0x0D, FillTri555Shade},
                  {0x0E, FillTri555ShadeTint},
                  {0x0F, FillTri555ShadeTint},
                  {0x10, FillTri555Tex},
                  {0x11, FillTri555TexBilinear},
                  {0x12, FillTri555TexTint},
                  {0x13, FillTri555TexTintBilinear},
                  {0x14, FillTri555TexShade},
                  {0x15, FillTri555TexShadeBilinear},
                  {0x16, FillTri555TexShadeTint},
                  {0x17, FillTri555TexShadeTintBilinear},
                  {0x18, FillTri555TexBlend},
                  {0x19, FillTri555TexBlendBilinear},
                  {0x1A, FillTri555TexBlendTint},
                  {0x1B, FillTri555TexBlendTintBilinear},
                  {0x1C, FillTri555TexBlendShade},
                  {0x1D, FillTri555TexBlendShadeBilinear},
                  {0x1E, FillTri555TexBlendShadeTint},
                  {0x1F, FillTri555TexBlendShadeTintBilinear},
              });
}

TEST_F(TriangleRoutines, EveryTexturedEntryHasItsOwnRoutine) {
  // Only 0x30 and 0x31 share the routines of 0x10 and 0x11; the untextured
  // entries share theirs within a block, and the flat routine across the two
  // 32-bit and the two 16-bit blocks.
  for (int a = 0; a < kTriangleRoutineCount; ++a) {
    // Starting b at a + 1 visits each pair once with a below b, so the two shared pairs need
    // testing in one order only.
    for (int b = a + 1; b < kTriangleRoutineCount; ++b) {
      if (!(a & kFeatureTextured) || !(b & kFeatureTextured)) continue;
      const bool shared = (a == 0x10 && b == 0x30) || (a == 0x11 && b == 0x31);
      // Comparing the equality with shared checks both directions: the two excepted pairs must be
      // equal and the other textured pairs must differ.
      EXPECT_EQ(TriangleRoutineAt(a) == TriangleRoutineAt(b), shared)
          << std::hex << "0x" << a << " and 0x" << b;
    }
  }
  // Samples of the untextured entries across blocks: flat is common to 565 and 555, shading is
  // separate for each format, and the 32-bit flat routine is not the 16-bit one.
  EXPECT_EQ(TriangleRoutineAt(0x40), TriangleRoutineAt(0x60));
  EXPECT_NE(TriangleRoutineAt(0x44), TriangleRoutineAt(0x64));
  EXPECT_NE(TriangleRoutineAt(0x04), TriangleRoutineAt(0x24));
  EXPECT_NE(TriangleRoutineAt(0x00), TriangleRoutineAt(0x40));
}

TEST_F(TriangleRoutines, IndexOfFlagsAndFormats) {
  // All five feature bits add up to 0x1F, and the 565 block starts at 0x40.
  EXPECT_EQ(TriangleRoutineIndex(true, true, true, true, kPixelFormat565, true), 0x5F);
  EXPECT_EQ(TriangleRoutineIndex(true, false, false, false, kPixelFormat8888, false), 0x10);
  EXPECT_EQ(TriangleRoutineIndex(true, false, false, false, kPixelFormat888, false), 0x30);
  // 0x60 for the block, plus 0x04 for shaded and 0x02 for tinted.
  EXPECT_EQ(TriangleRoutineIndex(false, false, true, true, kPixelFormat555, false), 0x66);
  // Near misses are included: 0x1555 ends in the same digits as 0x555, and 0x566 is one above
  // 0x565. The whole number has to match.
  for (int32_t format : {0, 0x8880, 0x565 + 1, -1, 0x1555}) {
    EXPECT_EQ(TriangleRoutineIndex(true, false, false, false, format, false), -1) << format;
  }
  // Indexes are used directly here, so the result does not depend on the flag calculation.
  for (int i = 0; i < kTriangleRoutineCount; ++i) {
    EXPECT_NE(TriangleRoutineAt(i), nullptr) << "every entry holds a routine: " << i;
  }
}

// An unknown format used to select the 4-byte routines of the 0x8888 block and
// write past a narrower destination; it draws nothing.
TEST_F(TriangleRoutines, UnknownPixelFormatDrawsNothing) {
  // Opaque white texels, so a routine that ran by mistake would visibly replace the 0x1234 pixels
  // it covers.
  std::vector<uint32_t> texels(16, 0xFFFFFFFF);
  const RasterTexture texture{texels.data(), 14, 0, 0, 4, 16, 4};
  const RasterColor color{255, 255, 255, 255};
  const RasterVertex vertices[3] = {{0, 0, 0, 0, 0, 0, 0, 0},
                                    {8 << 16, 0, 0, 0, 0, 0, 4 << 16, 0},
                                    {0, 8 << 16, 0, 0, 0, 0, 0, 4 << 16}};
  // The last value carries 0x888 in its low 16 bits, so a comparison that dropped the upper half
  // would accept it.
  for (int32_t format : {0, 0x8880, 0x1234, 0x888 | 0x10000}) {
    std::vector<uint16_t> dest(64, 0x1234);
    RunTriangleRoutine(true, false, false, false, vertices, dest.data(), 16, &texture, &color,
                       format, false);
    for (uint16_t p : dest) ASSERT_EQ(p, 0x1234) << std::hex << format;
  }
  // Control run with the same triangle on 8 by 8 four-byte pixels. Without it the test would also
  // pass if the triangle covered nothing or the table were empty. Pixel 9 is row 1, column 1,
  // inside that row's span of columns 0 to 6.
  std::vector<uint32_t> dest(64, 0);
  RunTriangleRoutine(true, false, false, false, vertices, dest.data(), 32, &texture, &color,
                     kPixelFormat888, false);
  EXPECT_EQ(dest[9], 0xFFFFFFFFu) << "a known format draws";
}

// Random triangles, textures, colours and destinations: every entry of the
// table, reached through the dispatcher, draws exactly what the reference model
// draws. Rows are padded beyond the drawn width, and the padding must survive;
// pitches include an odd one, whose last byte the rows do not use.
TEST_F(TriangleRoutines, EveryEntryMatchesTheReferenceModel) {
  // The fixed seed makes a failing scene come back on the next run. The standard leaves the
  // distribution's algorithm open, so another standard library may produce other scenes from the
  // same seed.
  std::mt19937 random(1234);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  constexpr int kWidth = 40, kHeight = 30;
  // The pixel size decides the row and buffer sizes. The block start goes only into the failure
  // message, since the dispatcher works out its own index from the id and the flags.
  struct Format {
    int32_t id;
    int block;
    int pixelSize;
  } formats[] = {{kPixelFormat8888, 0x00, 4},
                 {kPixelFormat888, 0x20, 4},
                 {kPixelFormat565, 0x40, 2},
                 {kPixelFormat555, 0x60, 2}};
  int differences = 0;
  for (const Format& format : formats) {
    // Tight rows, rows padded by a few pixels, and an odd pitch of 641 bytes.
    for (int32_t pitch : {kWidth * format.pixelSize, kWidth * format.pixelSize + 12, 641}) {
      // The division drops the odd byte just as the walk's shift of the pitch does: 641 bytes give
      // 160 four-byte or 320 two-byte pixels per row. If the two disagreed, the padding check
      // below would look at the wrong columns.
      const int rowPixels = pitch / format.pixelSize;
      const int drawWidth = std::min(kWidth, rowPixels);
      // Size in 16-bit words, the unit that suits both pixel sizes: a tight 32-bit buffer is 40 *
      // 30 * 4 / 2 = 2400 words.
      const size_t words = static_cast<size_t>(rowPixels) * kHeight * format.pixelSize / 2;
      for (int offset = 0; offset < 32; ++offset) {
        const int index = format.block + offset;
        for (int scene = 0; scene < 12; ++scene) {
          // Sizes go down to a single texel, where the last column and the last row are both 0.
          const int texW = uniform(1, 9), texH = uniform(1, 7);
          std::vector<uint32_t> texels(texW * texH);
          for (uint32_t& t : texels) {
            // Alphas cluster round the thresholds 8 and 240 as well as 0 and 255.
            const int alphas[] = {0, 8, 9, 10, 128, 239, 240, 241, 242, 255, uniform(0, 255)};
            t = (static_cast<uint32_t>(alphas[uniform(0, 10)]) << 24) |
                static_cast<uint32_t>(uniform(0, 0xFFFFFF));
          }
          // The third and fourth values are the last column and row in 16.16, so a texture 9
          // texels wide gets 8 << 16.
          const RasterTexture texture{texels.data(), 14,  (texW - 1) << 16, (texH - 1) << 16, texW,
                                      texW * texH,   texH};
          const int drawAlphas[] = {0, 8, 128, 240, 241, 255, uniform(0, 255)};
          const RasterColor color{drawAlphas[uniform(0, 6)], uniform(0, 255), uniform(0, 255),
                                  uniform(0, 255)};
          RasterVertex vertices[3];
          for (RasterVertex& v : vertices) {
            // Positions have random fractions but stay within columns 0 to 39 and rows 0 to 29,
            // which keeps the drawing inside the buffer even with the walk's span slack. A vertex
            // at x = 39.0 limits spans to the round-up of 39.0 + 0x7FFF / 65536, which is 40 and
            // exclusive, so column 39 is the last one.
            v.x = uniform(0, (drawWidth - 1) << 16);
            v.y = uniform(0, (kHeight - 1) << 16);
            const int vertexAlphas[] = {0, 8, 9, 240, 241, 255, uniform(0, 255)};
            v.a = vertexAlphas[uniform(0, 6)] << 16;
            v.r = uniform(0, 255) << 16;
            v.g = uniform(0, 255) << 16;
            v.b = uniform(0, 255) << 16;
            if (uniform(0, 3) == 0) v.a = v.r = 0;  // zero channels invite drift below 0
            // Coordinates reach two texels beyond the texture on either side, so lookups outside
            // it are compared as well.
            v.u = uniform(-2 << 16, (texW + 2) << 16);
            v.v = uniform(-2 << 16, (texH + 2) << 16);
          }
          // Whole 16-bit words of random content, two guard words past the end.
          std::vector<uint16_t> fast(words + 2), slow;
          for (uint16_t& p : fast) p = static_cast<uint16_t>(uniform(0, 0xFFFF));
          // Both buffers must start with the same content: blending mixes in what is already
          // there, and pixels outside the triangle have to compare equal.
          slow = fast;
          // Kept because comparing fast with slow cannot reveal a stray write that both sides
          // make.
          const std::vector<uint16_t> before = fast;
          const RasterVertex records[3] = {vertices[0], vertices[1], vertices[2]};
          // Each masked bit turns into a bool at the call, so any nonzero value such as 0x10
          // counts as true.
          RunTriangleRoutine(offset & kFeatureTextured, offset & kFeatureBlended,
                             offset & kFeatureShaded, offset & kFeatureTinted, vertices,
                             fast.data(), pitch, &texture, &color, format.id,
                             offset & kFeatureBilinear);
          Reference::FillTriangle(format.id, offset, vertices, slow.data(), pitch, texture, color);
          // Covers the whole buffer, padding and guard words included.
          bool same = fast == slow;
          // Nothing past the drawn width of a row, nor past the last row.
          const int wordsPerPixel = format.pixelSize / 2;
          // Walks only the padding words of each row. With 43 four-byte pixels per row and 40
          // drawn, row 0 checks words 80 to 85; with tight rows the range is empty.
          for (int y = 0; y < kHeight && same; ++y) {
            for (size_t w = static_cast<size_t>(y * rowPixels + drawWidth) * wordsPerPixel;
                 w < static_cast<size_t>((y + 1) * rowPixels) * wordsPerPixel; ++w) {
              same = same && fast[w] == before[w];
            }
          }
          // The two guard words are as wide as one 32-bit pixel, enough to show a span that runs
          // one pixel past the last row.
          same = same && fast[words] == before[words] && fast[words + 1] == before[words + 1];
          // The vertices must come out of both calls unchanged, so all eight fields are compared
          // with the copy.
          same = same && std::equal(vertices, vertices + 3, records, [](auto& a, auto& b) {
                   return a.x == b.x && a.y == b.y && a.a == b.a && a.r == b.r && a.g == b.g &&
                          a.b == b.b && a.u == b.u && a.v == b.v;
                 });
          if (!same) {
            // The failure is recorded without stopping, so one run lists every entry, pitch and
            // scene that differs.
            ++differences;
            ADD_FAILURE() << std::hex << "entry 0x" << index << " pitch " << std::dec << pitch
                          << " scene " << scene;
          }
        }
      }
    }
  }
  // Adds the total to the report, out of 4 formats * 3 pitches * 32 offsets * 12 scenes = 4608
  // comparisons.
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace Quib
