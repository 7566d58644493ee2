#pragma once
#include <mutex>

namespace platform {

// The system re-enters its locks, so every critical section is recursive.
using RecursiveLock = std::recursive_mutex;
using LockGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace platform
