/*
 * Raises standard exceptions after reporting them, with one template doing the work for the three
 * public functions.
 */
#include "libs/core/standard_exceptions.h"

#include <stdexcept>

namespace orvan {
namespace {

template <class E>
[[noreturn]] void raise_standard(const SourceLocation& location, const std::string& message) {
  {
    // The reported object ends with this block; a fresh one with the same message is thrown
    // afterwards, because nothing runs past the throw.
    E reported(message);
    report_failure(location, reported);
  }
  throw E(message);
}

}  // namespace

void raise_logic_error(const SourceLocation& location, const std::string& message) {
  raise_standard<std::logic_error>(location, message);
}

void raise_domain_error(const SourceLocation& location, const std::string& message) {
  raise_standard<std::domain_error>(location, message);
}

void raise_runtime_error(const SourceLocation& location, const std::string& message) {
  raise_standard<std::runtime_error>(location, message);
}

}  // namespace orvan
