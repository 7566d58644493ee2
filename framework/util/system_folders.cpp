/*
 * Keeps a data folder set by the program and works out a per-user folder from the platform's
 * application-data folder. The functions that create folders return an empty string when that
 * fails. The application object and the sub-folder have to be in place before the per-user folder
 * can be found.
 */
#include "framework/util/system_folders.h"

#include <filesystem>
#include <system_error>

#include "framework/util/app_instance.h"
#include "framework/util/path_utils.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "platform/user_folders.h"

namespace Quib {
namespace {

std::string& DataFolder() {
  static std::string folder;
  return folder;
}

std::string& AppDataSubfolder() {
  static std::string subfolder;
  return subfolder;
}

std::string& UserDataFolderCache() {
  static std::string folder;
  return folder;
}

}  // namespace

// This platform is neither of the old family nor older than the version that
// introduced the separate data folders.
bool IsWin9x() { return false; }
bool IsVistaOrLater() { return true; }

void SetDataFolder(const std::string& folder) {
  if (!IsVistaOrLater()) return;
  DataFolder() = EnsureTrailingSlash(folder, true);
}

std::string GetDataFolder() { return DataFolder(); }

std::string DataFolderFile(const std::string& name) {
  const std::string folder = platform::DiskName(DataFolder());
  if (folder.empty() || !platform::MakeFolders(folder)) return std::string();
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

void SetAppDataSubfolder(const std::string& subfolder) { AppDataSubfolder() = subfolder; }

std::string GetUserDataFolder() {
  std::string& cached = UserDataFolderCache();
  // Only a success is kept: an early call that came back empty can be repeated, but a later change
  // of the sub-folder has no effect.
  if (!cached.empty()) return cached;
  if (gQuibAppBase == nullptr) return std::string();
  std::string base = platform::UserDataFolder();
  if (base.empty() || AppDataSubfolder().empty()) return std::string();
  // The application-data folder itself is created when missing.
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  if (ec || !std::filesystem::is_directory(base, ec)) return std::string();
  // Joined with no separator added, so "/data" and "Maker" would give "/dataMaker". Only the base
  // has been created, not the sub-folder.
  cached = base + AppDataSubfolder();
  return cached;
}

}  // namespace Quib
