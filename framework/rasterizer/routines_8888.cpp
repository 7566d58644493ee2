// The 0x8888 block: 32-bit destinations that keep their alpha. Any pixel
// format the dispatcher does not know draws nothing rather than reaching it.

#include "framework/rasterizer/fill_routines_8888.h"
#include "framework/rasterizer/triangle_routines.h"

namespace Quib {

void InstallTriangleRoutines8888(TriangleFillRoutine* block) {
  // Untextured: blended and bilinear select nothing different, and without
  // vertex colours neither does tinted.
  for (int offset : {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B}) block[offset] = FillTri32Flat;
  for (int offset : {0x04, 0x05, 0x0C, 0x0D}) block[offset] = TriFillGouraud8888;
  for (int offset : {0x06, 0x07, 0x0E, 0x0F}) block[offset] = TriFillGouraudModulate8888;

  // Opaque texels look the same with or without a destination alpha.
  block[0x10] = FillTri8888Tex;
  block[0x11] = FillTri8888TexBilinear;
  block[0x12] = TriFillTexModulate8888;
  block[0x13] = TriFillTexBilinearModulate8888;
  block[0x14] = TriFillTexGouraud8888;
  block[0x15] = TriFillTexBilinearGouraud8888;
  block[0x16] = TriFillTexGouraudModulate8888;
  block[0x17] = TriFillTexBilinearGouraudModulate8888;
  block[0x18] = TriFillTexBlend8888;
  block[0x19] = TriFillTexBlendBilinear8888;
  block[0x1A] = TriFillTexBlendModulate8888;
  block[0x1B] = TriFillTexBlendBilinearModulate8888;
  block[0x1C] = TriFillTexBlendGouraud8888;
  block[0x1D] = TriFillTexBlendBilinearGouraud8888;
  block[0x1E] = TriFillTexBlendGouraudModulate8888;
  block[0x1F] = TriFillTexBlendBilinearGouraudModulate8888;
}

}  // namespace Quib
