#pragma once
#include "platform/recursive_lock.h"

namespace Quib {

// Holds a critical section for the length of a block.
class ScopedCritLock {
 public:
  explicit ScopedCritLock(platform::RecursiveLock* lock) : lock_(lock) { lock_->lock(); }
  ~ScopedCritLock() { lock_->unlock(); }
  ScopedCritLock(const ScopedCritLock&) = delete;
  ScopedCritLock& operator=(const ScopedCritLock&) = delete;

 private:
  platform::RecursiveLock* lock_;
};

}  // namespace Quib
