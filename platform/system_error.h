#pragma once
#include <string>

namespace platform {

// The calling thread's last system error (errno) and its message text.
int LastError();
void SetLastError(int code);
// The system's text for an error code, without a trailing line break.
std::string ErrorMessage(int code);

}  // namespace platform
