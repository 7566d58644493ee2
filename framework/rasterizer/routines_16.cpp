// The 16-bit blocks, 5-6-5 and 5-5-5.

#include "framework/rasterizer/fill_routines_16.h"
#include "framework/rasterizer/triangle_routines.h"

namespace Quib {

// Fills 32 consecutive entries, so block must point at the first entry of this format's block.
// Each offset is a sum of TriangleFeature bits.
void InstallTriangleRoutines565(TriangleFillRoutine* block) {
  // These are the offsets with neither the textured nor the shaded bit; one routine serves them in
  // both 16-bit formats.
  for (int offset : {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B}) block[offset] = FillTri16Flat;
  // Shaded but not tinted. The blended and bilinear bits make no difference without a texture, so
  // 0x04, 0x05, 0x0C and 0x0D share a routine.
  for (int offset : {0x04, 0x05, 0x0C, 0x0D}) block[offset] = FillTri565Shade;
  for (int offset : {0x06, 0x07, 0x0E, 0x0F}) block[offset] = FillTri565ShadeTint;

  // With a texture every feature matters, so each offset has its own routine: 0x1B is 0x10 + 0x08
  // + 0x02 + 0x01, textured, blended, tinted and bilinear.
  block[0x10] = FillTri565Tex;
  block[0x11] = FillTri565TexBilinear;
  block[0x12] = FillTri565TexTint;
  block[0x13] = FillTri565TexTintBilinear;
  block[0x14] = FillTri565TexShade;
  block[0x15] = FillTri565TexShadeBilinear;
  block[0x16] = FillTri565TexShadeTint;
  block[0x17] = FillTri565TexShadeTintBilinear;
  block[0x18] = FillTri565TexBlend;
  block[0x19] = FillTri565TexBlendBilinear;
  block[0x1A] = FillTri565TexBlendTint;
  block[0x1B] = FillTri565TexBlendTintBilinear;
  block[0x1C] = FillTri565TexBlendShade;
  block[0x1D] = FillTri565TexBlendShadeBilinear;
  block[0x1E] = FillTri565TexBlendShadeTint;
  block[0x1F] = FillTri565TexBlendShadeTintBilinear;
}

// Uses the same offsets as the 5-6-5 installer; a change to the feature bits must be made in both.
void InstallTriangleRoutines555(TriangleFillRoutine* block) {
  for (int offset : {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B}) block[offset] = FillTri16Flat;
  for (int offset : {0x04, 0x05, 0x0C, 0x0D}) block[offset] = FillTri555Shade;
  for (int offset : {0x06, 0x07, 0x0E, 0x0F}) block[offset] = FillTri555ShadeTint;

  block[0x10] = FillTri555Tex;
  block[0x11] = FillTri555TexBilinear;
  block[0x12] = FillTri555TexTint;
  block[0x13] = FillTri555TexTintBilinear;
  block[0x14] = FillTri555TexShade;
  block[0x15] = FillTri555TexShadeBilinear;
  block[0x16] = FillTri555TexShadeTint;
  block[0x17] = FillTri555TexShadeTintBilinear;
  block[0x18] = FillTri555TexBlend;
  block[0x19] = FillTri555TexBlendBilinear;
  block[0x1A] = FillTri555TexBlendTint;
  block[0x1B] = FillTri555TexBlendTintBilinear;
  block[0x1C] = FillTri555TexBlendShade;
  block[0x1D] = FillTri555TexBlendShadeBilinear;
  block[0x1E] = FillTri555TexBlendShadeTint;
  block[0x1F] = FillTri555TexBlendShadeTintBilinear;
}

}  // namespace Quib
