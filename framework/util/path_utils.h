#pragma once
#include <cstdint>
#include <string>

namespace Quib {

// A separator is '\' or '/' in every function here.

std::string CurrentDirectory();
// Resolves the leading "." and ".." parts of `path` against `base`; a path
// with a drive letter comes back unchanged, one that begins with a separator
// starts at the root of the base's drive.
std::string ResolvePath(const std::string& path, const std::string& base);
std::string AbsolutePath(const std::string& path);
std::string PathFileName(const std::string& path, bool withoutExtension = false);
std::string PathFolder(const std::string& path, bool keepSlash = false);
std::string StripTrailingSlash(const std::string& path);
std::string EnsureTrailingSlash(const std::string& path, bool backslash = false);

// True when the path (or a wildcard pattern) matches something on the disk.
bool FileExists(const std::string& path);
// Last-write time in seconds since 1970-01-01 UTC, 0 when missing.
int64_t FileModifiedTime(const std::string& path);
// Creates every folder along the path; failures are ignored.
void CreateFolderPath(const std::string& path);
// Deletes the folder with everything in it; false when anything stayed. Only
// a real folder is cleared: a link standing as it is removed as a link, and
// nothing it leads to is touched.
bool DeleteFolderTree(const std::string& folder);

}  // namespace Quib
