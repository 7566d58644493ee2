#pragma once
#include <functional>
#include <string>

namespace platform {

// Opens a web page or document with the user's program for it (xdg-open)
// without waiting for it. False when it could not be started: an empty
// target, one that would read as an option, or no opener on the machine.
[[nodiscard]] bool ShellOpen(const std::string& target);

// Opens instead of the system. Tests install one; an empty opener restores the
// normal behaviour. Answers the previous opener.
using ShellOpener = std::function<bool(const std::string& target)>;
ShellOpener SetShellOpener(ShellOpener opener);

}  // namespace platform
