// Matrix-transformed blits and textured triangles of the software image,
// handed to the triangle rasterizer as vertex lists.
#include <cmath>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/rasterize_triangles.h"

namespace Quib {

using namespace pixels;

namespace {

// 32-bit RGB without alpha only when the image's alpha flags are fixed to
// neither transparent nor translucent.
int PixelFormatOf(const MemoryImage& image) {
  // Both flags must be false and also forced: an image whose flags merely happen to be false still
  // gets 0x8888.
  return image.forcedAlphaFlags && !image.hasTransparency && !image.hasTranslucency ? 0x888
                                                                                    : 0x8888;
}

}  // namespace

// Builds a quad of srcRect's size centred on the origin, runs its corners through the matrix and
// moves the result by (x, y), so a matrix without translation rotates and scales about the
// rectangle's centre. This image supplies only the bounds for clipping; destBits, destPitch and
// pixelFormat come from the caller and must describe a buffer at least that large.
void MemoryImage::BlitTransformedToBits(MemoryImage* source, float x, float y,
                                        const Matrix3x3& matrix, const Rect& clip,
                                        const Color& color, int drawMode, const Rect& srcRect,
                                        void* destBits, int destPitch, int pixelFormat,
                                        bool bilinear) {
  if (source == nullptr || destBits == nullptr || !SourceRectInside(source, srcRect)) return;
  // Halved as floats so that odd sizes stay centred: a width of 5 gives 2.5, not 2.
  const float hw = static_cast<float>(srcRect.width) / 2;
  const float hh = static_cast<float>(srcRect.height) / 2;
  const float sw = static_cast<float>(source->width), sh = static_cast<float>(source->height);
  // Texture coordinates are fractions of the whole source, not of srcRect: x 10 and width 8 in a
  // 40 pixel wide source give 0.25 to 0.45.
  const float u0 = static_cast<float>(srcRect.x) / sw;
  const float v0 = static_cast<float>(srcRect.y) / sh;
  const float u1 = static_cast<float>(srcRect.x + srcRect.width) / sw;
  const float v1 = static_cast<float>(srcRect.y + srcRect.height) / sh;
  // Strip order: top left, top right, bottom left, bottom right. Corners 0, 1, 2 and 1, 2, 3 then
  // form two triangles sharing a diagonal; going round the perimeter instead would leave part of
  // the quad uncovered.
  const float corners[4][4] = {
      {-hw, -hh, u0, v0}, {hw, -hh, u1, v0}, {-hw, hh, u0, v1}, {hw, hh, u1, v1}};
  TexVertex quad[4];
  for (int k = 0; k < 4; ++k) {
    float tx, ty, tz;
    // The third component of 1 lets the matrix's own translation take effect. The resulting tz is
    // dropped, so there is no perspective divide.
    matrix.TransformVector(corners[k][0], corners[k][1], 1.0f, tx, ty, tz);
    // The position is added after the matrix, so it is neither scaled nor rotated. With x 50, a
    // width of 20 and the identity, the left edge is -10 + 50 - 0.5 = 39.5.
    quad[k].x = tx + x - 0.5f;
    quad[k].y = ty + y - 0.5f;
    quad[k].u = corners[k][2];
    quad[k].v = corners[k][3];
    quad[k].color = 0xFFFFFFFFu;
  }
  RasterizeTriangles(quad, 4, source, color, drawMode, clip.Intersect(Bounds(this)), destBits,
                     destPitch, pixelFormat, bilinear, false);
}

// Expects 3 * triangleCount vertices, three per triangle with none shared. A null texture is
// passed on to the rasterizer, and a count of zero or less draws nothing.
void MemoryImage::BlitTrianglesToBits(MemoryImage* texture, const TexVertex* triangles,
                                      int triangleCount, const Rect& clip, const Color& color,
                                      int drawMode, float offsetX, float offsetY, void* destBits,
                                      int destPitch, int pixelFormat, bool bilinear) {
  if (destBits == nullptr || triangles == nullptr) return;
  const Rect cut = clip.Intersect(Bounds(this));
  for (int t = 0; t < triangleCount; ++t) {
    // A copy, so that the offset never reaches the caller's array.
    TexVertex v[3];
    bool vertexColors = false;
    for (int k = 0; k < 3; ++k) {
      v[k] = triangles[3 * t + k];
      v[k].x += offsetX;
      v[k].y += offsetY;
      // Colour 0 means the vertex has none. One nonzero colour switches vertex colours on for the
      // whole triangle, its zero vertices included; the next triangle decides afresh.
      vertexColors = vertexColors || v[k].color != 0;
    }
    // One call per triangle, because a longer vertex list would be read as a strip and join
    // separate triangles.
    RasterizeTriangles(v, 3, texture, color, drawMode, cut, destBits, destPitch, pixelFormat,
                       bilinear, vertexColors);
  }
}

void MemoryImage::BlitTransformed(Image* src, float x, float y, const Matrix3x3& matrix,
                                  const Rect& clip, const Color& color, int drawMode,
                                  const Rect& srcRect, bool bilinear) {
  if (src == nullptr) return;
  // Marked before the checks below, so a source that is then refused still counts as drawn.
  src->drawn = true;
  auto* source = dynamic_cast<MemoryImage*>(src);
  if (source == nullptr || !SourceRectInside(source, srcRect)) return;
  uint32_t* dest = GetBits();
  if (PixelCount() == 0) return;
  // The pitch is in bytes at four per pixel, so a 100 pixel wide image passes 400.
  BlitTransformedToBits(source, x, y, matrix, clip, color, drawMode, srcRect, dest, width * 4,
                        PixelFormatOf(*this), bilinear);
  MarkBitsChanged();
}

// Takes no source rectangle: the vertices' own texture coordinates pick the area, so the source is
// only checked for having pixels.
void MemoryImage::BlitTexturedTriangles(Image* texture, const TexVertex* triangles,
                                        int triangleCount, const Rect& clip, const Color& color,
                                        int drawMode, float offsetX, float offsetY, bool bilinear) {
  if (texture == nullptr) return;
  texture->drawn = true;
  auto* source = dynamic_cast<MemoryImage*>(texture);
  if (source == nullptr || source->PixelCount() == 0) return;
  uint32_t* dest = GetBits();
  if (PixelCount() == 0) return;
  BlitTrianglesToBits(source, triangles, triangleCount, clip, color, drawMode, offsetX, offsetY,
                      dest, width * 4, PixelFormatOf(*this), bilinear);
  MarkBitsChanged();
}

}  // namespace Quib
