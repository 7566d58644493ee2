#pragma once
// The table of triangle fill routines and the dispatcher that picks one.
//
// 128 entries: a pixel-format block (0x00 for 0x8888, 0x20 for 0x888, 0x40 for
// 0x565, 0x60 for 0x555) plus five feature bits (textured 0x10, blended 0x08,
// shaded 0x04, tinted 0x02, bilinear 0x01).

#include <cstdint>

#include "framework/rasterizer/raster_types.h"

namespace Quib {

// Fills every entry of the table. Called once at start-up, before the first
// draw; calling it again stores the same routines. Also installs the software
// rasterizer behind RasterizeTriangles.
void InitTriangleRoutines();

// Draws one triangle with the routine the flags and the format select. Draws
// nothing before InitTriangleRoutines, and for a pixel format other than
// 0x8888, 0x888, 0x565 and 0x555 (its routines would write pixels of the wrong
// size).
void RunTriangleRoutine(bool textured, bool blended, bool shaded, bool tinted,
                        const RasterVertex* vertices, void* destBits, int32_t pitch,
                        const RasterTexture* texture, const RasterColor* color, int32_t pixelFormat,
                        bool bilinear);

// The table index for the flags and format, or -1 for an unknown format.
int TriangleRoutineIndex(bool textured, bool blended, bool shaded, bool tinted, int32_t pixelFormat,
                         bool bilinear);

// The routine at an index (0..127); null while the table is empty.
TriangleFillRoutine TriangleRoutineAt(int index);

// Block installers, one per pixel format; each fills the 32 entries of its block.
void InstallTriangleRoutines8888(TriangleFillRoutine* block);
void InstallTriangleRoutines888(TriangleFillRoutine* block);
void InstallTriangleRoutines565(TriangleFillRoutine* block);
void InstallTriangleRoutines555(TriangleFillRoutine* block);

}  // namespace Quib
