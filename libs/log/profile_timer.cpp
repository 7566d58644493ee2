/*
 * Measures time from a stored start in the raw unit of the profiler's clock; now() picks the
 * source at each call and the other methods build on it.
 */
#include "libs/log/profile_timer.h"

#include "libs/log/cpu_info.h"
#include "platform/clock.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace orvan {

uint64_t ProfileTimer::now() {
  bool use_tsc = (cpu_info().flags() & CpuInfo::flag_tsc) != 0;
#if defined(__x86_64__)
  if (use_tsc && platform::GetVirtualClock() == nullptr) return __rdtsc();
#else
  (void)use_tsc;
#endif
  if (platform::PerformanceFrequency() != 0) return platform::PerformanceCounter();
  return platform::TickCountMs();
}

void ProfileTimer::start(uint64_t offset) { start_ = now() + offset; }

uint64_t ProfileTimer::restart(uint64_t interval) {
  uint64_t t = now();
  // With now() at 1000 and an interval of 300 the start becomes 700; an interval beyond now()
  // gives 0 instead of wrapping.
  start_ = t > interval ? t - interval : 0;
  return interval;
}

uint64_t ProfileTimer::elapsed() const {
  uint64_t t = now();
  // A start still ahead of the clock reads as 0 rather than wrapping.
  return t > start_ ? t - start_ : 0;
}

}  // namespace orvan
