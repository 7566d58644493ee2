/*
 * Measures milliseconds between performance-counter readings: a running timer is measured afresh
 * on each query, a stopped one repeats its last result.
 */
#include "framework/app/perf_timer.h"

#include "platform/clock.h"

namespace Quib {

void PerfTimer::Start() {
  running = true;
  start = static_cast<int64_t>(platform::PerformanceCounter());
}

void PerfTimer::CalcDuration() {
  const int64_t now = static_cast<int64_t>(platform::PerformanceCounter());
  const double frequency = static_cast<double>(platform::PerformanceFrequency());
  duration = static_cast<double>((now - start) * 1000) / frequency;
}

void PerfTimer::Stop() {
  // Without this return, a second Stop would stretch the kept duration.
  if (!running) return;
  CalcDuration();
  running = false;
}

double PerfTimer::GetDuration() {
  if (running) CalcDuration();
  return duration;
}

}  // namespace Quib
