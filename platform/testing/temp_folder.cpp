/*
 * Makes uniquely named folders and removes them, and switches the current folder for a scope. The
 * destructors take filesystem errors as error codes instead of throwing. The current folder
 * belongs to the whole process, so other threads see the switch too.
 */
#include "platform/testing/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform::test_support {
namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / prefix).string() + "_XXXXXX";
  // mkdtemp replaces the six X in place, so the string must be writable and then holds the real
  // name.
  if (!::mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(),
                            "cannot make a temporary folder " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // A test may have taken the write permission away; give it back so everything goes.
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // A folder is visited before it is entered, so the permissions given here let the next increment
  // open it.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    // Links are skipped because changing permissions would follow them to a target outside the
    // folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ec);
}

std::string TempFolder::operator/(std::string_view name) const {
  std::string path = path_;
  path += '/';
  path += name;
  return path;
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder)
    : old_(fs::current_path().string()) {
  fs::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

}  // namespace platform::test_support
