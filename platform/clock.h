#pragma once
#include <cstdint>

namespace platform {

// The one clock of the program. Tests and demo playback install a virtual
// clock so nothing depends on wall time.
class VirtualClock {
 public:
  explicit VirtualClock(uint64_t startMs = 0) : nowUs_(startMs * 1000) {}
  void AdvanceMs(uint64_t ms) { nowUs_ += ms * 1000; }
  void AdvanceUs(uint64_t us) { nowUs_ += us; }
  void SetMs(uint64_t ms) { nowUs_ = ms * 1000; }
  uint64_t NowUs() const { return nowUs_; }

 private:
  uint64_t nowUs_;
};

// Milliseconds since an arbitrary start (the tick count).
uint64_t TickCountMs();
// High-resolution counter and its frequency in counts per second.
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();
void SleepMs(uint32_t ms);

// Installs a virtual clock (null restores the real one). The caller keeps it alive.
void SetVirtualClock(VirtualClock* clock);
VirtualClock* GetVirtualClock();

}  // namespace platform
