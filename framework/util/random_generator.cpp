#include "framework/util/random_generator.h"

namespace Quib {

void RandomGenerator::Seed(uint32_t seed) {
  state_[0] = seed != 0 ? seed : DefaultSeed;
  for (int i = 1; i < N; ++i)
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<uint32_t>(i);
  index_ = N;
}

uint32_t RandomGenerator::Next() {
  constexpr int M = 397;
  constexpr uint32_t MatrixA = 0x9908B0DFu;
  constexpr uint32_t UpperMask = 0x80000000u;
  constexpr uint32_t LowerMask = 0x7FFFFFFFu;
  if (index_ >= N) {
    for (int k = 0; k < N; ++k) {
      uint32_t y = (state_[k] & UpperMask) | (state_[(k + 1) % N] & LowerMask);
      state_[k] = state_[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) ? MatrixA : 0u);
    }
    index_ = 0;
  }
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

RandomGenerator& GlobalRandom() {
  static RandomGenerator generator;
  return generator;
}

void SeedGlobalRandom(uint32_t seed) { GlobalRandom().Seed(seed); }

}  // namespace Quib
