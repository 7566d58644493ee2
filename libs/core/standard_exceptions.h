#pragma once
#include <string>

#include "libs/core/exception.h"

namespace orvan {

// Report the failure on the "exception" channel, then throw the standard
// exception with the message unchanged.
[[noreturn]] void raise_logic_error(const SourceLocation& location, const std::string& message);
[[noreturn]] void raise_domain_error(const SourceLocation& location, const std::string& message);
[[noreturn]] void raise_runtime_error(const SourceLocation& location, const std::string& message);

}  // namespace orvan
