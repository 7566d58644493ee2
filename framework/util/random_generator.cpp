#include "framework/util/random_generator.h"

namespace Quib {

RandomGenerator& GlobalRandom() {
  static RandomGenerator generator;
  return generator;
}

void SeedGlobalRandom(uint32_t seed) { GlobalRandom().Seed(seed); }

}  // namespace Quib
