#pragma once
#include <cstdint>

#include "framework/graphics/color.h"
#include "framework/graphics/span_kernels.h"
#include "platform/ddraw_types.h"

namespace Quib::SurfaceRows {

constexpr uint32_t kSpread565 = 0x07E0F81F;
constexpr uint32_t kSpread555 = 0x03E07C1F;

// The destination layouts the row loops are specialised for.
enum class Dest { k32, kSpread16, kGeneric16 };

// What a blit needs of the destination and the colour, worked out once a call.
struct BlitSetup {
  Dest kind;
  uint32_t k;        // spread mask of a 5-6-5 or 5-5-5 destination, else 0
  uint32_t mask[3];  // red, green, blue masks of the surface
  uint32_t shift[3];
  uint32_t bits[3];
  uint32_t max[3];  // largest value of each channel
  bool tinted;
  bool grey;
  uint32_t cC[3];  // the colour's channels times its alpha / 255
  uint32_t ca;

  // shifts and bits of red, green, blue as the display reports them.
  BlitSetup(const platform::PixelFormat& format, const int shifts[3], const int channelBits[3],
            const Color& color);
};

// The row walks of the surface blits, in one form per instruction set.
struct Table {
  const char* name;
  // One row of the run path for a plain source drawn left to right: whole
  // runs (runs[i] pixels from i, at least one) copied, skipped or blended.
  void (*runRowForward)(const BlitSetup& b, uint8_t* row, const uint32_t* s, const uint8_t* runs,
                        int width);
  // One row of the additive or multiply walk: black runs skipped.
  void (*addRowForward)(const BlitSetup& b, bool multiply, const Color& color, uint8_t* row,
                        const uint32_t* s, const uint8_t* runs, int width);
  // The ARGB source blended by its own alpha, every pixel.
  void (*directRow)(const BlitSetup& b, bool rgbOrder, uint8_t* row, const uint32_t* s, int n);
};

// The form for this processor, chosen by the span kernels' own test of it.
const Table& Best();
// The row walks built for a span kernel form (the AVX2 walks serve both wide
// forms), or null when the processor cannot run it.
const Table* ForKernelForm(SpanKernels::Form form);

}  // namespace Quib::SurfaceRows
