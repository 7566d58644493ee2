/*
 * Maps a pixel format and five drawing switches to one slot of a shared table of fill routines,
 * and calls the routine found there for a triangle. InitTriangleRoutines has to run first, since
 * until then the slots are null and drawing silently does nothing.
 */
#include "framework/rasterizer/triangle_routines.h"

#include "framework/rasterizer/triangle_rasterizer.h"

namespace Quib {
namespace {

TriangleFillRoutine routineTable[kTriangleRoutineCount] = {};

int BlockOf(int32_t pixelFormat) {
  switch (pixelFormat) {
    case kPixelFormat8888:
      return kTriangleBlock8888;
    case kPixelFormat888:
      return kTriangleBlock888;
    case kPixelFormat565:
      return kTriangleBlock565;
    case kPixelFormat555:
      return kTriangleBlock555;
    default:
      return -1;
  }
}

}  // namespace

void InitTriangleRoutines() {
  // Each installer receives the start of its format's block, so a routine's offset within it is
  // its feature bits alone.
  InstallTriangleRoutines8888(routineTable + kTriangleBlock8888);
  InstallTriangleRoutines888(routineTable + kTriangleBlock888);
  InstallTriangleRoutines565(routineTable + kTriangleBlock565);
  InstallTriangleRoutines555(routineTable + kTriangleBlock555);
  InstallSoftwareRasterizer();
}

int TriangleRoutineIndex(bool textured, bool blended, bool shaded, bool tinted, int32_t pixelFormat,
                         bool bilinear) {
  const int block = BlockOf(pixelFormat);
  if (block < 0) return -1;
  // OR stands in for addition here, which holds only while the block bases leave the feature bits
  // clear.
  return block | (bilinear ? kFeatureBilinear : 0) | (tinted ? kFeatureTinted : 0) |
         (shaded ? kFeatureShaded : 0) | (blended ? kFeatureBlended : 0) |
         (textured ? kFeatureTextured : 0);
}

TriangleFillRoutine TriangleRoutineAt(int index) {
  if (index < 0 || index >= kTriangleRoutineCount) return nullptr;
  return routineTable[index];
}

void RunTriangleRoutine(bool textured, bool blended, bool shaded, bool tinted,
                        const RasterVertex* vertices, void* destBits, int32_t pitch,
                        const RasterTexture* texture, const RasterColor* color, int32_t pixelFormat,
                        bool bilinear) {
  const int index = TriangleRoutineIndex(textured, blended, shaded, tinted, pixelFormat, bilinear);
  // An unlisted format such as 0x1234 yields -1 and leaves the destination untouched.
  if (index < 0) return;
  const TriangleFillRoutine routine = routineTable[index];
  if (routine == nullptr) return;
  routine(vertices, destBits, pitch, texture, color);
}

}  // namespace Quib
