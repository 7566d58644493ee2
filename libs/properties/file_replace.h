#pragma once
// Writing a whole file so that a failure never loses the last good copy: the
// content goes to a new file of the program's own form beside it
// (platform::kTemporaryMark), which then replaces the file in one rename,
// keeping the mode the file had. What
// the program did not make (a link, a pipe, a device, a folder) standing at
// the path is never replaced.

#include <string>

namespace orvan::properties {

struct FileReplaceOptions {
  // Keep the previous content as "<path>.bak" (a copy: the file itself
  // stays in place until the rename).
  bool keep_backup = false;
};

// Why a replacement failed.
struct FileReplaceFailure {
  // As platform::ReplaceFailure's stages.
  enum Stage { none, create, write, replace };
  Stage stage = none;  // create: nothing was written at all
  std::string text;    // the file's name and the system's reason
};

// Writes `content` byte for byte as the new content of `path`, creating the
// missing folders first. False, with `failure` filled in and the old file
// untouched, when the temporary file cannot be made or written or the
// rename fails; the temporary file is removed then.
bool replace_file_contents(const std::string& path, const std::string& content,
                           const FileReplaceOptions& options = {},
                           FileReplaceFailure* failure = nullptr);

}  // namespace orvan::properties
