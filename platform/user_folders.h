#pragma once
#include <string>

namespace platform {

// The user's home folder: $HOME when it is absolute, else the account's
// entry, else a folder of the user's own under the temporary folder. Never
// empty, never relative. No trailing separator.
std::string HomeFolder();
// The per-user application-data folder: $XDG_DATA_HOME when absolute, else
// HomeFolder() + "/.local/share". No trailing separator.
std::string UserDataFolder();
// The per-user configuration folder: $XDG_CONFIG_HOME when absolute, else
// HomeFolder() + "/.config". The same rule as the data folder.
std::string UserConfigFolder();
// Folder of the running program (no trailing separator).
std::string ProgramFolder();
// Full path of the running program.
std::string ProgramPath();
// The temporary folder, with a trailing '/'.
std::string TempFolder();

}  // namespace platform
