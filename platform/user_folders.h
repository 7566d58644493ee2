#pragma once
#include <string>

namespace platform {

// The per-user application-data folder: $XDG_DATA_HOME, else ~/.local/share.
// No trailing separator. Empty when neither variable gives a usable folder.
std::string UserDataFolder();
// The per-user configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::string UserConfigFolder();
// Folder of the running program (no trailing separator).
std::string ProgramFolder();
// Full path of the running program.
std::string ProgramPath();
// The temporary folder, with a trailing '/'.
std::string TempFolder();

}  // namespace platform
