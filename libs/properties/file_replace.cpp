#include "libs/properties/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include "libs/io/file_system.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"

namespace orvan::properties {

static_assert(static_cast<int>(FileReplaceFailure::replace) ==
              static_cast<int>(platform::ReplaceFailure::replace));
bool replace_file_contents(const std::string& path, const std::string& content,
                           const FileReplaceOptions& options, FileReplaceFailure* failure) {
  FileReplaceFailure ignored;
  FileReplaceFailure& result = failure ? *failure : ignored;
  result = FileReplaceFailure();
  if (path.empty()) {
    result.stage = FileReplaceFailure::create;
    result.text = "empty file name";
    return false;
  }
  create_directories_for(path.c_str());
  // A link of the player's to a regular file stays: the file it leads to is
  // replaced, in its own folder.
  platform::ReplaceFailure replaced;
  const bool ok = platform::ReplaceFileContents(
      platform::ResolveFileName(path), content.data(), content.size(), &replaced,
      [&options](const std::string& target) {
        struct stat existing;
        if (!options.keep_backup || ::stat(target.c_str(), &existing) != 0 ||
            !S_ISREG(existing.st_mode))
          return;
        // A failed backup copy does not stop the save: the new content is
        // complete and the rename keeps the old file until it succeeds.
        const std::string backup = target + ".bak";
        ::unlink(backup.c_str());
        copy_file_making_dirs(target.c_str(), backup.c_str(), true);
      });
  if (ok) return true;
  result.stage = static_cast<FileReplaceFailure::Stage>(replaced.stage);
  result.text = replaced.text;
  return false;
}

}  // namespace orvan::properties
