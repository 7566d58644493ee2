#pragma once
#include <functional>
#include <string_view>

namespace platform {

// Where a back end reports a request it cannot serve. It answers such a request with a
// safe result and one warning. A warning is for a developer: it goes to the log (the
// log layer registers itself with SetWarningLog), which copies it to stderr when a
// developer asks for that (DebugOutputOnStderr); with no log registered, to stderr.
using WarningSink = std::function<void(std::string_view text)>;

// Sends one warning for a developer.
void Warn(std::string_view text);

// Sends what a player should act on (no sound device): into the log like any
// warning, and on stderr, each text once in the run.
void WarnPlayer(std::string_view text);

// Installs a sink that takes every warning instead of the log and stderr (a
// test's capture; an empty function removes it) and returns the previous one.
WarningSink SetWarningSink(WarningSink sink);

// Registers the log's entry for warnings (an empty function: none).
void SetWarningLog(WarningSink log);

}  // namespace platform
