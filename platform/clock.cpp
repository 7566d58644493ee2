/*
 * Answers time queries and sleeps from an installed virtual clock, or from the steady clock when
 * there is none. Each function loads the pointer once, so a concurrent change cannot turn it null
 * between test and use.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {
std::atomic<VirtualClock*> gVirtual{nullptr};

uint64_t RealNowNs() {
  // Set by the first call, so real time counts from there.
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
}
}  // namespace

void SetVirtualClock(VirtualClock* clock) { gVirtual.store(clock); }
VirtualClock* GetVirtualClock() { return gVirtual.load(); }

uint64_t TickCountMs() {
  if (VirtualClock* v = gVirtual.load()) return v->NowUs() / 1000;
  return RealNowNs() / 1000000;
}

// The counter runs in microseconds so virtual and real clocks share one frequency.
uint64_t PerformanceCounter() {
  if (VirtualClock* v = gVirtual.load()) return v->NowUs();
  return RealNowNs() / 1000;
}

uint64_t PerformanceFrequency() { return 1000000; }

void SleepMs(uint32_t ms) {
  if (VirtualClock* v = gVirtual.load()) {
    // Returns at once: virtual sleep only moves the clock forward.
    v->AdvanceMs(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
