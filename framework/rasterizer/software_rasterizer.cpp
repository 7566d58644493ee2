// The software rasterizer behind RasterizeTriangles.

#include <algorithm>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/rasterize_triangles.h"
#include "framework/rasterizer/triangle_rasterizer.h"

namespace Quib {
namespace {

static_assert(sizeof(StripVertex) == sizeof(TexVertex));

void RasterizeTrianglesInSoftware(const TexVertex* vertices, int vertexCount,
                                  MemoryImage* texture, const Color& color, int /*drawMode*/,
                                  const Rect& clipRect, void* destBits, int destPitch,
                                  int pixelFormat, bool bilinear, bool vertexColors) {
  if (vertices == nullptr || vertexCount < 3) return;

  StripTexture stripTexture{};
  if (texture != nullptr) {
    texture->UpdateAlphaFlags();
    stripTexture.bits = texture->GetBits();
    const bool hasPixels = stripTexture.bits != nullptr && texture->PixelCount() > 0;
    stripTexture.width = hasPixels ? texture->GetWidth() : 0;
    stripTexture.height = hasPixels ? texture->GetHeight() : 0;
    stripTexture.hasTransparency = texture->hasTransparency;
    stripTexture.hasTranslucency = texture->hasTranslucency;
  }
  const RasterColor drawColor = {color.alpha, color.red, color.green, color.blue};
  const StripClip clip = {clipRect.x, clipRect.y, clipRect.width, clipRect.height};

  // Strips are short (three or four vertices a call); longer ones go in pieces
  // that overlap by two vertices and keep the strip's winding.
  constexpr int kChunk = 64;
  StripVertex strip[kChunk];
  for (int start = 0; start + 3 <= vertexCount; start += kChunk - 2) {
    const int count = std::min(kChunk, vertexCount - start);
    for (int i = 0; i < count; ++i) {
      const TexVertex& v = vertices[start + i];
      strip[i] = {v.x, v.y, v.u, v.v, v.color};
    }
    RasterizeStrip(strip, count, texture != nullptr ? &stripTexture : nullptr, drawColor, clip,
                   destBits, destPitch, pixelFormat, bilinear, vertexColors);
    if (start + count >= vertexCount) break;
  }
}

}  // namespace

void InstallSoftwareRasterizer() { SetTriangleRasterizer(RasterizeTrianglesInSoftware); }

}  // namespace Quib
