#pragma once
// Clipping of triangle strips to the clip rectangle, conversion to fixed point,
// and the hand-over of each clipped triangle to the routine table.

#include <cstdint>

#include "framework/graphics/rect.h"
#include "framework/graphics/tex_vertex.h"
#include "framework/rasterizer/raster_types.h"

namespace Quib {

// The texture of a strip: 32-bit ARGB texels, rows of exactly width texels.
struct StripTexture {
  const uint32_t* bits;
  int32_t width;
  int32_t height;
  bool hasTransparency;  // some texel has alpha 0
  bool hasTranslucency;  // some texel has alpha 1 to 254
};

// Draws the vertices as a strip: triangles (k, k+1, k+2) for even k and
// (k, k+2, k+1) for odd k. Each is clipped to the rectangle, which covers the
// pixel centres x .. x + width - 1 and y .. y + height - 1 and must lie inside
// the destination, and drawn as a fan through RunTriangleRoutine. texture may
// be null (untextured drawing). color is the draw colour (a, r, g, b); anything
// but opaque white tints.
//
// Nothing is drawn for a pitch of 0 or less, a null destination, or a triangle
// with a non-finite x or y.
void RasterizeStrip(const TexVertex* vertices, int vertexCount, const StripTexture* texture,
                    const RasterColor& color, const Rect& clip, void* destBits, int32_t pitch,
                    int32_t pixelFormat, bool bilinear, bool shaded);

// Fills the texture record the fill routines read.
RasterTexture MakeRasterTexture(const uint32_t* bits, int32_t width, int32_t height);

// Puts the software rasterizer behind RasterizeTriangles (the image workers' entry).
void InstallSoftwareRasterizer();

}  // namespace Quib
