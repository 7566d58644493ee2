/*
 * Times an interval in milliseconds on the performance counter, reading it again on each query
 * until stopped.
 */
#include "framework/app/performance_timer.h"

#include "platform/clock.h"

namespace Quib {

void PerformanceTimer::Start() {
  running = true;
  start_count = static_cast<int64_t>(platform::PerformanceCounter());
}

void PerformanceTimer::Measure() {
  const int64_t now = static_cast<int64_t>(platform::PerformanceCounter());
  const double frequency = static_cast<double>(platform::PerformanceFrequency());
  // Counts are scaled before the division: 5000 counts at 1000000 per second give 5.0.
  elapsed_ms = static_cast<double>((now - start_count) * 1000) / frequency;
}

void PerformanceTimer::Stop() {
  if (!running) return;
  Measure();
  running = false;
}

double PerformanceTimer::GetDuration() {
  if (running) Measure();
  return elapsed_ms;
}

}  // namespace Quib
