/*
 * Keeps two process-wide values: a generator built on its first use, and an atomic counter.
 */
#include "framework/util/random_generator.h"

#include <atomic>

namespace Quib {

RandomGenerator& GlobalRandom() {
  static RandomGenerator generator;
  return generator;
}

void SeedGlobalRandom(uint32_t seed) { GlobalRandom().Seed(seed); }

namespace {
std::atomic<int> gRandomGuard{0};
}  // namespace

void AdjustRandomGuard(bool lower) {
  if (!lower) {
    ++gRandomGuard;
    return;
  }
  int current = gRandomGuard.load();
  // A failed exchange reloads current, so the test against zero is repeated before each new
  // attempt.
  while (current > 0 && !gRandomGuard.compare_exchange_weak(current, current - 1)) {
  }
}

int GetRandomGuard() { return gRandomGuard.load(); }

}  // namespace Quib
