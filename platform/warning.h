#pragma once
#include <functional>
#include <string_view>

namespace platform {

// Where a back end reports a request it cannot serve. It answers such a request with a
// safe result and one warning; the log layer registers itself as the sink.
using WarningSink = std::function<void(std::string_view text)>;

// Sends one warning to the installed sink (stderr when none is installed).
void Warn(std::string_view text);

// Installs a sink (an empty function restores stderr) and returns the previous one.
WarningSink SetWarningSink(WarningSink sink);

}  // namespace platform
