#pragma once
#include <string_view>

namespace platform {

// True when a tracer is attached to this process (a debugger, strace ...).
bool IsDebuggerPresent();

// The tracer's process id in a /proc/<pid>/status text; 0 when there is none
// or the text has no readable "TracerPid:" line.
int TracerPidFromStatus(std::string_view status);

// Text for the attached debugger. There is no debugger channel here, so the
// text goes to the console the debugger shows (stderr).
void OutputDebugText(std::string_view text);

}  // namespace platform
