#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// The file-name boundary. Names from the program may use '\' as separator and
// may differ in letter case from the names on the disk: '\' becomes '/', and a
// name that does not exist as given is looked up again matching each path
// component without regard to case.

// The name with every '\' turned into '/'.
std::string DiskName(std::string_view name);
// The disk name of an existing file or folder, found case-insensitively when
// needed; when nothing matches, the part that could be resolved followed by
// the rest as given (so new files are created beside existing folders).
std::string ResolveFileName(std::string_view name);
// The one opener: every file the program opens, its data and the player's,
// passes here. It never waits (a pipe is opened without waiting for its
// other end, a terminal never becomes the program's), takes only a regular
// file, a link followed to one (the player's own set-up), and learns its size
// before anything is read. A link to anything else, a pipe, a device or a
// folder is refused untouched: EISDIR for a folder, ENXIO for the rest. A
// writing open makes nothing through a link that leads nowhere, and O_TRUNC
// empties only what is known to be a regular file. `flags` are open(2)'s;
// the descriptor answered blocks again. -1 with errno when refused. Plain
// system calls on the name as given (no look-up): a crash may use it.
int OpenRegularFile(const char* path, int flags, uint64_t* size = nullptr, unsigned mode = 0666);
// fopen through the boundary and the one opener.
FILE* OpenFile(std::string_view name, const char* mode);
// True when the name exists as a file or folder.
bool FileNameExists(std::string_view name);
bool IsFolder(std::string_view name);

// Folder and file changes through the boundary. Each answers true on success.
bool CreateFolder(std::string_view name);  // an existing folder is a failure
bool RemoveFolder(std::string_view name);  // only an empty folder
bool RemoveFile(std::string_view name);

// Attribute bits of a directory search result.
constexpr uint32_t FileAttributeReadOnly = 0x01;
constexpr uint32_t FileAttributeDirectory = 0x10;
constexpr uint32_t FileAttributeNormal = 0x80;
// A symbolic link (the other bits describe what it points to).
constexpr uint32_t FileAttributeReparsePoint = 0x400;

// Seconds between 1601-01-01 and 1970-01-01, in 100-ns units.
constexpr uint64_t FileTimeUnixEpoch = 116444736000000000ULL;

// One entry found by a directory search. Times are file times: 100-ns
// intervals since 1601-01-01 UTC.
struct FindData {
  uint32_t attributes = 0;
  uint64_t creationTime = 0;
  uint64_t lastAccessTime = 0;
  uint64_t lastWriteTime = 0;
  uint32_t fileSizeHigh = 0;
  uint32_t fileSizeLow = 0;
  std::string fileName;
};

// A wildcard search over one folder: the last component of the pattern may
// hold '*' (any run) and '?' (one character), matched without regard to case;
// "*.*" matches every name. "." and ".." are listed like any folder.
class FileSearch;
// Null when nothing matches; otherwise the search, with `data` holding the first match.
FileSearch* FindFirst(std::string_view pattern, FindData& data);
// False when no further entry matches.
bool FindNext(FileSearch* search, FindData& data);
void FindClose(FileSearch* search);

}  // namespace platform
