// Matrix-transformed and textured-triangle blits of the surface image: the
// 3-D back end for the 3-D target, else the software rasterizer over the
// locked surface (or over the bits when the pixels cannot live in a surface).
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"

namespace Quib {

// Reads lockedDesc, so it means something only between Lock and Unlock. A 16-bit layout is
// recognised by its exact masks, since 565 and 555 share the bit count. On 0 the callers skip the
// drawing but still unlock.
int DDImage::LockedPixelFormat() const {
  const auto& f = lockedDesc.format;
  if (f.bitCount == 32) return 0x888;
  if (f.bitCount == 16 && f.redMask == 0xF800 && f.greenMask == 0x07E0 && f.blueMask == 0x001F)
    return 0x565;
  if (f.bitCount == 16 && f.redMask == 0x7C00 && f.greenMask == 0x03E0 && f.blueMask == 0x001F)
    return 0x555;
  return 0;  // no rasterizer routines for this layout
}

// Tries three routes in turn: the renderer for the 3-D target, the base class on the bits when
// alpha or a missing display rules out a surface, and otherwise the rasterizer on the locked
// surface.
void DDImage::BlitTransformed(Image* source, float x, float y, const Matrix3x3& matrix,
                              const Rect& clip, const Color& color, int drawMode,
                              const Rect& srcRect, bool bilinear) {
  if (source == nullptr) return;
  source->drawn = true;
  if (Is3DTarget()) {
    if (DisplayRenderer* r = Renderer())
      r->BlitTransformed(source, &clip, color, drawMode, srcRect, matrix, bilinear, x, y, true);
    return;
  }
  // Pixels that a surface cannot hold (alpha below 255) are drawn in software.
  UpdateAlphaFlags();
  if (display == nullptr || hasTranslucency || hasTransparency) {
    MemoryImage::BlitTransformed(source, x, y, matrix, clip, color, drawMode, srcRect, bilinear);
    return;
  }
  auto* src = dynamic_cast<MemoryImage*>(source);
  // The order matters: the surface must exist before it is locked, and a failure of either returns
  // with no lock held, so no Unlock is due.
  if (src == nullptr || EnsureSurface() == nullptr || !Lock()) return;
  const int format = LockedPixelFormat();
  if (format != 0 && lockedDesc.pixels != nullptr)
    BlitTransformedToBits(src, x, y, matrix, clip, color, drawMode, srcRect, lockedDesc.pixels,
                          lockedDesc.pitch, format, bilinear);
  Unlock();
  // The surface now holds the newest pixels, so older copies must go or a later read would return
  // the picture before this blit.
  DropSoftwareCopies();
}

void DDImage::BlitTexturedTriangles(Image* texture, const TexVertex* triangles, int triangleCount,
                                    const Rect& clip, const Color& color, int drawMode,
                                    float offsetX, float offsetY, bool bilinear) {
  if (texture != nullptr) texture->drawn = true;
  if (Is3DTarget()) {
    if (DisplayRenderer* r = Renderer())
      r->DrawTrianglesTex(triangles, triangleCount, color, drawMode, texture, offsetX, offsetY,
                          bilinear);
    return;
  }
  // Comes after the 3-D branch, so the renderer also receives empty lists.
  if (triangles == nullptr || triangleCount <= 0) return;
  UpdateAlphaFlags();
  if (display == nullptr || hasTranslucency || hasTransparency) {
    MemoryImage::BlitTexturedTriangles(texture, triangles, triangleCount, clip, color, drawMode,
                                       offsetX, offsetY, bilinear);
    return;
  }
  auto* src = dynamic_cast<MemoryImage*>(texture);
  // A null texture is allowed and passed on as null. Only a texture that is not a MemoryImage
  // stops the draw, which is why the cast result is checked together with the original pointer.
  if ((texture != nullptr && src == nullptr) || EnsureSurface() == nullptr || !Lock()) return;
  const int format = LockedPixelFormat();
  if (format != 0 && lockedDesc.pixels != nullptr)
    BlitTrianglesToBits(src, triangles, triangleCount, clip, color, drawMode, offsetX, offsetY,
                        lockedDesc.pixels, lockedDesc.pitch, format, bilinear);
  Unlock();
  DropSoftwareCopies();
}

}  // namespace Quib
