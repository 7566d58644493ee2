/*
 * Stores a system error code and prints its text into a caller's buffer, followed by the base's
 * part.
 */
#include "libs/core/system_error_info.h"

#include <string>

#include "platform/system_error.h"

namespace orvan {

SystemErrorInfo::SystemErrorInfo(std::uint32_t code, const char* name, const ErrorInfo* detail)
    : ErrorInfo(name, detail), code_(0) {
  set_code(code);
}

void SystemErrorInfo::set_code(std::uint32_t code) {
  // Zero is resolved here, once, so later system errors don't alter the stored code.
  code_ = code ? code : static_cast<std::uint32_t>(platform::LastError());
}

int SystemErrorInfo::print(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  std::string text = platform::ErrorMessage(static_cast<int>(code_));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  int length = static_cast<int>(text.size());
  // Leaves room for the terminating zero: with size 8, a 20-character text is cut to 7.
  if (length > size - 1) length = size - 1;
  text.copy(buffer, static_cast<std::size_t>(length));
  buffer[length] = 0;
  return print_base(buffer, size, length);
}

}  // namespace orvan
