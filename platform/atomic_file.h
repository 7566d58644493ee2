#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Replaces the file's contents as a whole: the bytes go to a new file beside it,
// which is flushed to the disk and then renamed over the old one, so a crash or a
// failed write leaves either the old or the new contents, never a mix. Missing
// parent folders are made. False (with the reason in `error` when given) when the
// new contents could not be put in place; the old file is then untouched.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                       std::string* error = nullptr);

// Writes every byte to the open descriptor, flushes it to the disk and closes it
// (closed in every case). False with the system's error number in `error` when a
// step failed.
[[nodiscard]] bool WriteSyncAndClose(int fd, const void* data, size_t size, int& error);

// Makes the folder and the folders above it; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace platform
