#pragma once
#include <cstdint>

namespace orvan {

// The profiler's timer: the shape of IntervalTimer over the fastest clock the
// processor probe allows. Its unit (cycles, counter ticks or milliseconds) is
// fixed for the run.
class ProfileTimer {
 public:
  // The profiler's clock: the time-stamp counter when the probe says it is
  // usable, else the performance counter, else the millisecond tick count.
  // An installed virtual clock replaces all of them.
  static uint64_t now();

  void start(uint64_t offset = 0);
  uint64_t restart(uint64_t interval);
  uint64_t elapsed() const;

 private:
  uint64_t start_ = 0;
};

}  // namespace orvan
