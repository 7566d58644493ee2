/*
 * Checks the switch between recording and an installed rasterizer in one sequence: two draws are
 * recorded, a counting function takes over for a third, and removing it returns to the starting
 * state. The order matters, since the steps share the installed pointer and the call list.
 */
#include "framework/graphics/rasterize_triangles.h"

#include <gtest/gtest.h>

namespace Quib {
namespace {

int forwarded = 0;

// Adds up vertices rather than calls, so the total also shows that the count was passed through.
void CountingRasterizer(const TexVertex*, int vertexCount, MemoryImage*, const Color&, int,
                        const Rect&, void*, int, int, bool, bool) {
  forwarded += vertexCount;
}

TEST(RasterizeTriangles, RecordsCallsUntilAnImplementationIsInstalled) {
  SetTriangleRasterizer(nullptr);
  ClearRecordedTriangleCalls();
  TexVertex quad[4];
  quad[3].x = 7.5f;
  quad[3].color = 0x80FF0000;
  uint32_t pixels[4] = {};
  RasterizeTriangles(quad, 4, nullptr, Color(1, 2, 3, 4), 1, Rect(1, 2, 3, 4), pixels, 16, 0x888,
                     true, false);
  // A null array with a negative count must still be recorded, with an empty vertex list.
  RasterizeTriangles(nullptr, -3, nullptr, Color::White(), 0, Rect(), nullptr, 0, 0x8888, false,
                     true);
  const auto& calls = RecordedTriangleCalls();
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(calls[0].vertices.size(), 4u);
  EXPECT_EQ(calls[0].vertices[3].x, 7.5f);
  EXPECT_EQ(calls[0].vertices[3].color, 0x80FF0000u);
  EXPECT_EQ(calls[0].color, Color(1, 2, 3, 4));
  EXPECT_EQ(calls[0].drawMode, 1);
  EXPECT_EQ(calls[0].clipRect, Rect(1, 2, 3, 4));
  EXPECT_EQ(calls[0].destBits, pixels);
  EXPECT_EQ(calls[0].destPitch, 16);
  EXPECT_EQ(calls[0].pixelFormat, 0x888);
  EXPECT_TRUE(calls[0].bilinear);
  EXPECT_FALSE(calls[0].vertexColors);
  EXPECT_TRUE(calls[1].vertices.empty());
  EXPECT_TRUE(calls[1].vertexColors);
  EXPECT_EQ(pixels[0], 0u) << "recording draws nothing";

  const TriangleRasterizer previous = SetTriangleRasterizer(CountingRasterizer);
  // Nothing was installed, yet the recorder is reported rather than null.
  EXPECT_EQ(previous, RecordTriangleCall);
  RasterizeTriangles(quad, 4, nullptr, Color::White(), 0, Rect(), pixels, 16, 0x888, false, false);
  EXPECT_EQ(forwarded, 4);
  // Still the two earlier calls: the third draw went only to the counter.
  EXPECT_EQ(RecordedTriangleCalls().size(), 2u);

  // Returns the counter and leaves nothing installed for later tests.
  EXPECT_EQ(SetTriangleRasterizer(nullptr), CountingRasterizer);
  ClearRecordedTriangleCalls();
  EXPECT_TRUE(RecordedTriangleCalls().empty());
}

}  // namespace
}  // namespace Quib
