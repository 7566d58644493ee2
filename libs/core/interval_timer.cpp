/*
 * Measures elapsed time as the distance from an origin tick to the present. While paused, the
 * timer answers from a frozen value instead, and resuming moves the origin so that the paused time
 * does not count. Setting an elapsed time keeps the paused state, whereas start clears it.
 */
#include "libs/core/interval_timer.h"

#include "platform/clock.h"

namespace orvan {
namespace {

bool has_counter() { return platform::PerformanceFrequency() != 0; }

// Time between origin and now; an origin still ahead of the clock (a start
// with a positive offset) reads as 0 rather than wrapping around.
uint64_t since(uint64_t origin) {
  uint64_t now = now_ticks();
  return now > origin ? now - origin : 0;
}

}  // namespace

uint64_t now_ticks() {
  if (has_counter()) return platform::PerformanceCounter();
  return platform::TickCountMs();
}

uint64_t performance_frequency() {
  static const uint64_t frequency = [] {
    uint64_t f = platform::PerformanceFrequency();
    return f != 0 ? f : uint64_t{1000};
  }();
  return frequency;
}

// Multiplying first keeps the precision: at 10000 ticks a second, 15 ticks give 1 ms, while
// dividing first would give 0.
uint64_t ticks_to_ms(uint64_t ticks) { return ticks * 1000 / performance_frequency(); }

uint64_t ms_to_ticks(uint64_t ms) { return ms * performance_frequency() / 1000; }

void IntervalTimer::start(uint64_t offset) {
  origin_ = now_ticks() + offset;
  paused_ = false;
}

uint64_t IntervalTimer::ticks_since_start() const { return since(origin_); }

uint64_t IntervalTimer::elapsed_ticks() const { return paused_ ? frozen_ : since(origin_); }

uint64_t IntervalTimer::elapsed_ms() const { return ticks_to_ms(elapsed_ticks()); }

uint64_t IntervalTimer::set_elapsed(uint64_t ticks) {
  uint64_t now = now_ticks();
  origin_ = now > ticks ? now - ticks : 0;
  // Stored for a running timer too, but read only while paused, where it makes the new value show
  // at once.
  frozen_ = ticks;
  return ticks;
}

uint64_t IntervalTimer::set_elapsed_ms(uint64_t ms) { return set_elapsed(ms_to_ticks(ms)); }

void IntervalTimer::pause() {
  if (paused_) return;
  frozen_ = since(origin_);
  paused_ = true;
}

void IntervalTimer::resume() {
  if (!paused_) return;
  uint64_t now = now_ticks();
  // With 100 ticks frozen and the clock at 1100, the origin becomes 1000 and counting goes on from
  // 100.
  origin_ = now > frozen_ ? now - frozen_ : 0;
  paused_ = false;
}

}  // namespace orvan
