/*
 * Tests the clipper on single planes and on a whole rectangle, comparing positions, texture
 * coordinates and packed colours with values worked out by hand. ClipToRect chains the four
 * planes, and V builds the vertices with a fixed z so that a test can see it carried over.
 */
#include "framework/ddimage/polygon_clipper.h"

#include <gtest/gtest.h>

namespace Quib {
namespace {

TLVertex V(float x, float y, uint32_t colour, float u = 0, float v = 0) {
  TLVertex t;
  t.x = x;
  t.y = y;
  t.diffuse = colour;
  t.u = u;
  t.v = v;
  t.z = 0.25f;
  return t;
}

// Clips against x >= left, y >= top, x < right, y < bottom in turn, swapping
// the lists between planes as the renderer does.
VertexList ClipToRect(VertexList poly, float left, float top, float right, float bottom) {
  VertexList other;
  const auto step = [&](bool min, int index, float value) {
    // The clipper appends, so vertices left from the plane before would otherwise mix with the new
    // ones.
    other.clear();
    if (min)
      ClipPolygonAgainstMin(index, value, poly, other);
    else
      ClipPolygonAgainstMax(index, value, poly, other);
    // The result becomes the input of the next plane, and the old input becomes the spare list.
    poly.swap(other);
  };
  step(true, 0, left);
  step(true, 1, top);
  step(false, 0, right);
  step(false, 1, bottom);
  return poly;
}

// With both ends of each edge inside, every plane emits just the end points, starting at vertex 0,
// so the order stays the same too.
TEST(PolygonClipper, TriangleInsideComesOutUnchanged) {
  const VertexList tri = {V(1, 1, 0xFF000000), V(5, 1, 0xFF00FF00), V(3, 4, 0xFFFF0000)};
  const VertexList out = ClipToRect(tri, 0, 0, 10, 10);
  ASSERT_EQ(out.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].x, tri[i].x);
    EXPECT_EQ(out[i].y, tri[i].y);
    EXPECT_EQ(out[i].diffuse, tri[i].diffuse);
  }
}

TEST(PolygonClipper, QuadHalfInsideGetsHalfwayVertices) {
  const VertexList quad = {V(0, 0, 0xFF000000, 0, 0), V(20, 0, 0x80FF0000, 1, 0),
                           V(20, 10, 0x80FF0000, 1, 1), V(0, 10, 0xFF000000, 0, 1)};
  VertexList out;
  // Edge (0, 0)-(20, 0) crosses x = 10 at t = (10 - 0) / (20 - 0) = 0.5. Alpha there is 255 - 63.5
  // = 191.5, cut to 0xBF, and red is 127.5, cut to 0x7F.
  ClipPolygonAgainstMin(0, 10, quad, out);
  ASSERT_EQ(out.size(), 4u);
  // The first edge runs from the last vertex (outside) to vertex 0 (outside): nothing.
  struct Row {
    float x, y, u;
    uint32_t colour;
  };
  const Row expected[] = {{10, 0, 0.5f, 0xBF7F0000},
                          {20, 0, 1, 0x80FF0000},
                          {20, 10, 1, 0x80FF0000},
                          {10, 10, 0.5f, 0xBF7F0000}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(out[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(out[i].u, expected[i].u) << i;
    EXPECT_EQ(out[i].diffuse, expected[i].colour) << i;
    EXPECT_EQ(out[i].z, 0.25f);
  }
}

// The left plane cuts the edge from (-10, 5) to (20, -5) at t = 10 / 30, giving y = 5 - 10 / 3,
// about 1.667, and red 255 / 3 = 85 = 0x55. Later planes cut edges that earlier ones made, so
// their order decides which vertex comes first.
TEST(PolygonClipper, EachPlaneInTurn) {
  // A triangle sticking out over all four sides of (0, 0)-(10, 10).
  const VertexList tri = {V(-10, 5, 0xFF0000FF), V(20, -5, 0xFFFF0000), V(5, 25, 0x00000000)};
  const VertexList out = ClipToRect(tri, 0, 0, 10, 10);
  ASSERT_EQ(out.size(), 5u);
  struct Row {
    float x, y;
    uint32_t colour;
  };
  // The corners (0, 10) and (10, 10) lie inside the triangle; the cuts are at
  // t = (value - p) / (q - p) in single precision, colours truncated.
  const Row expected[] = {
      {0, 10, 0xAA2A007F}, {0, 1.6666665f, 0xFF5500AA}, {5, 0, 0xFF7F007F},
      {10, 0, 0xEDA1004C}, {10, 10, 0x876D0019},
  };
  // Positions may differ by rounding, but the truncated colours must match exactly.
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_NEAR(out[i].x, expected[i].x, 1e-4) << i;
    EXPECT_NEAR(out[i].y, expected[i].y, 1e-4) << i;
    EXPECT_EQ(out[i].diffuse, expected[i].colour) << std::hex << out[i].diffuse << " at " << i;
  }
}

TEST(PolygonClipper, LerpKeepsEqualColoursAndTruncates) {
  const TLVertex a = V(0, 0, 0x12345678);
  const TLVertex b = V(2, 2, 0x12345678);
  // Equal colours skip the channel arithmetic, so the bits come through whatever t is.
  EXPECT_EQ(LerpVertex(a, b, 0.37f).diffuse, 0x12345678u);
  EXPECT_EQ(LerpVertex(V(0, 0, 0x00000000), V(0, 0, 0xFFFFFFFF), 0.5f).diffuse, 0x7F7F7F7Fu);
  EXPECT_EQ(LerpVertex(V(0, 0, 0xFFFFFFFF), V(0, 0, 0x00000000), 0.5f).diffuse, 0x7F7F7F7Fu);
}

TEST(PolygonClipper, DegenerateInputGivesNothing) {
  VertexList out;
  // A single vertex has no edge, so nothing is appended.
  ClipPolygonAgainstMin(0, 0, {V(1, 1, 0)}, out);
  EXPECT_TRUE(out.empty());
  // No y here is below 0, so the whole triangle is outside.
  ClipPolygonAgainstMax(1, 0, {V(1, 1, 0), V(2, 2, 0), V(3, 1, 0)}, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(GetVertexCoord(V(1, 2, 0, 3, 4), 3), 3);
  EXPECT_EQ(GetVertexCoord(V(1, 2, 0, 3, 4), 4), 4);
  EXPECT_EQ(GetVertexCoord(V(1, 2, 0, 3, 4), 7), 0);
}

}  // namespace
}  // namespace Quib
