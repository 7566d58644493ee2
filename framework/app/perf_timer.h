#pragma once
#include <cstdint>

namespace Quib {

// A millisecond stopwatch on the performance counter. A stopped timer keeps
// answering its last measurement; a new one has every field zero.
class PerfTimer {
 public:
  int64_t start = 0;
  double duration = 0.0;
  bool running = false;

  void Start();
  void Stop();
  double GetDuration();

 private:
  void CalcDuration();
};

}  // namespace Quib
