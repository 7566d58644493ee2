#pragma once
// Helpers shared by the application tests.
#include "platform/clock.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"

namespace Quib::test {

// The virtual clock installed for the object's lifetime.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(uint64_t start_ms) : clock_(start_ms) {
    platform::SetVirtualClock(&clock_);
  }
  ~ScopedVirtualClock() { platform::SetVirtualClock(nullptr); }
  platform::VirtualClock& operator*() { return clock_; }
  platform::VirtualClock* operator->() { return &clock_; }

 private:
  platform::VirtualClock clock_;
};

}  // namespace Quib::test
