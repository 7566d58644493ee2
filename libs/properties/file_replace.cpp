#include "libs/properties/file_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libs/io/file_system.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"

namespace orvan::properties {
namespace {

std::string describe(const char* what, const std::string& name, int error) {
  return std::string(what) + " '" + name + "': " + strerror(error);
}

}  // namespace

bool replace_file_contents(const std::string& path, const std::string& content,
                           const FileReplaceOptions& options, FileReplaceFailure* failure) {
  FileReplaceFailure ignored;
  FileReplaceFailure& result = failure ? *failure : ignored;
  result = FileReplaceFailure();
  std::string& why = result.text;
  if (path.empty()) {
    result.stage = FileReplaceFailure::create;
    why = "empty file name";
    return false;
  }
  create_directories_for(path.c_str());
  // A link of the player's to a regular file stays: the file it leads to is
  // replaced, in its own folder.
  const std::string named = platform::ResolveFileName(path);
  std::string standing;
  const std::string target = platform::ReplacedFile(named, &standing);
  if (target.empty()) {
    result.stage = FileReplaceFailure::replace;
    why = "cannot replace '" + named + "': " + standing;
    return false;
  }
  // A fixed ".tmp" of an older run is swept when it is a file; the new one
  // gets a name of its own, made here (never a link or a pipe met there).
  const std::string older = target + ".tmp";
  struct stat left;
  if (::lstat(older.c_str(), &left) == 0 && S_ISREG(left.st_mode)) ::unlink(older.c_str());
  std::string temporary = target + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    result.stage = FileReplaceFailure::create;
    why = describe("cannot create a file beside", target, errno);
    return false;
  }
  // mkstemp makes the file private; a replaced file is readable as before.
  (void)::fchmod(fd, 0644);
  int error = 0;
  if (!platform::WriteSyncAndClose(fd, content.data(), content.size(), error)) {
    result.stage = FileReplaceFailure::write;
    why = describe("cannot write", temporary, error);
    ::unlink(temporary.c_str());
    return false;
  }

  struct stat existing;
  const bool had_file = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  if (options.keep_backup && had_file) {
    // A failed backup copy does not stop the save: the new content is
    // complete and the rename below keeps the old file until it succeeds.
    const std::string backup = target + ".bak";
    ::unlink(backup.c_str());
    copy_file_making_dirs(target.c_str(), backup.c_str(), true);
  }

  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    result.stage = FileReplaceFailure::replace;
    why = describe("cannot replace", target, errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace orvan::properties
