#pragma once
#include <cstdint>

namespace Quib {

// A stopwatch on the performance counter. A stopped timer keeps answering its
// last measurement.
class PerformanceTimer {
 public:
  int64_t start_count = 0;
  double elapsed_ms = 0.0;
  bool running = false;

  void Start();
  void Stop();
  double GetDuration();

 private:
  void Measure();
};

}  // namespace Quib
