/*
 * Scales a pixel row horizontally: ColumnStarts tabulates where each column's run begins, and
 * WidenRow fills the runs using that table and its longest run.
 */
#include "platform/sdl/widen_row.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::sdl {

int ColumnStarts(int picture, int window, std::vector<int>& starts) {
  const int64_t lw = picture;
  starts.resize(static_cast<size_t>(picture) + 1);
  int longest = 0;
  for (int64_t x = 0; x <= lw; ++x) {
    const size_t i = static_cast<size_t>(x);
    // Rounding up makes 800 columns shown 1920 wide start at 0, 3, 5; the 64-bit x keeps the
    // product from overflowing.
    starts[i] = static_cast<int>((x * window + lw - 1) / lw);
    if (x > 0) longest = std::max(longest, starts[i] - starts[i - 1]);
  }
  return longest;
}

void WidenRow(uint32_t* out, const uint32_t* from, int x0, int x1, const int* starts, int longest) {
  const int base = starts[x0];
  int x = x0;
#ifdef __SSE2__
  const int blocks = (longest + 3) / 4;
  const int end = starts[x1] - base;
  // Must go left to right, as each run overwrites the previous one's spill; stops before a store
  // would pass the part's end.
  for (; x < x1 && starts[x] - base + 4 * blocks <= end; ++x) {
    const __m128i four = _mm_set1_epi32(static_cast<int>(from[x]));
    uint32_t* at = out + (starts[x] - base);
    for (int b = 0; b < blocks; ++b) _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 4 * b), four);
  }
#else
  (void)longest;
#endif
  // Finishes the remaining columns pixel by pixel; an empty run, as when shrinking, writes
  // nothing.
  for (; x < x1; ++x)
    for (int d = starts[x]; d < starts[x + 1]; ++d) out[d - base] = from[x];
}

}  // namespace platform::sdl
