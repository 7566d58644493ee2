#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// Replaces the file's contents as a whole: the bytes go to a new file beside it,
// which is flushed to the disk and then renamed over the old one, so a crash or a
// failed write leaves either the old or the new contents, never a mix. Missing
// parent folders are made. False (with the reason in `error` when given) when the
// new contents could not be put in place; the old file is then untouched. What
// the program did not make (a link, a pipe, a device, a folder) standing at the
// path is never replaced: the write fails, saying so.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                       std::string* error = nullptr);
// Writes every byte to the open descriptor, flushes it to the disk and closes it
// (closed in every case). False with the system's error number in `error` when a
// step failed.
[[nodiscard]] bool WriteSyncAndClose(int fd, const void* data, size_t size, int& error);

// Why the program may not replace what stands at `path`: a link, a pipe, a
// device or a folder, which it never makes there. Empty when nothing stands
// there or a regular file does. Said as "<what> \"<name>\" there is ...".
std::string NotOwnFile(const std::string& path);

// Makes the folder and the folders above it; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

// Whether the name is that of a temporary file a write of `base` left behind
// when it was cut short: `base` followed by "." and the six letters or digits
// WriteFileAtomically chose.
bool IsTemporaryLeftover(const std::string& name, const std::string& base);
// Removes the regular files in `folder` that are temporary leftovers of a
// file `is_own` accepts the name of (only names this program makes); answers
// how many went.
int RemoveTemporaryLeftovers(const std::string& folder,
                             const std::function<bool(const std::string& base)>& is_own);

}  // namespace platform
