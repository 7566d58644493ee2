/*
 * Handles path strings that may use either slash and may start with a drive letter, and does small
 * file jobs through the platform layer. The string helpers work on the text alone, so the path
 * need not exist; only AbsolutePath asks the system, for the current directory. Existence and time
 * queries share one search helper, which closes its search at once. DeleteFolderTree calls itself
 * for each real subfolder.
 */
#include "framework/util/path_utils.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/file_names.h"

namespace Quib {
namespace {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

size_t FindLastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// The first entry the path (or wildcard pattern) finds; false when none.
bool FindFirstEntry(const std::string& path, platform::FindData& data) {
  platform::FileSearch* search = platform::FindFirst(path, data);
  if (!search) return false;
  platform::FindClose(search);
  return true;
}

}  // namespace

std::string CurrentDirectory() {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  return ec ? std::string() : dir;
}

// Joins path to base, resolving "." and ".." only up to the first ordinary name; the rest is
// appended as it stands. "../x/y.txt" against "/a/b" climbs from "/a/b/" to "/a/", takes "x/" and
// ends as "/a/x/y.txt".
std::string ResolvePath(const std::string& path, const std::string& base) {
  if (path.size() >= 2 && path[1] == ':') return path;
  // One backslash in either input turns every separator of the result into a backslash.
  const char sep =
      (path.find('\\') != std::string::npos || base.find('\\') != std::string::npos) ? '\\' : '/';

  std::string drive;
  std::string folder = base;
  // The drive is set aside so that ".." cannot climb over it.
  if (folder.size() >= 2 && folder[1] == ':') {
    drive = folder.substr(0, 2);
    folder.erase(0, 2);
  }
  if (!folder.empty() && !IsPathSeparator(folder.back())) folder += sep;

  std::string rest = path;
  size_t cut;
  while ((cut = rest.find_first_of("\\/")) != std::string::npos) {
    std::string part = rest.substr(0, cut);
    rest.erase(0, cut + 1);
    // An empty part means a separator stood here, so the base folder is dropped but its drive
    // kept: "\x" against "C:\a" gives "C:\x".
    if (part.empty()) {
      folder.assign(1, sep);
      break;
    }
    if (part == ".") continue;
    if (part == "..") {
      if (folder.empty()) {
        folder = std::string("..") + sep;  // nothing to climb: keep the part
        continue;
      }
      if (folder.size() == 1) continue;  // the root cannot be climbed
      std::string trimmed = folder.substr(0, folder.size() - 1);
      size_t prev = FindLastSeparator(trimmed);
      std::string last = prev == std::string::npos ? trimmed : trimmed.substr(prev + 1);
      // A folder ending in a kept ".." has no name to remove, so another is added: "../../x"
      // against an empty base stays "../../x".
      if (last == "..")
        folder += std::string("..") + sep;
      else
        folder = prev == std::string::npos ? std::string() : trimmed.substr(0, prev + 1);
      continue;
    }
    folder += part;
    folder += sep;
    break;
  }

  std::string out = drive + folder + rest;
  for (char& c : out)
    if (IsPathSeparator(c)) c = sep;
  return out;
}

std::string AbsolutePath(const std::string& path) { return ResolvePath(path, CurrentDirectory()); }

std::string PathFileName(const std::string& path, bool withoutExtension) {
  size_t slash = FindLastSeparator(path);
  if (withoutExtension) {
    size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder name: "a.b/c" yields "c".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      size_t from = slash == std::string::npos ? 0 : slash + 1;
      return path.substr(from, dot - from);
    }
  }
  if (slash == std::string::npos) return path;
  return path.substr(slash + 1);
}

std::string PathFolder(const std::string& path, bool keepSlash) {
  size_t slash = FindLastSeparator(path);
  if (slash == std::string::npos) return std::string();
  return path.substr(0, keepSlash ? slash + 1 : slash);
}

// Takes off one separator at most; a lone "/" becomes empty.
std::string StripTrailingSlash(const std::string& path) {
  if (!path.empty() && IsPathSeparator(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

std::string EnsureTrailingSlash(const std::string& path, bool backslash) {
  // An empty path stays empty, since a slash added to it would name the root.
  if (path.empty() || IsPathSeparator(path.back())) return path;
  return path + (backslash ? '\\' : '/');
}

bool FileExists(const std::string& path) {
  platform::FindData data;
  return FindFirstEntry(path, data);
}

// Converts 100-ns ticks since 1601 to whole seconds since 1970. The result is 0 when nothing is
// found.
int64_t FileModifiedTime(const std::string& path) {
  platform::FindData data;
  if (!FindFirstEntry(path, data)) return 0;
  return (static_cast<int64_t>(data.lastWriteTime) -
          static_cast<int64_t>(platform::FileTimeUnixEpoch)) /
         10000000;
}

void CreateFolderPath(const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    // Parents are created before children: "a/b/c" makes "a", "a/b", then the whole path below. A
    // leading separator is skipped because its prefix would be empty.
    if (IsPathSeparator(path[i]) && i > 0) platform::CreateFolder(path.substr(0, i));
  }
  platform::CreateFolder(path);
}

bool DeleteFolderTree(const std::string& name) {
  // Refuses an empty name and single characters such as "/" or ".".
  if (name.size() < 2) return false;
  std::string folder = name;
  while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
  // Only a real folder is cleared: a link standing as one is removed itself,
  // and what it leads to is left alone.
  struct stat standing {};
  // Unlike stat, lstat describes a link itself rather than its target, which the next test depends
  // on. It is a direct system call, so the name is resolved first.
  if (::lstat(platform::ResolveFileName(folder).c_str(), &standing) != 0) return false;
  if (S_ISLNK(standing.st_mode)) return platform::RemoveFile(folder);
  if (!S_ISDIR(standing.st_mode)) return false;
  folder += '\\';

  platform::FindData data;
  platform::FileSearch* search = platform::FindFirst(folder + "*.*", data);
  if (!search) return false;
  // A failure is remembered but does not stop the loop, so whatever else can be removed still is.
  bool ok = true;
  do {
    const std::string& entry = data.fileName;
    // Following these two would recurse into this same folder or climb to its parent.
    if (entry == "." || entry == "..") continue;
    std::string path = folder + entry;
    // A link is removed itself; what it points to is left alone.
    if ((data.attributes & platform::FileAttributeDirectory) &&
        !(data.attributes & platform::FileAttributeReparsePoint)) {
      if (!DeleteFolderTree(path)) ok = false;
    } else if (!platform::RemoveFile(path)) {
      ok = false;
    }
  } while (platform::FindNext(search, data));
  platform::FindClose(search);
  // Comes last because a folder must be empty before it can be removed.
  if (!platform::RemoveFolder(folder)) ok = false;
  return ok;
}

}  // namespace Quib
