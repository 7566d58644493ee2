#pragma once
#include <cstdint>

namespace orvan {

// Ticks of the performance counter, or milliseconds of the tick count when
// the counter cannot be read.
uint64_t now_ticks();
// The counter's frequency, read once for the run; 1000 without a counter.
uint64_t performance_frequency();
uint64_t ticks_to_ms(uint64_t ticks);
uint64_t ms_to_ticks(uint64_t ms);

// The program's 64-bit elapsed-time timer. It can be paused, resumed and set
// to a given elapsed time; set_elapsed(0) starts a new interval.
class IntervalTimer {
 public:
  IntervalTimer() = default;

  void start(uint64_t offset = 0);
  uint64_t ticks_since_start() const;
  uint64_t elapsed_ticks() const;
  uint64_t elapsed_ms() const;
  uint64_t set_elapsed(uint64_t ticks);
  uint64_t set_elapsed_ms(uint64_t ms);
  void pause();
  void resume();

  uint64_t origin() const { return origin_; }
  uint64_t frozen() const { return frozen_; }
  bool paused() const { return paused_; }

 private:
  uint64_t origin_ = 0;
  uint64_t frozen_ = 0;
  bool paused_ = false;
};

}  // namespace orvan
