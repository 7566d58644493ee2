#include "framework/rasterizer/triangle_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/graphics/memory_image_pixels.h"
#include "framework/rasterizer/triangle_routines.h"

namespace Quib {
namespace {

// Clip boundaries are kept where x * 65536 still fits a 16.16 value with half a
// pixel to spare.
constexpr double kCoordinateLimit = 32766.0;

// Room for one clipped polygon. A pass emits its inside vertices plus one cut
// per in/out change. A convex polygon changes twice, but cut vertices rounded a
// hair across a later boundary (a clip one pixel wide puts two boundaries on one
// line) can change more often: at most 2, 4, 6 and 8 cuts in the four passes,
// and 4, 6, 9 and 13 vertices after them.
constexpr int kMaxPolygon = 16;
constexpr int kMaxCuts = 2 + 4 + 6 + 8;

struct Boundaries {
  double left;
  double right;
  double top;
  double bottom;
};

// A strip vertex list ended by a null pointer.
using PolygonList = const TexVertex* [kMaxPolygon];

struct ClipScratch {
  TexVertex pool[kMaxCuts];
  int used = 0;
};

float Lerp(float from, float to, float t) {
  return static_cast<float>(static_cast<double>(from) +
                            static_cast<double>(t) * (static_cast<double>(to) - from));
}

uint32_t LerpChannel(uint32_t from, uint32_t to, int shift, float t) {
  const double a = static_cast<double>((from >> shift) & 0xFFu);
  const double b = static_cast<double>((to >> shift) & 0xFFu);
  const double c = std::clamp(a + static_cast<double>(t) * (b - a), 0.0, 255.0);
  return static_cast<uint32_t>(c) << shift;
}

// The cut is always taken from the outside vertex towards the inside one, so an
// edge shared by two triangles is cut at the same point for both.
const TexVertex* Intersect(ClipScratch& scratch, const TexVertex* inside, const TexVertex* outside,
                           double boundary, bool alongX) {
  const double oc = alongX ? outside->x : outside->y;
  const double ic = alongX ? inside->x : inside->y;
  const float t = static_cast<float>((boundary - oc) / (ic - oc));
  TexVertex& cut = scratch.pool[scratch.used++];
  cut.x = Lerp(outside->x, inside->x, t);
  cut.y = Lerp(outside->y, inside->y, t);
  cut.u = Lerp(outside->u, inside->u, t);
  cut.v = Lerp(outside->v, inside->v, t);
  cut.color = LerpChannel(outside->color, inside->color, 24, t) |
              LerpChannel(outside->color, inside->color, 16, t) |
              LerpChannel(outside->color, inside->color, 8, t) |
              LerpChannel(outside->color, inside->color, 0, t);
  return &cut;
}

enum class Side { kLeft, kRight, kTop, kBottom };

bool Inside(const TexVertex* v, Side side, double boundary) {
  switch (side) {
    case Side::kLeft:
      return v->x >= boundary;
    case Side::kRight:
      return v->x <= boundary;
    case Side::kTop:
      return v->y >= boundary;
    default:
      return v->y <= boundary;
  }
}

// One Sutherland-Hodgman pass; returns the count of the output list.
int ClipPass(ClipScratch& scratch, const PolygonList& in, PolygonList& out, Side side,
             double boundary) {
  const bool alongX = side == Side::kLeft || side == Side::kRight;
  int count = 0;
  for (int i = 0; in[i] != nullptr; ++i) {
    const TexVertex* s = in[i];
    const TexVertex* n = in[i + 1] != nullptr ? in[i + 1] : in[0];
    const bool sIn = Inside(s, side, boundary);
    const bool nIn = Inside(n, side, boundary);
    if (sIn) out[count++] = s;
    if (sIn != nIn) out[count++] = Intersect(scratch, sIn ? s : n, sIn ? n : s, boundary, alongX);
  }
  out[count] = nullptr;
  return count;
}

int ClipPolygonToRect(ClipScratch& scratch, PolygonList& out, const TexVertex* a,
                      const TexVertex* b, const TexVertex* c, const Boundaries& bounds) {
  scratch.used = 0;
  PolygonList first = {a, b, c, nullptr};
  PolygonList second = {};
  if (ClipPass(scratch, first, second, Side::kLeft, bounds.left) < 3) return 0;
  if (ClipPass(scratch, second, first, Side::kRight, bounds.right) < 3) return 0;
  if (ClipPass(scratch, first, second, Side::kTop, bounds.top) < 3) return 0;
  return ClipPass(scratch, second, out, Side::kBottom, bounds.bottom);
}

bool Finite(const TexVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

RasterTexture MakeRasterTexture(const uint32_t* bits, int32_t width, int32_t height) {
  RasterTexture texture{};
  texture.bits = bits;
  texture.width = std::max(width, 0);
  texture.height = std::max(height, 0);
  int32_t shift = 16;
  for (int32_t w = texture.width / 2; w > 0; w /= 2) --shift;
  texture.shift = shift;
  texture.uMax = static_cast<int32_t>(static_cast<uint32_t>(texture.width - 1) << 16);
  texture.vMax = static_cast<int32_t>(static_cast<uint32_t>(texture.height - 1) << 16);
  const int64_t size = static_cast<int64_t>(texture.width) * texture.height;
  texture.size = (bits == nullptr || size > std::numeric_limits<int32_t>::max())
                     ? 0
                     : static_cast<int32_t>(size);
  return texture;
}

void RasterizeStrip(const TexVertex* vertices, int vertexCount, const StripTexture* texture,
                    const RasterColor& color, const Rect& clip, void* destBits, int32_t pitch,
                    int32_t pixelFormat, bool bilinear, bool shaded) {
  if (vertices == nullptr || vertexCount < 3 || destBits == nullptr || pitch <= 0) return;
  if (clip.width <= 0 || clip.height <= 0) return;

  const Boundaries bounds = {
      std::max(static_cast<double>(clip.x), -kCoordinateLimit),
      std::min(static_cast<double>(clip.x) + clip.width - 1, kCoordinateLimit),
      std::max(static_cast<double>(clip.y), -kCoordinateLimit),
      std::min(static_cast<double>(clip.y) + clip.height - 1, kCoordinateLimit),
  };
  if (bounds.left > bounds.right || bounds.top > bounds.bottom) return;

  const bool tinted = color.a != 255 || color.r != 255 || color.g != 255 || color.b != 255;
  RasterColor drawColor = {std::clamp(color.a, 0, 255), std::clamp(color.r, 0, 255),
                           std::clamp(color.g, 0, 255), std::clamp(color.b, 0, 255)};

  const bool textured = texture != nullptr;
  const bool blended =
      textured && (texture->hasTransparency || texture->hasTranslucency || bilinear);
  RasterTexture rasterTexture{};
  if (textured) rasterTexture = MakeRasterTexture(texture->bits, texture->width, texture->height);
  const double uScale = textured ? static_cast<double>(rasterTexture.width) : 0.0;
  const double vScale = textured ? static_cast<double>(rasterTexture.height) : 0.0;

  ClipScratch scratch;
  PolygonList polygon = {};
  RasterVertex records[kMaxPolygon] = {};
  for (int k = 0; k + 3 <= vertexCount; ++k) {
    const TexVertex* a = &vertices[k];
    const TexVertex* b = &vertices[k + ((k & 1) ? 2 : 1)];
    const TexVertex* c = &vertices[k + ((k & 1) ? 1 : 2)];
    // A NaN would count as inside every boundary, an infinity cut to a NaN.
    if (!Finite(*a) || !Finite(*b) || !Finite(*c)) continue;

    const int n = ClipPolygonToRect(scratch, polygon, a, b, c, bounds);
    if (n < 3) continue;

    for (int i = 0; i < n; ++i) {
      const TexVertex& v = *polygon[i];
      // Cuts of huge coordinates can land far off the boundary; keep every
      // vertex within half a pixel of the rectangle.
      const double x = std::clamp(static_cast<double>(v.x), bounds.left - 0.5, bounds.right + 0.5);
      const double y = std::clamp(static_cast<double>(v.y), bounds.top - 0.5, bounds.bottom + 0.5);
      RasterVertex& r = records[i];
      r.x = static_cast<int32_t>(x * 65536.0);
      r.y = static_cast<int32_t>(y * 65536.0);
      if (textured) {
        // Saturating: NaN gives 0, anything beyond 16.16 the nearest end.
        r.u = pixels::TruncToInt(uScale * v.u * 65536.0);
        r.v = pixels::TruncToInt(vScale * v.v * 65536.0);
      }
      if (shaded) {
        r.a = static_cast<int32_t>((v.color >> 8) & 0xFF0000u);
        r.r = static_cast<int32_t>(v.color & 0xFF0000u);
        r.g = static_cast<int32_t>((v.color << 8) & 0xFF0000u);
        r.b = static_cast<int32_t>((v.color << 16) & 0xFF0000u);
      }
    }

    RasterVertex fan[3] = {records[0], records[1], records[2]};
    RunTriangleRoutine(textured, blended, shaded, tinted, fan, destBits, pitch, &rasterTexture,
                       &drawColor, pixelFormat, bilinear);
    for (int m = 2; m <= n - 2; ++m) {
      fan[1] = records[m];
      fan[2] = records[m + 1];
      RunTriangleRoutine(textured, blended, shaded, tinted, fan, destBits, pitch, &rasterTexture,
                         &drawColor, pixelFormat, bilinear);
    }
  }
}

}  // namespace Quib
