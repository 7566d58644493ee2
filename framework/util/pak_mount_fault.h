#pragma once
#include <string>

namespace Quib {

// What was wrong with the archive at its last mount under that name: why it
// was refused, or the first entry left out (as told to the warning sink);
// empty when it was whole or was never mounted.
std::string PakMountFault(const std::string& name);

}  // namespace Quib
