#pragma once
#include <functional>
#include <string_view>

namespace platform {

// True when a tracer is attached to this process (a debugger, strace ...).
bool IsDebuggerPresent();

// The tracer's process id in a /proc/<pid>/status text; 0 when there is none
// or the text has no readable "TracerPid:" line.
int TracerPidFromStatus(std::string_view status);

// Whether a developer asked for what is meant for developers on stderr as
// well as in the log: VELMORA_DEBUG_OUTPUT set (not "0"), or a debugger
// attached (its console shows stderr).
bool DebugOutputOnStderr();

// Text for a developer (window geometry, frame statistics). It goes into the
// log the log layer registers (SetDebugTextLog), and on stderr when
// DebugOutputOnStderr() or when no log is registered.
void OutputDebugText(std::string_view text);

// Registers the log's entry for debug text (an empty function: none).
void SetDebugTextLog(std::function<void(std::string_view text)> log);

}  // namespace platform
