/*
 * Derives the event rate and the interval extremes from three timers read in sample(). Windows
 * close only there, so without events the last figures stand, and the interval timer runs on until
 * restart_interval() is called.
 */
#include "libs/log/rate_statistics.h"

namespace orvan {

RateStatistics::RateStatistics()
    : rate_window_(performance_frequency() / 2), minmax_window_(performance_frequency() * 2) {
  interval_timer_.start(0);
  rate_timer_.start(0);
  minmax_timer_.start(0);
}

void RateStatistics::sample() {
  uint64_t interval = interval_timer_.elapsed_ticks();

  if (minmax_timer_.elapsed_ticks() > minmax_window_) {
    min_interval_ = max_interval_ = interval;
    minmax_timer_.set_elapsed(0);
  } else {
    if (interval < min_interval_) min_interval_ = interval;
    if (interval > max_interval_) max_interval_ = interval;
  }

  ++count_;

  if (rate_timer_.elapsed_ticks() > rate_window_) {
    uint64_t ms = rate_timer_.elapsed_ms();
    // 30 events in 600 ms give 50 per second; at 0 ms the old rate stays, as there is nothing to
    // divide by.
    if (ms != 0) rate_ = static_cast<float>(static_cast<double>(count_) * 1000.0 / ms);
    count_ = 0;
    rate_timer_.set_elapsed(0);
  }
}

void RateStatistics::restart_interval() { interval_timer_.set_elapsed(0); }

float RateStatistics::longest_interval() const {
  return static_cast<float>(static_cast<double>(max_interval_) / performance_frequency());
}

}  // namespace orvan
