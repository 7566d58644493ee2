/*
 * Keeps one process-wide atomic flag per service, indexed by the enum's value, so array and enum
 * must stay the same length.
 */
#include "platform/service_libraries.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> gAvailable[3] = {true, true, true};
}  // namespace

bool ServiceLibraryAvailable(ServiceLibrary library) {
  return gAvailable[static_cast<int>(library)].load();
}

void SetServiceLibraryAvailable(ServiceLibrary library, bool available) {
  gAvailable[static_cast<int>(library)].store(available);
}

}  // namespace platform
