#pragma once
#include <string>

namespace platform {

// The version the program was built as ("1.0.0.0").
std::string BuildProductVersion();
// The product version of a program file: the build's version for the running
// program's own file, empty for any other (Linux programs carry no version block).
std::string ProductVersionOf(const std::string& programFile);

}  // namespace platform
