#pragma once
#include <cstdint>

#include "platform/d3d/d3d_types.h"
#include "platform/d3d/pixel_pipeline.h"

namespace platform::d3d {

// Where spans land: rows pitch bytes apart, cut to [left, right) x [top, bottom).
struct RasterTarget {
  uint8_t* base = nullptr;
  int pitch = 0;
  int bytesPerPixel = 4;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What a primitive call hands the rasterizer besides its vertices.
struct RasterJob {
  RasterTarget target;
  SpanSetup setup;
  PixelPipeline* pipeline = nullptr;
  uint32_t diffuseOr = 0;  // OR-ed into vertex colours the stage does not use
  uint32_t cull = kCullNone;
};

// A triangle with pixel centres at integer coordinates, positions snapped to
// 1/16 pixel, the top-left fill rule; one pipeline call per row.
void RasterizeTriangle(const RasterJob& job, const Vertex& a, const Vertex& b, const Vertex& c);
// A four-vertex strip that is an axis-aligned rectangle with u along x, v
// along y and one colour, drawn as the two triangles would be, one span per
// row; false (nothing drawn) for any other strip.
bool RasterizeRectangle(const RasterJob& job, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                        const Vertex& v3);
// A line whose pixels run along its major axis from the rounded start up to
// the rounded end (excluded); one pipeline call per run of a row.
void RasterizeLine(const RasterJob& job, const Vertex& a, const Vertex& b);
// One pixel at the rounded position.
void RasterizePoint(const RasterJob& job, const Vertex& a);

}  // namespace platform::d3d
