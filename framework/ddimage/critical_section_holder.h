#pragma once
#include "platform/recursive_lock.h"

namespace Quib {

// Owns one critical section; users enter and leave it directly or through
// ScopedCritLock. Re-entrant on one thread.
class CriticalSectionHolder {
 public:
  CriticalSectionHolder() = default;
  CriticalSectionHolder(const CriticalSectionHolder&) = delete;
  CriticalSectionHolder& operator=(const CriticalSectionHolder&) = delete;

  platform::RecursiveLock* Get() { return &criticalSection; }
  platform::RecursiveLock criticalSection;
};

}  // namespace Quib
