#include "platform/service_libraries.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> g_available[3] = {true, true, true};
}  // namespace

bool ServiceLibraryAvailable(ServiceLibrary library) {
  return g_available[static_cast<int>(library)].load();
}

void SetServiceLibraryAvailable(ServiceLibrary library, bool available) {
  g_available[static_cast<int>(library)].store(available);
}

}  // namespace platform
