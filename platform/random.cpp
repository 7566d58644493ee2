/*
 * Steps one shared atomic state without a lock.
 */
#include "platform/random.h"

#include <atomic>
#include <cstdint>

namespace platform {
namespace {
std::atomic<uint32_t> gState{1};
}

int rand() {
  uint32_t old = gState.load(std::memory_order_relaxed);
  uint32_t next;
  // A failed exchange reloads old, so concurrent calls each take their own step; state 1 becomes
  // 2745024, returning 41.
  do {
    next = old * 214013u + 2531011u;
  } while (!gState.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

void srand(unsigned seed) { gState.store(seed, std::memory_order_relaxed); }

}  // namespace platform
