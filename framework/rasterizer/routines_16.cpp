// The 16-bit blocks, 5-6-5 and 5-5-5.

#include "framework/rasterizer/fill_routines_888.h"
#include "framework/rasterizer/triangle_routines.h"

namespace Quib {

// Untextured triangles without vertex colours have no colour source; the
// routine walks 16-bit rows and stores nothing.
inline constexpr auto& FillTri16Flat = Raster::FillFlatTriangle<uint16_t>;

namespace {

void InstallTriangleRoutines16(TriangleFillRoutine* block) {
  for (int offset = 0; offset < 0x20; ++offset) block[offset] = FillTriPending;
  for (int offset : {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B}) block[offset] = FillTri16Flat;
  // Still pending: the shaded entries and the sixteen textured entries.
}

}  // namespace

void InstallTriangleRoutines565(TriangleFillRoutine* block) { InstallTriangleRoutines16(block); }
void InstallTriangleRoutines555(TriangleFillRoutine* block) { InstallTriangleRoutines16(block); }

}  // namespace Quib
