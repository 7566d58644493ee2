#pragma once
#include <atomic>
#include <cstdint>

namespace platform {

// The one clock of the program. Tests and demo playback install a virtual
// clock so nothing depends on wall time. Other threads (the cursor thread, a
// loading worker) read it while the loop advances it, so it is atomic.
class VirtualClock {
 public:
  explicit VirtualClock(uint64_t startMs = 0) : nowUs_(startMs * 1000) {}
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;
  void AdvanceMs(uint64_t ms) { nowUs_.fetch_add(ms * 1000, std::memory_order_relaxed); }
  void AdvanceUs(uint64_t us) { nowUs_.fetch_add(us, std::memory_order_relaxed); }
  void SetMs(uint64_t ms) { nowUs_.store(ms * 1000, std::memory_order_relaxed); }
  uint64_t NowUs() const { return nowUs_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> nowUs_;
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
