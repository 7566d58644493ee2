/*
 * Routes each triangle draw through one replaceable function pointer. While the pointer is null,
 * draws go to a recorder that appends them to a process-wide list, which callers can read and
 * clear. Installing an implementation stops the recording but keeps the calls already listed.
 */
#include "framework/graphics/rasterize_triangles.h"

#include <utility>

namespace Quib {
namespace {

TriangleRasterizer installedRasterizer = nullptr;

// A function-local static is constructed on first use, so the list exists even for a draw made
// during static initialisation.
std::vector<RasterizeTrianglesCall>& Recorded() {
  static std::vector<RasterizeTrianglesCall> calls;
  return calls;
}

}  // namespace

void RasterizeTriangles(const TexVertex* vertices, int vertexCount, MemoryImage* texture,
                        const Color& color, int drawMode, const Rect& clipRect, void* destBits,
                        int destPitch, int pixelFormat, bool bilinear, bool vertexColors) {
  const TriangleRasterizer rasterizer =
      installedRasterizer != nullptr ? installedRasterizer : RecordTriangleCall;
  rasterizer(vertices, vertexCount, texture, color, drawMode, clipRect, destBits, destPitch,
             pixelFormat, bilinear, vertexColors);
}

TriangleRasterizer SetTriangleRasterizer(TriangleRasterizer rasterizer) {
  const TriangleRasterizer previous = installedRasterizer;
  installedRasterizer = rasterizer;
  // Never returns null: with nothing installed the caller gets the recorder, the function that was
  // in effect.
  return previous != nullptr ? previous : RecordTriangleCall;
}

void RecordTriangleCall(const TexVertex* vertices, int vertexCount, MemoryImage* texture,
                        const Color& color, int drawMode, const Rect& clipRect, void* destBits,
                        int destPitch, int pixelFormat, bool bilinear, bool vertexColors) {
  RasterizeTrianglesCall call;
  // Skips null and negative counts, which would form an invalid range. The vertices are copied
  // because callers pass short-lived local arrays.
  if (vertices != nullptr && vertexCount > 0)
    call.vertices.assign(vertices, vertices + vertexCount);
  call.texture = texture;
  call.color = color;
  call.drawMode = drawMode;
  call.clipRect = clipRect;
  call.destBits = destBits;
  call.destPitch = destPitch;
  call.pixelFormat = pixelFormat;
  call.bilinear = bilinear;
  call.vertexColors = vertexColors;
  Recorded().push_back(std::move(call));
}

// Refers to the live list, so recording another call may invalidate references to its elements.
const std::vector<RasterizeTrianglesCall>& RecordedTriangleCalls() { return Recorded(); }

void ClearRecordedTriangleCalls() { Recorded().clear(); }

}  // namespace Quib
