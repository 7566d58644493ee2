// Drawing into software images draws nothing until the software drawing
// routines replace this file.
#include "framework/graphics/memory_image.h"

namespace Quib {

// Leaves the pixels untouched and also skips MarkBitsChanged, so a fill made through this version
// leaves no trace on the image.
void MemoryImage::FillRect(const Rect&, const Color&, int) {}
void MemoryImage::ClearRect(const Rect&) {}
void MemoryImage::DrawLine(double, double, double, double, const Color&, int) {}
void MemoryImage::DrawLineAA(double, double, double, double, const Color&, int) {}
void MemoryImage::FillSpansWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int,
                                        int, int) {}
// Copies no pixels but still sets the flag on the source, so code that reads drawn sees the image
// as used. Nothing else is done with src, which is why a null source needs only this one check.
void MemoryImage::Blit(Image* src, int, int, const Rect&, const Color&, int) {
  if (src != nullptr) src->drawn = true;
}
void MemoryImage::BlitAtFloat(Image* src, float, float, const Rect&, const Rect&, const Color&,
                              int) {
  if (src != nullptr) src->drawn = true;
}
void MemoryImage::BlitRotated(Image* src, float, float, const Rect&, const Rect&, const Color&,
                              int, double, float, float) {
  if (src != nullptr) src->drawn = true;
}
void MemoryImage::BlitStretched(Image* src, const Rect&, const Rect&, const Rect&, const Color&,
                                int, bool) {
  if (src != nullptr) src->drawn = true;
}
void MemoryImage::BlitTransformed(Image* src, float, float, const Matrix3x3&, const Rect&,
                                  const Color&, int, const Rect&, bool) {
  if (src != nullptr) src->drawn = true;
}
// Unlike the blits above, this leaves src->drawn as it was, so drawing triangles does not count as
// a use of the source here.
void MemoryImage::BlitTexturedTriangles(Image*, const TexVertex*, int, const Rect&, const Color&,
                                        int, float, float, bool) {}
void MemoryImage::Clear() {}

}  // namespace Quib
