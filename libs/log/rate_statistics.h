#pragma once
#include <cstdint>

#include "libs/core/interval_timer.h"

namespace orvan {

// Counts events: the rate per second over half-second windows, and the
// shortest and longest interval between events over two-second windows.
class RateStatistics {
 public:
  RateStatistics();

  // Called once per event.
  void sample();
  // Restarts the time since the last event.
  void restart_interval();

  float rate() const { return rate_; }
  // The longest interval of the current window, in seconds.
  float longest_interval() const;

 private:
  IntervalTimer interval_timer_;
  float rate_ = 0.0f;
  uint64_t count_ = 0;
  uint64_t min_interval_ = 10000000000000ull;
  uint64_t max_interval_ = 0;
  uint64_t rate_window_;
  uint64_t minmax_window_;
  IntervalTimer rate_timer_;
  IntervalTimer minmax_timer_;
};

}  // namespace orvan
