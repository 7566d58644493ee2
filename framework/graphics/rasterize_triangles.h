#pragma once
// Entry of the software triangle rasterizer, as the software image's workers
// call it. The rasterizer library sits above this one, so it installs its
// implementation here at start-up; until then every call is only recorded.

#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"
#include "framework/graphics/tex_vertex.h"

namespace Quib {

class MemoryImage;

// Draws the vertices as a strip of triangles clipped to clipRect (right and
// bottom edges inclusive at x + width - 1 and y + height - 1), sampling texture
// when one is given, tinted by color unless it is opaque white and by the
// vertex colours when vertexColors is set, into destBits (pixel 0 of row 0,
// destPitch bytes per row) in the given pixel format (0x8888, 0x888, 0x565,
// 0x555). The draw mode is accepted and not used.
void RasterizeTriangles(const TexVertex* vertices, int vertexCount, MemoryImage* texture,
                        const Color& color, int drawMode, const Rect& clipRect, void* destBits,
                        int destPitch, int pixelFormat, bool bilinear, bool vertexColors);

using TriangleRasterizer = void (*)(const TexVertex* vertices, int vertexCount,
                                    MemoryImage* texture, const Color& color, int drawMode,
                                    const Rect& clipRect, void* destBits, int destPitch,
                                    int pixelFormat, bool bilinear, bool vertexColors);

// Installs the implementation behind RasterizeTriangles and returns the one it
// replaces; null puts back the recording implementation.
TriangleRasterizer SetTriangleRasterizer(TriangleRasterizer rasterizer);

// One call as the recording implementation keeps it.
struct RasterizeTrianglesCall {
  std::vector<TexVertex> vertices;
  MemoryImage* texture = nullptr;
  Color color;
  int drawMode = 0;
  Rect clipRect;
  void* destBits = nullptr;
  int destPitch = 0;
  int pixelFormat = 0;
  bool bilinear = false;
  bool vertexColors = false;
};

// The recording implementation: keeps the call and draws nothing.
void RecordTriangleCall(const TexVertex* vertices, int vertexCount, MemoryImage* texture,
                        const Color& color, int drawMode, const Rect& clipRect, void* destBits,
                        int destPitch, int pixelFormat, bool bilinear, bool vertexColors);
const std::vector<RasterizeTrianglesCall>& RecordedTriangleCalls();
void ClearRecordedTriangleCalls();

}  // namespace Quib
