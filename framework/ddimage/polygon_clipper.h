#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quib {

// The 3-D renderer's transformed-and-lit vertex (32 bytes).
struct TLVertex {
  float x = 0;
  float y = 0;
  float z = 0;
  float rhw = 1;
  uint32_t diffuse = 0;  // ARGB
  uint32_t specular = 0;
  float u = 0;
  float v = 0;
};
static_assert(sizeof(TLVertex) == 32);

using VertexList = std::vector<TLVertex>;

// Coordinate index: 0 x, 1 y, 2 z, 3 u, 4 v; any other reads as 0.
float GetVertexCoord(const TLVertex& vertex, int index);
// The vertex at t between a and b: position and texture coordinates
// interpolated, the colour per channel truncated; z, rhw and specular are a's.
TLVertex LerpVertex(const TLVertex& a, const TLVertex& b, float t);

// One plane of Sutherland-Hodgman clipping of a convex polygon: appends to
// `out` the part where the coordinate is at least `value` (Min) or below it (Max).
void ClipEdgeMin(int index, float value, const TLVertex& previous, const TLVertex& current,
                 VertexList& out);
void ClipEdgeMax(int index, float value, const TLVertex& previous, const TLVertex& current,
                 VertexList& out);
void ClipPolygonAgainstMin(int index, float value, const VertexList& in, VertexList& out);
void ClipPolygonAgainstMax(int index, float value, const VertexList& in, VertexList& out);

}  // namespace Quib
