/*
 * These tests draw into small software images and inspect the calls that reach the rasterizer
 * instead of any pixels. The fixture switches to the recording rasterizer and empties the shared
 * call list before each test, then restores what it found. The cases cover the quad geometry and
 * its texture coordinates, the choice of pixel format, sources that must be refused, and triangle
 * lists split into single calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/graphics/rasterize_triangles.h"

namespace Quib {
namespace {

// Every test here draws through the recording rasterizer.
class MemoryImageTransform : public ::testing::Test {
 protected:
  void SetUp() override {
    // One call both switches to recording and yields the rasterizer to restore later.
    previous_ = SetTriangleRasterizer(nullptr);
    ClearRecordedTriangleCalls();
  }
  void TearDown() override {
    // With nothing installed, SetTriangleRasterizer reports RecordTriangleCall. Turning that back
    // into null restores the uninstalled state rather than installing the recorder explicitly.
    SetTriangleRasterizer(previous_ == RecordTriangleCall ? nullptr : previous_);
    ClearRecordedTriangleCalls();
  }
  TriangleRasterizer previous_ = nullptr;
};

void ExpectVertex(const TexVertex& v, float x, float y, float u, float tv, uint32_t color) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.u, u);
  EXPECT_FLOAT_EQ(v.v, tv);
  EXPECT_EQ(v.color, color);
}

TEST_F(MemoryImageTransform, IdentityHandsTheCentredQuadToTheRasterizer) {
  MemoryImage src(nullptr);
  drawtest::Fill(src, 20, 10, 0xFFFFFFFF);
  MemoryImage dest(nullptr);
  drawtest::Fill(dest, 100, 80, 0xFF000000);
  const Color tint(10, 20, 30, 40);
  dest.BlitTransformed(&src, 50, 50, Matrix3x3(), Rect(5, 6, 70, 60), tint, DRAWMODE_ADDITIVE,
                       Rect(0, 0, 20, 10), true);
  ASSERT_EQ(RecordedTriangleCalls().size(), 1u);
  const RasterizeTrianglesCall& call = RecordedTriangleCalls()[0];
  ASSERT_EQ(call.vertices.size(), 4u);
  // The quad covers (40, 45) to (60, 55), half a pixel up and left.
  ExpectVertex(call.vertices[0], 39.5f, 44.5f, 0, 0, 0xFFFFFFFF);
  // The source rectangle is the whole 20 by 10 image, so the texture coordinates run from 0 to 1.
  ExpectVertex(call.vertices[1], 59.5f, 44.5f, 1, 0, 0xFFFFFFFF);
  ExpectVertex(call.vertices[2], 39.5f, 54.5f, 0, 1, 0xFFFFFFFF);
  ExpectVertex(call.vertices[3], 59.5f, 54.5f, 1, 1, 0xFFFFFFFF);
  EXPECT_EQ(call.texture, &src);
  EXPECT_EQ(call.color, tint);
  EXPECT_EQ(call.drawMode, DRAWMODE_ADDITIVE);
  // The clip ends at (75, 66), inside the 100 by 80 destination, so intersecting with the bounds
  // leaves it unchanged.
  EXPECT_EQ(call.clipRect, Rect(5, 6, 70, 60));
  EXPECT_EQ(call.destBits, dest.GetBits());
  EXPECT_EQ(call.destPitch, 400);
  EXPECT_EQ(call.pixelFormat, 0x8888);
  EXPECT_TRUE(call.bilinear);
  EXPECT_FALSE(call.vertexColors);
  EXPECT_TRUE(src.drawn);
}

TEST_F(MemoryImageTransform, MatrixSourceRectangleAndPixelFormat) {
  MemoryImage src(nullptr);
  drawtest::Fill(src, 40, 20, 0xFFFFFFFF);
  MemoryImage dest(nullptr);
  drawtest::Fill(dest, 64, 64, 0xFF000000);
  dest.SetForcedAlphaFlags(false, false);  // 32-bit RGB without alpha
  // Scale 2 and a translation of (3, -1) in the matrix itself.
  Matrix3x3 m;
  m.m[0][0] = 2;
  m.m[1][1] = 2;
  m.m[0][2] = 3;
  m.m[1][2] = -1;
  // The rectangle covers 10 to 18 of 40 across and 5 to 9 of 20 down, hence 0.25 to 0.45 on both
  // axes.
  dest.BlitTransformed(&src, 20, 30, m, Rect(0, 0, 64, 64), Color(255, 255, 255), 0,
                       Rect(10, 5, 8, 4), false);
  ASSERT_EQ(RecordedTriangleCalls().size(), 1u);
  const RasterizeTrianglesCall& call = RecordedTriangleCalls()[0];
  // Corners (+-4, +-2) scaled to (+-8, +-4), moved by (3, -1) and (20 - 0.5, 30 - 0.5).
  ExpectVertex(call.vertices[0], 14.5f, 24.5f, 0.25f, 0.25f, 0xFFFFFFFF);
  ExpectVertex(call.vertices[1], 30.5f, 24.5f, 0.45f, 0.25f, 0xFFFFFFFF);
  ExpectVertex(call.vertices[2], 14.5f, 32.5f, 0.25f, 0.45f, 0xFFFFFFFF);
  ExpectVertex(call.vertices[3], 30.5f, 32.5f, 0.45f, 0.45f, 0xFFFFFFFF);
  // Follows from forcing both alpha flags to false on the destination above.
  EXPECT_EQ(call.pixelFormat, 0x888);
  EXPECT_FALSE(call.bilinear);
}

TEST_F(MemoryImageTransform, RefusedSources) {
  MemoryImage src(nullptr);
  drawtest::Fill(src, 8, 8, 0xFFFFFFFF);
  MemoryImage dest(nullptr);
  drawtest::Fill(dest, 16, 16, 0);
  // Each rectangle leaves the 8 by 8 source on one side: left, top, right (6 + 4 = 10) and bottom
  // (5 + 4 = 9).
  for (const Rect& bad : {Rect(-1, 0, 4, 4), Rect(0, -2, 4, 4), Rect(6, 0, 4, 4), Rect(0, 5, 4, 4)})
    dest.BlitTransformed(&src, 5, 5, Matrix3x3(), Rect(0, 0, 16, 16), Color(255, 255, 255), 0, bad,
                         false);
  // A base Image fails the cast to MemoryImage. Its size is set so that the 4 by 4 rectangle would
  // fit, leaving the type as the reason for refusal.
  Image plainImage;
  plainImage.width = plainImage.height = 8;
  dest.BlitTransformed(&plainImage, 5, 5, Matrix3x3(), Rect(0, 0, 16, 16), Color(255, 255, 255), 0,
                       Rect(0, 0, 4, 4), false);
  const TexVertex tri[3];
  dest.BlitTexturedTriangles(&plainImage, tri, 1, Rect(0, 0, 16, 16), Color(255, 255, 255), 0, 0, 0,
                             false);
  dest.BlitTexturedTriangles(nullptr, tri, 1, Rect(0, 0, 16, 16), Color(255, 255, 255), 0, 0, 0,
                             false);
  EXPECT_TRUE(RecordedTriangleCalls().empty());
  // The mark is set before the cast, so even a refused image carries it.
  EXPECT_TRUE(plainImage.drawn);
}

TEST_F(MemoryImageTransform, TexturedTrianglesOneCallEach) {
  MemoryImage texture(nullptr);
  drawtest::Fill(texture, 8, 8, 0xFFFFFFFF);
  MemoryImage dest(nullptr);
  drawtest::Fill(dest, 32, 32, 0);
  TexVertex tris[6];
  // Every vertex gets its own position, so a wrong index or stride would show up in the comparison
  // below.
  for (int i = 0; i < 6; ++i) {
    tris[i].x = static_cast<float>(i);
    tris[i].y = static_cast<float>(2 * i);
    tris[i].u = 0.1f * i;
    tris[i].v = 0.2f;
  }
  // Index 4 is 3 * 1 + 1, the middle vertex; its two neighbours keep their default colour.
  tris[4].color = 0x80FF0000;  // the second triangle has a vertex colour
  dest.BlitTexturedTriangles(&texture, tris, 2, Rect(1, 2, 20, 20), Color(1, 2, 3, 4),
                             DRAWMODE_NORMAL, 10.5f, -3, true);
  ASSERT_EQ(RecordedTriangleCalls().size(), 2u);
  for (int t = 0; t < 2; ++t) {
    const RasterizeTrianglesCall& call = RecordedTriangleCalls()[t];
    ASSERT_EQ(call.vertices.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      const TexVertex& in = tris[3 * t + k];
      // Compared with the input after the blit, so this would also fail if the offset had been
      // written into the caller's array.
      ExpectVertex(call.vertices[k], in.x + 10.5f, in.y - 3, in.u, in.v, in.color);
    }
    // One coloured vertex is enough for the second triangle, and it must not affect the first.
    EXPECT_EQ(call.vertexColors, t == 1);
    EXPECT_EQ(call.texture, &texture);
    EXPECT_EQ(call.color, Color(1, 2, 3, 4));
    EXPECT_EQ(call.clipRect, Rect(1, 2, 20, 20));
    // 32 pixels at four bytes each.
    EXPECT_EQ(call.destPitch, 128);
    EXPECT_EQ(call.pixelFormat, 0x8888);
    EXPECT_TRUE(call.bilinear);
  }
  EXPECT_TRUE(texture.drawn);
}

}  // namespace
}  // namespace Quib
