#pragma once
#include <string>

namespace Quib {

// Version checks of the old target system; asked once and cached.
bool IsWin9x();
bool IsVistaOrLater();

// The data folder: kept (with a trailing separator) only when IsVistaOrLater.
void SetDataFolder(const std::string& folder);
std::string GetDataFolder();
// The file `name` in the data folder (the player's folder, where the log and
// every report go), as the disk names it, the folder made first; empty
// without one.
std::string DataFolderFile(const std::string& name);

// The per-user folder is the user's application-data folder followed directly
// by this text (which should begin with a separator).
void SetAppDataSubfolder(const std::string& subfolder);
// Empty until the application object exists and a sub-folder is set.
std::string GetUserDataFolder();

}  // namespace Quib
