// The 0x8888 block: 32-bit destinations that keep their alpha.

#include "framework/rasterizer/fill_routines_888.h"
#include "framework/rasterizer/triangle_routines.h"

namespace Quib {

void InstallTriangleRoutines8888(TriangleFillRoutine* block) {
  for (int offset = 0; offset < 0x20; ++offset) block[offset] = FillTriPending;
  for (int offset : {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B}) block[offset] = FillTri32Flat;
  // Opaque texels look the same with or without a destination alpha.
  block[0x10] = FillTri8888Tex;
  block[0x11] = FillTri8888TexBilinear;
  // Still pending: the shaded entries 0x04-0x07 and 0x0C-0x0F and the
  // textured entries 0x12-0x1F, which compose over the destination's alpha.
}

}  // namespace Quib
