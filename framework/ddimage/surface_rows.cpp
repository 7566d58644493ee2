/*
 * Prepares what the row walks need to know of a destination surface and a colour, and picks the
 * table of walks for the processor. BlitSetup is filled once per blit, so the walks needn't repeat
 * that work for each pixel. The choice of table follows the span kernels' answer for the same
 * instruction set.
 */
#include "framework/ddimage/surface_rows.h"

#include <algorithm>

namespace Quib::SurfaceRows {

extern const Table kBaseRows;
#if defined(__x86_64__)
extern const Table kAvx2Rows;
#endif

BlitSetup::BlitSetup(const platform::PixelFormat& format, const int shifts[3],
                     const int channelBits[3], const Color& color) {
  const bool wide = format.bitCount == 32;
  k = wide                         ? 0
      : format.greenMask == 0x07E0 ? kSpread565
      : format.greenMask == 0x03E0 ? kSpread555
                                   : 0;
  kind = wide ? Dest::k32 : k != 0 ? Dest::kSpread16 : Dest::kGeneric16;
  mask[0] = format.redMask;
  mask[1] = format.greenMask;
  mask[2] = format.blueMask;
  for (int c = 0; c < 3; ++c) {
    shift[c] = static_cast<uint32_t>(shifts[c]);
    bits[c] = static_cast<uint32_t>(channelBits[c]);
    // The shift is capped at 31 because shifting a 32-bit value by 32 is undefined; 5 bits give
    // 31.
    max[c] = (1u << std::min(bits[c], 31u)) - 1;
  }
  tinted = !(color.red == 255 && color.green == 255 && color.blue == 255 && color.alpha == 255);
  ca = static_cast<uint32_t>(std::clamp(color.alpha, 0, 255));
  // Integer division rounds down: red 200 at alpha 180 gives 36000 / 255 = 141.
  cC[0] = static_cast<uint32_t>(std::clamp(color.red, 0, 255)) * ca / 255;
  cC[1] = static_cast<uint32_t>(std::clamp(color.green, 0, 255)) * ca / 255;
  cC[2] = static_cast<uint32_t>(std::clamp(color.blue, 0, 255)) * ca / 255;
  grey = cC[0] == cC[1] && cC[1] == cC[2];
}

const Table* ForKernelForm(SpanKernels::Form form) {
  switch (form) {
    case SpanKernels::Form::kScalar:
    case SpanKernels::Form::kSse2:
      return &kBaseRows;
#if defined(__x86_64__)
    case SpanKernels::Form::kAvx2:
    case SpanKernels::Form::kAvx512:
      return SpanKernels::ForForm(form) != nullptr ? &kAvx2Rows : nullptr;
#endif
    default:
      return nullptr;
  }
}

const Table& Best() {
  // The choice is made on the first call and kept for later ones.
  static const Table* const best = [] {
    const Table* wide = ForKernelForm(SpanKernels::Form::kAvx2);
    return wide != nullptr ? wide : &kBaseRows;
  }();
  return *best;
}

}  // namespace Quib::SurfaceRows
