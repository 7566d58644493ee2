#pragma once
#include <cstdint>

namespace Quib {

// Mersenne Twister MT19937.
class RandomGenerator {
 public:
  static constexpr uint32_t DefaultSeed = 4357;
  RandomGenerator() { Seed(DefaultSeed); }
  explicit RandomGenerator(uint32_t seed) { Seed(seed); }
  // Seed 0 means the default seed.
  void Seed(uint32_t seed);
  uint32_t Next();

 private:
  static constexpr int N = 624;
  uint32_t state_[N];
  int index_ = N;
};

// The framework's global generator, seeded with 4357 before first use.
RandomGenerator& GlobalRandom();
void SeedGlobalRandom(uint32_t seed);

}  // namespace Quib
