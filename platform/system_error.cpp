#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

int LastError() { return errno; }
void SetLastError(int code) { errno = code; }

std::string ErrorMessage(int code) {
  char buf[256];
  buf[0] = 0;
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace platform
