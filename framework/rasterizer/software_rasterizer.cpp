// The software rasterizer behind RasterizeTriangles.

#include "framework/graphics/memory_image.h"
#include "framework/graphics/rasterize_triangles.h"
#include "framework/rasterizer/triangle_rasterizer.h"

namespace Quib {
namespace {

// Adapts the general drawing call to RasterizeStrip, which does the clipping and picks the
// routine. The draw mode is ignored.
void RasterizeTrianglesInSoftware(const TexVertex* vertices, int vertexCount, MemoryImage* texture,
                                  const Color& color, int /*drawMode*/, const Rect& clipRect,
                                  void* destBits, int destPitch, int pixelFormat, bool bilinear,
                                  bool vertexColors) {
  if (vertices == nullptr || vertexCount < 3) return;

  StripTexture stripTexture{};
  if (texture != nullptr) {
    // Must run before the two transparency flags are copied below, since they help decide whether
    // the draw blends.
    texture->UpdateAlphaFlags();
    stripTexture.bits = texture->GetBits();
    // An image without pixels becomes a 0 by 0 texture. The draw stays textured, but every texel
    // reads as 0.
    const bool hasPixels = stripTexture.bits != nullptr && texture->PixelCount() > 0;
    stripTexture.width = hasPixels ? texture->GetWidth() : 0;
    stripTexture.height = hasPixels ? texture->GetHeight() : 0;
    stripTexture.hasTransparency = texture->hasTransparency;
    stripTexture.hasTranslucency = texture->hasTranslucency;
  }
  const RasterColor drawColor = {color.alpha, color.red, color.green, color.blue};
  // A null texture selects an untextured draw, unlike an empty one.
  RasterizeStrip(vertices, vertexCount, texture != nullptr ? &stripTexture : nullptr, drawColor,
                 clipRect, destBits, destPitch, pixelFormat, bilinear, vertexColors);
}

}  // namespace

void InstallSoftwareRasterizer() { SetTriangleRasterizer(RasterizeTrianglesInSoftware); }

}  // namespace Quib
