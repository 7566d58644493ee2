/*
 * Expands a wide format string with its variable arguments into one message before it goes out as
 * narrow text.
 */
#include "framework/ddimage/debug_trace.h"

#include <cstdarg>

#include "framework/util/string_utils.h"
#include "platform/debugger.h"

namespace Quib {

void OutputDebugTrace(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring text = FormatVW(format, args);
  va_end(args);
  platform::OutputDebugText(NarrowString(text));
}

}  // namespace Quib
