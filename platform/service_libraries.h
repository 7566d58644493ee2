#pragma once

namespace platform {

// The optional services the framework checks for at start-up, as it once
// checked for system libraries. All are built in; a test makes one absent.
enum class ServiceLibrary { Display, Sound, Version };

bool ServiceLibraryAvailable(ServiceLibrary library);
void SetServiceLibraryAvailable(ServiceLibrary library, bool available);

}  // namespace platform
