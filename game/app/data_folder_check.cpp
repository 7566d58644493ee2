#include "game/app/data_folder_check.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "framework/util/pak_interface.h"
#include "game/app/data_checksums.h"
#include "framework/util/pak_mount_fault.h"

namespace orvan::velmora {
namespace {

namespace fs = std::filesystem;

std::string standing_there_kind(const fs::file_status& at) {
  if (fs::is_directory(at)) return "a folder";
  if (fs::is_fifo(at)) return "a pipe";
  if (fs::is_socket(at)) return "a socket";
  if (fs::is_character_file(at) || fs::is_block_file(at)) return "a device";
  return "a file";
}

// A folder stands in for its archive only with something in it: an empty
// one (left by an unpacking that failed) is no data.
bool holds_a_file(const std::string& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) return true;
  }
  return false;
}

// What stands at a name where a file belongs and is none: "a pipe", "a
// folder"...; empty when nothing stands there.
std::string standing_there(const std::string& name) {
  std::error_code error;
  const fs::file_status at = fs::symlink_status(name, error);
  if (error || !fs::exists(at)) return {};
  if (fs::is_symlink(at)) {
    const fs::file_status led = fs::status(name, error);
    if (error || !fs::exists(led)) return "a link that leads nowhere";
    return "a link to " + standing_there_kind(led);
  }
  return standing_there_kind(at);
}

// What is wrong with one archive and the folder that may stand in for it.
std::string archive_fault(const std::string& archive, const std::string& folder) {
  std::error_code error;
  if (fs::is_regular_file(archive, error)) {
    const std::string fault = Quib::PakMountFault(archive);
    return fault.empty() ? std::string() : archive + " is damaged: the archive " + fault;
  }
  if (holds_a_file(folder)) return {};
  const std::string standing = standing_there(archive);
  if (!standing.empty()) return archive + " is " + standing + ", not an archive";
  return archive + " is missing (and there is no folder \"" + folder + "\" in its place)";
}

// Each archive with the folder that may stand in for it.
constexpr std::pair<const char*, const char*> archives[] = {{"xml.pak", "xml"}, {"main.pak", "data"}};

}  // namespace

std::string data_file_fault(const std::string& path) {
  std::string shown = path;
  std::replace(shown.begin(), shown.end(), '\\', '/');
  const std::string top = shown.substr(0, shown.find('/'));
  for (const auto& [archive, folder] : archives) {
    if (top != folder) continue;
    // Asked of the archive or folder that serves the name.
    const bool there = Quib::PakFileExists(path.c_str());
    std::error_code error;
    if (fs::is_regular_file(archive, error))
      return std::string(archive) + " is damaged: its entry \"" + shown + "\" " +
             (there ? "cannot be read" : "is missing");
    return std::string("the folder \"") + folder + "\" in the place of " + archive +
           (there ? " holds \"" + shown + "\" damaged" : " lacks \"" + shown + "\"");
  }
  return "its data file \"" + shown + "\" is missing or damaged";
}

std::string data_folder_fault() {
  // The check's own mounts: it comes before the program's (and before
  // anything of the player's is written).
  Quib::PakInterface paks;
  std::error_code error;
  for (const auto& [archive, folder] : archives)
    if (fs::is_regular_file(archive, error)) (void)paks.MountPak(archive);
  std::string faults;
  for (const auto& [archive, folder] : archives) {
    const std::string fault = archive_fault(archive, folder);
    if (fault.empty()) continue;
    faults += (faults.empty() ? "" : "; ") + fault;
  }
  // Archives that mounted whole are held against what the build wrote.
  if (faults.empty()) faults = data_checksums_fault(paks);
  if (faults.empty()) return {};
  const fs::path here = fs::current_path(error);
  return "The game cannot start: its data folder \"" + here.string() + "\" is not whole: " + faults +
         ".";
}

}  // namespace orvan::velmora
