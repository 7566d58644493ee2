#include "platform/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {
namespace {

std::string Describe(const char* what, const std::string& name, int error) {
  return std::string(what) + " '" + name + "': " + strerror(error);
}

bool WriteAll(int fd, const char* data, size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool WriteSyncAndClose(int fd, const void* data, size_t size, int& error) {
  bool ok = WriteAll(fd, static_cast<const char*>(data), size);
  error = ok ? 0 : errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat info;
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::string parent = ParentOf(folder);
  if (parent != folder && parent != "." && parent != "/") MakeFolders(parent);
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string NotOwnFile(const std::string& path) {
  struct stat info;
  if (path.empty() || ::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  // A link that leads to a regular file is the player's own set-up.
  struct stat led;
  if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &led) == 0 && S_ISREG(led.st_mode)) return {};
  const char* what = S_ISLNK(info.st_mode)    ? "a link"
                     : S_ISDIR(info.st_mode)  ? "a folder"
                     : S_ISFIFO(info.st_mode) ? "a pipe"
                                              : "a device";
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return "\"" + name + "\" there is " + what + ", not a file the game made; it is left as it is";
}

std::string ReplacedFile(const std::string& path, std::string* why) {
  std::string ignored;
  std::string& standing = why != nullptr ? *why : ignored;
  standing = NotOwnFile(path);
  if (!standing.empty()) return {};
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // The file the link leads to, through every link on the way.
  char* target = ::realpath(path.c_str(), nullptr);
  if (target == nullptr) {
    standing = Describe("cannot follow the link", path, errno);
    return {};
  }
  std::string resolved = target;
  ::free(target);
  return resolved;
}

KeptAside KeepAside(const std::string& path,
                    const std::function<std::string(const std::string& base, int n)>& named) {
  struct stat at;
  if (path.empty() || ::lstat(path.c_str(), &at) != 0) return {};
  const bool link = S_ISLNK(at.st_mode);
  // A link leading to no regular file is answered empty by ReplacedFile.
  const std::string base = link ? ReplacedFile(path) : path;
  struct stat file;
  if (base.empty() || ::stat(base.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return {};
  for (int n = 1; n <= 99; ++n) {
    const std::string aside = named(base, n);
    if (aside.empty()) break;
    struct stat taken;
    if (::lstat(aside.c_str(), &taken) == 0) {
      if (link && taken.st_dev == file.st_dev && taken.st_ino == file.st_ino) return {aside, true};
      continue;
    }
    const bool kept = link ? ::link(base.c_str(), aside.c_str()) == 0
                           : ::rename(path.c_str(), aside.c_str()) == 0;
    return kept ? KeptAside{aside} : KeptAside{};
  }
  return {};
}

bool WriteFileAtomically(const std::string& named, const void* data, size_t size,
                         std::string* error) {
  std::string ignored;
  std::string& why = error != nullptr ? *error : ignored;
  if (named.empty()) {
    why = "empty file name";
    return false;
  }
  std::string standing;
  const std::string path = ReplacedFile(named, &standing);
  if (path.empty()) {
    why = "cannot replace '" + named + "': " + standing;
    return false;
  }
  const std::string folder = ParentOf(path);
  MakeFolders(folder);
  // A unique name: two writers never share a temporary file.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    why = Describe("cannot create a file beside", path, errno);
    return false;
  }
  // mkstemp makes the file private; a replaced file is readable as before.
  int failure = 0;
  bool ok = ::fchmod(fd, 0644) == 0;
  if (!ok) {
    failure = errno;
    ::close(fd);
  } else {
    ok = WriteSyncAndClose(fd, data, size, failure);
  }
  if (!ok) {
    why = Describe("cannot write", temporary, failure);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    why = Describe("cannot replace", path, errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder's entry.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

namespace fs = std::filesystem;

bool IsTemporaryLeftover(const std::string& name, const std::string& base) {
  if (base.empty() || name.size() <= base.size() || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.')
    return false;
  // The fixed name older runs wrote beside the file.
  if (name.compare(base.size(), std::string::npos, ".tmp") == 0) return true;
  constexpr std::size_t suffix = 7;  // "." and the six characters mkstemp chose
  if (name.size() != base.size() + suffix) return false;
  for (std::size_t i = base.size() + 1; i < name.size(); ++i) {
    const char c = name[i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

int RemoveTemporaryLeftovers(const std::string& folder,
                             const std::function<bool(const std::string& base)>& is_own) {
  std::vector<fs::path> leftovers;
  std::vector<std::string> led_to;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    const std::string name = it->path().filename().string();
    // A link of the player's to one of the files: its replacements were
    // written beside the file it leads to.
    if (it->is_symlink(ignored)) {
      if (is_own(name)) led_to.push_back(ReplacedFile(it->path().string()));
      continue;
    }
    if (!it->is_regular_file(ignored)) continue;
    // Each form a temporary name takes: ".XXXXXX" and ".tmp".
    for (const std::size_t suffix : {std::size_t{7}, std::size_t{4}}) {
      if (name.size() <= suffix) continue;
      const std::string base = name.substr(0, name.size() - suffix);
      if (IsTemporaryLeftover(name, base) && is_own(base)) {
        leftovers.push_back(it->path());
        break;
      }
    }
  }
  int removed = 0;
  for (const fs::path& path : leftovers) {
    std::error_code ignored;
    if (fs::remove(path, ignored)) ++removed;
  }
  for (const std::string& target : led_to) {
    if (target.empty()) continue;
    const std::string name = target.substr(target.find_last_of('/') + 1);
    removed += RemoveTemporaryLeftovers(ParentOf(target),
                                        [&](const std::string& base) { return base == name; });
  }
  return removed;
}

int RemoveLeftoversOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return RemoveTemporaryLeftovers(ParentOf(path),
                                  [&](const std::string& base) { return base == name; });
}

}  // namespace platform
