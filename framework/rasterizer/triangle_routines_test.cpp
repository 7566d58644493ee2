#include "framework/rasterizer/triangle_routines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/rasterizer/fill_routines_888.h"
#include "framework/rasterizer/reference_model.h"

namespace Quib {
namespace {

class TriangleRoutines : public ::testing::Test {
 protected:
  void SetUp() override { InitTriangleRoutines(); }
};

TEST_F(TriangleRoutines, Every888EntryHoldsItsNamedRoutine) {
  struct Entry {
    int offset;
    TriangleFillRoutine routine;
  } entries[] = {
      {0x00, FillTri32Flat},         {0x01, FillTri32Flat},
      {0x02, FillTri32Flat},         {0x03, FillTri32Flat},
      {0x04, FillTri888Shade},       {0x05, FillTri888Shade},
      {0x06, FillTri888ShadeTint},   {0x07, FillTri888ShadeTint},
      {0x08, FillTri32Flat},         {0x09, FillTri32Flat},
      {0x0A, FillTri32Flat},         {0x0B, FillTri32Flat},
      {0x0C, FillTri888Shade},       {0x0D, FillTri888Shade},
      {0x0E, FillTri888ShadeTint},   {0x0F, FillTri888ShadeTint},
      {0x10, FillTri8888Tex},        {0x11, FillTri8888TexBilinear},
      {0x12, FillTri888TexTint},     {0x13, FillTri888TexTintBilinear},
      {0x14, FillTri888TexShade},    {0x15, FillTri888TexShadeBilinear},
      {0x16, FillTri888TexShadeTint}, {0x17, FillTri888TexShadeTintBilinear},
      {0x18, FillTri888TexBlend},    {0x19, FillTri888TexBlendBilinear},
      {0x1A, FillTri888TexBlendTint}, {0x1B, FillTri888TexBlendTintBilinear},
      {0x1C, FillTri888TexBlendShade}, {0x1D, FillTri888TexBlendShadeBilinear},
      {0x1E, FillTri888TexBlendShadeTint}, {0x1F, FillTri888TexBlendShadeTintBilinear},
  };
  for (const Entry& e : entries) {
    const bool textured = e.offset & kFeatureTextured;
    const bool blended = e.offset & kFeatureBlended;
    const bool shaded = e.offset & kFeatureShaded;
    const bool tinted = e.offset & kFeatureTinted;
    const bool bilinear = e.offset & kFeatureBilinear;
    const int index =
        TriangleRoutineIndex(textured, blended, shaded, tinted, kPixelFormat888, bilinear);
    EXPECT_EQ(index, 0x20 + e.offset);
    EXPECT_EQ(TriangleRoutineAt(index), e.routine) << std::hex << "entry 0x" << index;
  }
  // The opaque textured entries are the same routines in both 32-bit blocks.
  EXPECT_EQ(TriangleRoutineAt(0x10), FillTri8888Tex);
  EXPECT_EQ(TriangleRoutineAt(0x11), FillTri8888TexBilinear);
}

TEST_F(TriangleRoutines, IndexOfFlagsAndFormats) {
  EXPECT_EQ(TriangleRoutineIndex(true, true, true, true, kPixelFormat565, true), 0x5F);
  EXPECT_EQ(TriangleRoutineIndex(true, false, false, false, kPixelFormat8888, false), 0x10);
  EXPECT_EQ(TriangleRoutineIndex(true, false, false, false, kPixelFormat888, false), 0x30);
  EXPECT_EQ(TriangleRoutineIndex(false, false, true, true, kPixelFormat555, false), 0x66);
  for (int32_t format : {0, 0x8880, 0x565 + 1, -1, 0x1555}) {
    EXPECT_EQ(TriangleRoutineIndex(true, false, false, false, format, false), -1) << format;
  }
  for (int i = 0; i < kTriangleRoutineCount; ++i) {
    EXPECT_NE(TriangleRoutineAt(i), nullptr) << "every entry holds a routine: " << i;
  }
}

// An unknown format used to select the 4-byte routines of the 0x8888 block and
// write past a narrower destination; it draws nothing.
TEST_F(TriangleRoutines, UnknownPixelFormatDrawsNothing) {
  std::vector<uint32_t> texels(16, 0xFFFFFFFF);
  const RasterTexture texture{texels.data(), 14, 0, 0, 4, 16, 4};
  const RasterColor color{255, 255, 255, 255};
  const RasterVertex vertices[3] = {{0, 0, 0, 0, 0, 0, 0, 0},
                                    {8 << 16, 0, 0, 0, 0, 0, 4 << 16, 0},
                                    {0, 8 << 16, 0, 0, 0, 0, 0, 4 << 16}};
  for (int32_t format : {0, 0x8880, 0x1234, 0x888 | 0x10000}) {
    std::vector<uint16_t> dest(64, 0x1234);
    RunTriangleRoutine(true, false, false, false, vertices, dest.data(), 16, &texture, &color,
                       format, false);
    for (uint16_t p : dest) ASSERT_EQ(p, 0x1234) << std::hex << format;
  }
  std::vector<uint32_t> dest(64, 0);
  RunTriangleRoutine(true, false, false, false, vertices, dest.data(), 32, &texture, &color,
                     kPixelFormat888, false);
  EXPECT_EQ(dest[9], 0xFFFFFFFFu) << "a known format draws";
}

// Random triangles, textures, colours and destinations: every 0x888 entry draws
// exactly what the reference model draws.
TEST_F(TriangleRoutines, Every888EntryMatchesTheReferenceModel) {
  std::mt19937 random(1234);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  constexpr int kWidth = 40, kHeight = 30;
  const int texW = 7, texH = 5;
  std::vector<uint32_t> texels(texW * texH);
  const RasterTexture texture{texels.data(), 14, (texW - 1) << 16, (texH - 1) << 16,
                              texW, texW * texH, texH};
  int differences = 0;
  for (int offset = 0; offset < 32; ++offset) {
    const TriangleFillRoutine routine = TriangleRoutineAt(0x20 + offset);
    for (int scene = 0; scene < 60; ++scene) {
      for (uint32_t& t : texels) {
        // Alphas cluster round the thresholds 8 and 240 as well as 0 and 255.
        const int alphas[] = {0, 8, 9, 128, 239, 240, 241, 255, uniform(0, 255)};
        t = (static_cast<uint32_t>(alphas[uniform(0, 8)]) << 24) |
            static_cast<uint32_t>(uniform(0, 0xFFFFFF));
      }
      const RasterColor color{uniform(0, 255), uniform(0, 255), uniform(0, 255),
                              uniform(0, 255)};
      RasterVertex vertices[3];
      for (RasterVertex& v : vertices) {
        v.x = uniform(0, (kWidth - 1) << 16);
        v.y = uniform(0, (kHeight - 1) << 16);
        v.a = uniform(0, 255) << 16;
        v.r = uniform(0, 255) << 16;
        v.g = uniform(0, 255) << 16;
        v.b = uniform(0, 255) << 16;
        if (uniform(0, 3) == 0) v.a = v.r = 0;  // zero channels invite drift below 0
        v.u = uniform(-2 << 16, (texW + 2) << 16);
        v.v = uniform(-2 << 16, (texH + 2) << 16);
      }
      std::vector<uint32_t> fast(kWidth * kHeight), slow;
      for (uint32_t& p : fast) p = static_cast<uint32_t>(uniform(0, 0x7FFFFFFF)) * 2u;
      slow = fast;
      routine(vertices, fast.data(), kWidth * 4, &texture, &color);
      Reference::FillTriangle888(offset, vertices, slow.data(), kWidth * 4, texture, color);
      if (fast != slow) {
        ++differences;
        ADD_FAILURE() << std::hex << "entry 0x" << 0x20 + offset << " scene " << std::dec
                      << scene;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace Quib
