#pragma once
#include <cstdint>
#include <random>

namespace Quib {

// Mersenne Twister MT19937.
class RandomGenerator {
 public:
  static constexpr uint32_t DefaultSeed = 4357;
  RandomGenerator() { Seed(DefaultSeed); }
  explicit RandomGenerator(uint32_t seed) { Seed(seed); }
  // Seed 0 means the default seed.
  void Seed(uint32_t seed) { engine_.seed(seed != 0 ? seed : DefaultSeed); }
  uint32_t Next() { return static_cast<uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

// The framework's global generator, seeded with 4357 before first use.
RandomGenerator& GlobalRandom();
void SeedGlobalRandom(uint32_t seed);

// A process-wide nesting counter that brackets drawing and deferred
// deletions: false raises it, true lowers it (never below 0).
void AdjustRandomGuard(bool lower);
int GetRandomGuard();

}  // namespace Quib
