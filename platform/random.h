#pragma once

namespace platform {

// The C runtime's generator: range 0..RandMax, classic linear congruential
// sequence (seed 1 gives 41, 18467, 6334, ...). Per process, not per thread.
constexpr int RandMax = 32767;
int rand();
void srand(unsigned seed);

}  // namespace platform
