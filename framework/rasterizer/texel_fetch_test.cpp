/*
 * Checks the texel fetches against results worked out by hand, on small textures built in memory.
 * The cases concentrate on coordinates outside the texture, where a linear index may land in a
 * neighbouring row or past the end.
 */
#include "framework/rasterizer/texel_fetch.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quib {
namespace {

// The result points into the vector, which must outlive it. The three zeros are fields the fetches
// do not read.
RasterTexture Texture(const std::vector<uint32_t>& texels, int width) {
  const int height = static_cast<int>(texels.size()) / width;
  return {texels.data(), 0, 0, 0, width, width * height, height};
}

TEST(TexelFetch, FixedIntegerPartFloorsForEitherSign) {
  const struct {
    int32_t in, out;
  } cases[] = {{0, 0},
               {0x4000, 0},
               {0x18000, 0x10000},
               {-1, -0x10000},
               {-0x10000, -0x10000},
               {-0x10001, -0x20000},
               {0x7FFFFFFF, 0x7FFF0000}};
  for (const auto& c : cases) EXPECT_EQ(FixedIntegerPart(c.in), c.out) << c.in;
}

TEST(TexelFetch, NearestReadsByLinearIndexOnly) {
  std::vector<uint32_t> texels(64);
  for (int i = 0; i < 64; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i);
  const RasterTexture t = Texture(texels, 8);
  // Column 2 of row 1 is index 8 + 2 = 10; the fraction of u is dropped.
  EXPECT_EQ(Raster::FetchNearest(t, 0x2FFFF, 0x10000), 0xFF00000Au);
  EXPECT_EQ(Raster::FetchNearest(t, 8 << 16, 0), 0xFF000008u) << "u past the row reads the next";
  EXPECT_EQ(Raster::FetchNearest(t, -1, 0), 0u) << "column 65535 is past the size";
  // Row 8 gives index 64, equal to the size and so just out of bounds.
  EXPECT_EQ(Raster::FetchNearest(t, 0, 8 << 16), 0u);
  EXPECT_EQ(Raster::FetchNearest(t, 0, -1), 0u);

  std::vector<uint32_t> big(256 * 256, 0xFF000000u);
  big.back() = 0xFF123456u;
  EXPECT_EQ(Raster::FetchNearest(Texture(big, 256), -1, 0), 0xFF123456u)
      << "u = -1 in row 0 of a 256-wide texture is index 65535";
}

// Half way to the clear texel, the opaque one has weight 32766: alpha is 255 * 32766 >> 16 = 127
// and colour 255 * 127 >> 8 = 126. One unit right of the centre matches the centre because the
// fraction's lowest bit is discarded.
TEST(TexelFetch, BilinearWorkedValues) {
  const uint32_t white = 0xFFFFFFFF;
  const std::vector<uint32_t> whiteClear = {white, 0x00FFFFFF};
  const std::vector<uint32_t> blueRed = {0xFF0000FF, 0x00FF0000};
  std::vector<uint32_t> allWhite(16, white);
  const struct {
    const char* what;
    const std::vector<uint32_t>* texels;
    int width;
    int32_t u, v;
    uint32_t expected;
  } cases[] = {
      {"half way to a clear texel", &whiteClear, 2, 0x10000, 0x8000, 0x7F7E7E7E},
      {"clear red never bleeds", &blueRed, 2, 0x10000, 0x8000, 0x7F00007E},
      {"texel centre", &allWhite, 4, 0x18000, 0x18000, 0xFEFDFDFD},
      {"one unit right of the centre", &allWhite, 4, 0x18001, 0x18000, 0xFEFDFDFD},
      {"top edge fades", &allWhite, 4, 0x18000, 0, 0x7F7E7E7E},
      {"far above the texture", &allWhite, 4, 0x18000, -0x8001, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SampleTextureBilinear(c.u, c.v, Texture(*c.texels, c.width)), c.expected) << c.what;
  }
}

TEST(TexelFetch, BilinearNeighboursPastARowEndComeFromTheAdjacentRow) {
  // 2x3 texture: only the first texel of row 1 is opaque.
  std::vector<uint32_t> texels = {0, 0, 0xFFFFFFFF, 0, 0, 0};
  const RasterTexture t = Texture(texels, 2);
  // Right of the last column centre of row 0: T10 is the first texel of row 1.
  const uint32_t s = SampleTextureBilinear(0x20000, 0x8000, t);
  // The sample sits between indices 1 and 2, and index 2 supplies half the weight.
  EXPECT_EQ(s, 0x7F7E7E7Eu);
  // Left of the first column centre of row 2: T00 is the last texel of row 1.
  EXPECT_EQ(SampleTextureBilinear(0, 0x28000, t), 0u);
  // Writing an element does not reallocate the vector, so t sees the new texel. Column -1 of row 2
  // is index 2 * 2 - 1 = 3.
  texels[3] = 0xFFFFFFFF;
  EXPECT_EQ(SampleTextureBilinear(0, 0x28000, t), 0x7F7E7E7Eu);
}

}  // namespace
}  // namespace Quib
