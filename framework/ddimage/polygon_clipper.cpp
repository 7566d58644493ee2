/*
 * Clips a convex polygon against one plane at a time. The list functions walk the edges and hand
 * each to ClipEdge, which appends the crossing point made by LerpVertex and the edge's end point
 * if that is inside. Output is appended, so a caller that reuses a list has to clear it between
 * planes.
 */
#include "framework/ddimage/polygon_clipper.h"

namespace Quib {

float GetVertexCoord(const TLVertex& vertex, int index) {
  switch (index) {
    case 0:
      return vertex.x;
    case 1:
      return vertex.y;
    case 2:
      return vertex.z;
    case 3:
      return vertex.u;
    case 4:
      return vertex.v;
    default:
      return 0;
  }
}

TLVertex LerpVertex(const TLVertex& a, const TLVertex& b, float t) {
  TLVertex r = a;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.u = a.u + (b.u - a.u) * t;
  r.v = a.v + (b.v - a.v) * t;
  if (a.diffuse != b.diffuse) {
    uint32_t packed = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
      const int ca = static_cast<int>((a.diffuse >> shift) & 0xFF);
      const int cb = static_cast<int>((b.diffuse >> shift) & 0xFF);
      // The cast drops the fraction: from 255 to 0 at t = 0.5 the value is 127.5, stored as 127.
      const int c = static_cast<int>(static_cast<float>(ca) + t * static_cast<float>(cb - ca));
      packed |= static_cast<uint32_t>(c & 0xFF) << shift;
    }
    r.diffuse = packed;
  }
  return r;
}

namespace {

template <bool kMin>
void ClipEdge(int index, float value, const TLVertex& p, const TLVertex& q, VertexList& out) {
  const float pc = GetVertexCoord(p, index);
  const float qc = GetVertexCoord(q, index);
  // A vertex exactly on the plane is inside for Min and outside for Max.
  const bool pIn = kMin ? pc >= value : pc < value;
  const bool qIn = kMin ? qc >= value : qc < value;
  // One end in and one out means pc and qc differ, so the divisor isn't zero. The crossing goes in
  // before q to keep the vertices in order.
  if (pIn != qIn) out.push_back(LerpVertex(p, q, (value - pc) / (qc - pc)));
  if (qIn) out.push_back(q);
}

template <bool kMin>
void ClipPolygon(int index, float value, const VertexList& in, VertexList& out) {
  const size_t n = in.size();
  if (n < 2) return;
  // Vertex 0 is paired with the last one, which closes the polygon.
  for (size_t i = 0; i < n; ++i)
    ClipEdge<kMin>(index, value, in[i == 0 ? n - 1 : i - 1], in[i], out);
}

}  // namespace

void ClipEdgeMin(int index, float value, const TLVertex& previous, const TLVertex& current,
                 VertexList& out) {
  ClipEdge<true>(index, value, previous, current, out);
}

void ClipEdgeMax(int index, float value, const TLVertex& previous, const TLVertex& current,
                 VertexList& out) {
  ClipEdge<false>(index, value, previous, current, out);
}

void ClipPolygonAgainstMin(int index, float value, const VertexList& in, VertexList& out) {
  ClipPolygon<true>(index, value, in, out);
}

void ClipPolygonAgainstMax(int index, float value, const VertexList& in, VertexList& out) {
  ClipPolygon<false>(index, value, in, out);
}

}  // namespace Quib
