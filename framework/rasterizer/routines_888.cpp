// The 0x888 block: 32-bit destinations whose top byte carries no alpha.

#include "framework/rasterizer/fill_routines_888.h"
#include "framework/rasterizer/triangle_routines.h"

namespace Quib {

void InstallTriangleRoutines888(TriangleFillRoutine* block) {
  // Untextured: blended and bilinear select nothing different, and without
  // vertex colours neither does tinted.
  for (int offset : {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B}) block[offset] = FillTri32Flat;
  for (int offset : {0x04, 0x05, 0x0C, 0x0D}) block[offset] = FillTri888Shade;
  for (int offset : {0x06, 0x07, 0x0E, 0x0F}) block[offset] = FillTri888ShadeTint;

  block[0x10] = FillTri8888Tex;
  block[0x11] = FillTri8888TexBilinear;
  block[0x12] = FillTri888TexTint;
  block[0x13] = FillTri888TexTintBilinear;
  block[0x14] = FillTri888TexShade;
  block[0x15] = FillTri888TexShadeBilinear;
  block[0x16] = FillTri888TexShadeTint;
  block[0x17] = FillTri888TexShadeTintBilinear;
  block[0x18] = FillTri888TexBlend;
  block[0x19] = FillTri888TexBlendBilinear;
  block[0x1A] = FillTri888TexBlendTint;
  block[0x1B] = FillTri888TexBlendTintBilinear;
  block[0x1C] = FillTri888TexBlendShade;
  block[0x1D] = FillTri888TexBlendShadeBilinear;
  block[0x1E] = FillTri888TexBlendShadeTint;
  block[0x1F] = FillTri888TexBlendShadeTintBilinear;
}

}  // namespace Quib
