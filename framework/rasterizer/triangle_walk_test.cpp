/*
 * Checks which pixels the scanline walk visits and which attribute values it hands over, mostly
 * with steps that record instead of draw. At builds 16.16 vertices from plain numbers, and Walk
 * runs them over a small square with a SpanRecorder as the step. The remaining tests call
 * WalkTriangle with their own lambdas to look at shared edges and at slivers whose slopes
 * overflow, and one calls a flat fill routine directly.
 */
#include "framework/rasterizer/triangle_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "framework/rasterizer/fill_routines_888.h"

namespace Quib {
namespace {

constexpr int kSize = 16;

// Converts to 16.16 by truncating toward zero: 0.3 becomes 19660, and -0.5 is exactly -32768. The
// colour channels stay 0.
RasterVertex At(double x, double y, double u = 0, double v = 0) {
  RasterVertex r{};
  r.x = static_cast<int32_t>(x * 65536);
  r.y = static_cast<int32_t>(y * 65536);
  r.u = static_cast<int32_t>(u * 65536);
  r.v = static_cast<int32_t>(v * 65536);
  return r;
}

// Row -> (first column, last column) of what the walk visits, over a kSize square.
struct SpanRecorder {
  uint32_t* base;
  std::map<int, std::pair<int, int>> spans;
  std::vector<std::pair<int32_t, int32_t>> uv;
  void operator()(uint32_t* pixel, const int32_t* value) {
    // The split into row and column holds only for visits inside the square; one column left of
    // row 2 is offset 31 and would count as row 1, column 15.
    const int offset = static_cast<int>(pixel - base);
    const int row = offset / kSize;
    const int column = offset % kSize;
    auto it = spans.find(row);
    if (it == spans.end()) {
      spans[row] = {column, column};
    } else {
      EXPECT_EQ(it->second.second + 1, column) << "pixels of a row come left to right";
      it->second.second = column;
    }
    uv.emplace_back(value[Raster::kSlotU], value[Raster::kSlotV]);
  }
};

// Only u and v are carried. The recorder uses the pixels for address arithmetic alone, and the
// array is static so that base stays valid in the returned copy.
SpanRecorder Walk(RasterVertex a, RasterVertex b, RasterVertex c) {
  static uint32_t pixels[kSize * kSize];
  RasterVertex vertices[3] = {a, b, c};
  SpanRecorder recorder{pixels, {}, {}};
  Raster::WalkTriangle<uint32_t, Raster::kSlotU, Raster::kSlotCount>(vertices, pixels, kSize * 4,
                                                                     recorder);
  return recorder;
}

using Spans = std::map<int, std::pair<int, int>>;

TEST(TriangleWalk, RowsAndSpansFollowTheFillConvention) {
  // Expected columns are inclusive, while the walk rounds both span ends up and leaves out the
  // right one. In the first case row 2 runs from x = 1.33 to 6, which gives columns 2 to 5; row 1
  // holds only the top vertex, has no width and is absent.
  struct Case {
    const char* name;
    RasterVertex a, b, c;
    Spans expected;
  } cases[] = {
      {"whole pixels",
       At(1, 1),
       At(6, 2),
       At(3, 7),
       {{2, {2, 5}}, {3, {2, 5}}, {4, {2, 4}}, {5, {3, 4}}, {6, {3, 3}}}},
      {"right edge and bottom row excluded",
       At(0, 0),
       At(4, 0),
       At(0, 4),
       {{0, {0, 3}}, {1, {0, 2}}, {2, {0, 1}}, {3, {0, 0}}}},
      {"same triangle, other vertex order",
       At(0, 4),
       At(0, 0),
       At(4, 0),
       {{0, {0, 3}}, {1, {0, 2}}, {2, {0, 1}}, {3, {0, 0}}}},
      {"half pixel up and left",
       At(-0.5, -0.5),
       At(3.5, -0.5),
       At(-0.5, 3.5),
       {{0, {0, 2}}, {1, {0, 1}}, {2, {0, 0}}}},
      {"all vertices ceil to one row", At(1, 4.25), At(6, 4.75), At(3, 4.5), {}},
      {"middle vertex on the long edge", At(0, 0), At(2, 2), At(4, 4), {}},
      {"vertical line", At(3, 0), At(3, 2), At(3, 5), {}},
      {"top at 4.0 included, bottom at 9.0 excluded",
       At(2, 4),
       At(8, 4),
       At(2, 9),
       {{4, {2, 7}}, {5, {2, 6}}, {6, {2, 5}}, {7, {2, 4}}, {8, {2, 3}}}},
      {"flat bottom", At(4, 1), At(8, 5), At(0, 5), {{2, {3, 4}}, {3, {2, 5}}, {4, {1, 6}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.a, c.b, c.c).spans, c.expected) << c.name;
  }
}

TEST(TriangleWalk, TruncationsLeaveTheFirstTexelCoordinateOneUnitShort) {
  const SpanRecorder r = Walk(At(1, 1, 0, 0), At(6, 2, 7, 0), At(3, 7, 0, 7));
  // Both begin() and front() below need at least one visited pixel.
  ASSERT_FALSE(r.uv.empty());
  EXPECT_EQ(r.spans.begin()->first, 2);
  // On row 2 the long edge is at x = 87381 with v = 76458, and column 2 lies 43691 to its right.
  // The gradients are 98303 for u and -16384 for v, so u is 98303 * 43691 >> 16 = 65535 and v is
  // 76458 - 10923 = 65535. Exact arithmetic would give 65536, a full texel.
  EXPECT_EQ(r.uv.front(), std::make_pair(int32_t{0xFFFF}, int32_t{0xFFFF}));
}

TEST(TriangleWalk, SharedEdgePaintsEachPixelOnce) {
  uint32_t pixels[kSize * kSize] = {};
  auto count = [&](uint32_t* p, const int32_t*) { ++*p; };
  RasterVertex quad[4] = {At(0.3, 0.7), At(12.6, 1.2), At(2.1, 13.4), At(14.2, 11.9)};
  RasterVertex first[3] = {quad[0], quad[1], quad[2]};
  // The edge from quad[1] to quad[2] is the lower short edge of the first triangle and the long
  // edge of the second. Both start at quad[1] with the same slope, so each row's rounded x ends
  // one span and begins the other.
  RasterVertex second[3] = {quad[1], quad[3], quad[2]};
  Raster::WalkTriangle<uint32_t, Raster::kSlotU, Raster::kSlotU>(first, pixels, kSize * 4, count);
  Raster::WalkTriangle<uint32_t, Raster::kSlotU, Raster::kSlotU>(second, pixels, kSize * 4, count);
  for (uint32_t p : pixels) EXPECT_LE(p, 1u);
}

// Slivers that cross row 20 by a hair have x slopes too steep for the 32.32
// product; without a limit their spans land outside the triangle (columns -17
// and 36 for these two). Every span must stay within the vertex x-range widened
// by under half a pixel: here columns 14 (or 42) to 50, the right vertex's own.
TEST(TriangleWalk, SliverSpansStayWithinTheVertexRange) {
  constexpr int kWide = 64;
  // The first sliver is 68 units tall and 36 pixels wide, so its slope is about 2.27e9 in 16.16,
  // above the 32-bit limit of 2147483647.
  struct Case {
    int32_t topAbove;  // 1/65536 pixel above row 20
    int topX, middleX;
  } cases[] = {{67, 14, 15}, {14, 42, 45}};
  std::vector<uint32_t> pixels(kWide * kWide, 0);
  for (const Case& c : cases) {
    int minColumn = kWide, maxColumn = -kWide;
    auto mark = [&](uint32_t* p, const int32_t*) {
      const int column = static_cast<int>(p - pixels.data()) - 20 * kWide;
      minColumn = std::min(minColumn, column);
      maxColumn = std::max(maxColumn, column);
    };
    // After the small shifts only the second vertex lies below row 20 and rounds up to 21, so row
    // 20 is the single row drawn.
    RasterVertex sliver[3] = {At(c.topX, 20), At(50, 20), At(c.middleX, 20)};
    sliver[0].y -= c.topAbove;
    sliver[1].y += 1;
    sliver[2].y -= 1;
    Raster::WalkTriangle<uint32_t, Raster::kSlotU, Raster::kSlotU>(sliver, pixels.data(), kWide * 4,
                                                                   mark);
    EXPECT_GE(minColumn, c.topX) << c.topAbove;
    EXPECT_LE(maxColumn, 50) << c.topAbove;
  }
}

TEST(TriangleWalk, FlatRoutinesStoreNothing) {
  uint32_t pixels[kSize * kSize];
  for (uint32_t& p : pixels) p = 0x12345678;
  RasterVertex tri[3] = {At(0, 0), At(10, 0), At(0, 10)};
  // The texture is left zeroed, so the routine has to manage without texels.
  RasterTexture texture{};
  RasterColor color{255, 1, 2, 3};
  FillTri32Flat(tri, pixels, kSize * 4, &texture, &color);
  for (uint32_t p : pixels) EXPECT_EQ(p, 0x12345678u);
}

}  // namespace
}  // namespace Quib
