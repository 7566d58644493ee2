#include "platform/start_gate.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> held{false};
// Lock-free, so that a signal handler may set it.
std::atomic<bool> stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void HoldPlayerWrites() { held.store(true); }
void ReleasePlayerWrites() { held.store(false); }
bool PlayerWritesHeld() { return held.load(); }

void RequestStop() { stop.store(true); }
bool StopRequested() { return stop.load(std::memory_order_relaxed); }

}  // namespace platform
