/*
 * Maps names as the program writes them to names on the disk and does the file work on the result.
 * ResolveFileName is the centre: opening, testing, creating, removing and searching go through it
 * before a system call sees the name. OpenFile adds OpenRegularFile, which takes its path as given
 * and refuses what is not a regular file. A search collects its matches in FindFirst; FindNext
 * then walks that list and FindClose frees it.
 */
#include "platform/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Folds A to Z only, whatever the locale. Other bytes must match exactly, so accented letters in
// UTF-8 stay case-sensitive.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Does not follow links, so a link that leads nowhere still counts as an entry with that name.
bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Calls `each` with the name of every entry of `folder`. The entries are read
// into a buffer on the stack: names not found as given are looked up in their
// folder, and a folder stream would take memory for each look.
template <class Each>
void EachEntry(const std::string& folder, Each&& each) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Aligned because the kernel's records are read in place as dirent64.
  alignas(dirent64) char buffer[8192];
  for (;;) {
    const ssize_t size = ::getdents64(fd, buffer, sizeof buffer);
    if (size <= 0) break;
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      each(std::string_view(entry->d_name));
      // Records vary in length, so the step is the length the kernel wrote, not the size of the
      // struct.
      at += entry->d_reclen;
    }
  }
  ::close(fd);
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  EachEntry(folder, [&](std::string_view name) { names.emplace_back(name); });
  // The kernel gives entries in no fixed order; sorting makes search results repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// The entry of `folder` whose name equals `name` without regard to case; of
// several, the first in order.
bool FindNoCaseIn(const std::string& folder, std::string_view name, std::string& found) {
  bool any = false;
  EachEntry(folder, [&](std::string_view entry) {
    // With both "Data" and "DATA" in the folder, "data" finds "DATA", the smaller in byte order,
    // whichever is read first.
    if (EqualNoCase(entry, name) && (!any || entry < std::string_view(found))) {
      found.assign(entry);
      any = true;
    }
  });
  return any;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// On a mismatch it goes back to the last '*' and lets that take one character more. "*ab" against
// "aab" first matches 'a', fails on the second 'a', restarts with mark at 1 and then matches "ab".
bool MatchFrom(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || LowerAscii(pat[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// Wildcard match as the old system's searches did it: a trailing ".*" also
// matches names without an extension, so "*.*" matches everything.
bool WildcardMatch(std::string_view pat, std::string_view name) {
  if (MatchFrom(pat, name)) return true;
  // "save.*" fails on "SAVE" for want of a dot, then matches as "save".
  if (pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*")
    return MatchFrom(pat.substr(0, pat.size() - 2), name);
  return false;
}

uint64_t ToFileTime(const timespec& ts) {
  int64_t t = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
  // A time before 1970 is negative here; the unsigned addition wraps to the right value, one
  // second before giving the epoch less 10000000.
  return static_cast<uint64_t>(t) + FileTimeUnixEpoch;
}

bool FillFindData(const std::string& path, const std::string& name, FindData& data) {
  struct stat st;
  struct stat lst;
  if (::lstat(path.c_str(), &lst) != 0) return false;
  if (::stat(path.c_str(), &st) != 0) st = lst;  // a dangling link
  data = FindData();
  if (S_ISLNK(lst.st_mode)) data.attributes |= FileAttributeReparsePoint;
  if (S_ISDIR(st.st_mode)) data.attributes |= FileAttributeDirectory;
  // Looks at the owner's write bit alone, not at whether this process may write.
  if (!(st.st_mode & S_IWUSR)) data.attributes |= FileAttributeReadOnly;
  if (data.attributes == 0) data.attributes = FileAttributeNormal;
  data.lastWriteTime = ToFileTime(st.st_mtim);
  // struct stat holds no creation time, so the last write stands for it.
  data.creationTime = data.lastWriteTime;
  data.lastAccessTime = ToFileTime(st.st_atim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  // A size of 5368709120 bytes (5 GiB) splits into high 1 and low 1073741824.
  data.fileSizeHigh = static_cast<uint32_t>(size >> 32);
  data.fileSizeLow = static_cast<uint32_t>(size);
  data.fileName = name;
  return true;
}

}  // namespace

// Holds the matches as they were when FindFirst ran; later changes in the folder do not show. next
// is the index FindNext hands out next.
class FileSearch {
 public:
  std::vector<FindData> found;
  size_t next = 0;
};

std::string DiskName(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string ResolveFileName(std::string_view name) {
  std::string disk = DiskName(name);
  // A name that exists as given wins over entries differing only in case, and needs no folder
  // reading.
  if (disk.empty() || PathExists(disk)) return disk;
  std::string out;
  size_t pos = 0;
  if (disk[0] == '/') {
    out.push_back('/');  // not `out = "/"`: GCC 12 at -O2 warns falsely of overlap (-Wrestrict)
    pos = 1;
  }
  // Cleared at the first part without a match, since nothing below it can exist. With only "saves"
  // on the disk, "SAVES/New/A.txt" becomes "saves/New/A.txt".
  bool resolving = true;
  while (pos <= disk.size()) {
    size_t slash = disk.find('/', pos);
    if (slash == std::string::npos) slash = disk.size();
    std::string part = disk.substr(pos, slash - pos);
    bool last = slash == disk.size();
    pos = slash + 1;
    if (part.empty()) {
      if (last && !out.empty() && out.back() != '/') out += '/';  // keeps a trailing separator
      continue;
    }
    std::string candidate = out + part;
    if (resolving && part != "." && part != ".." && !PathExists(candidate)) {
      std::string found;
      if (FindNoCaseIn(out, part, found))
        candidate = out + found;
      else
        resolving = false;  // the rest does not exist; keep it as given
    }
    out = candidate;
    if (!last) out += '/';
  }
  return out;
}

int OpenRegularFile(const char* path, int flags, uint64_t* size, unsigned mode) {
  if (path == nullptr || path[0] == 0) {
    errno = ENOENT;
    return -1;
  }
  // An exclusive creation meets nothing that stands there, a link included.
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  const bool writing = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  if (writing && !exclusive) {
    // Looked at first: creating or emptying would already change what stands
    // there. A link that leads nowhere would make a file where it points.
    struct stat at {};
    if (::lstat(path, &at) == 0) {
      struct stat led {};
      const bool leads = !S_ISLNK(at.st_mode) || ::stat(path, &led) == 0;
      if (!leads || !S_ISREG((S_ISLNK(at.st_mode) ? led : at).st_mode)) {
        errno = leads && S_ISDIR((S_ISLNK(at.st_mode) ? led : at).st_mode) ? EISDIR : ENXIO;
        return -1;
      }
    }
  }
  // O_TRUNC is held back until the descriptor is known to be a regular file. The look above was at
  // the name, which may have changed since; fstat below looks at what was really opened.
  const int fd = ::open(path, (flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                        static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      ((flags & O_TRUNC) != 0 && st.st_size != 0 && ::ftruncate(fd, 0) != 0)) {
    // Kept before close, which may overwrite errno.
    const int why = !regular ? (S_ISDIR(st.st_mode) ? EISDIR : ENXIO) : errno;
    ::close(fd);
    errno = why;
    return -1;
  }
  // st was read before the emptying, so its size no longer holds after O_TRUNC.
  if (size != nullptr) *size = (flags & O_TRUNC) != 0 ? 0 : static_cast<uint64_t>(st.st_size);
  return fd;
}

FILE* OpenFile(std::string_view name, const char* mode) {
  const std::string path = ResolveFileName(name);
  if (mode == nullptr || mode[0] == 0) return nullptr;
  const bool plus = std::strchr(mode, '+') != nullptr;
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags |= plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL;
  const int fd = OpenRegularFile(path.c_str(), flags);
  if (fd < 0) return nullptr;
  // Only the letter and '+' are passed on: creating, emptying and exclusiveness were settled by
  // the open flags. "wb+" arrives here as "w+".
  std::string fdMode(1, mode[0]);
  if (plus) fdMode += '+';
  FILE* file = ::fdopen(fd, fdMode.c_str());
  // A failed fdopen leaves the descriptor with the caller, so it is closed here.
  if (file == nullptr) ::close(fd);
  return file;
}

bool FileNameExists(std::string_view name) {
  struct stat st;
  return !name.empty() && ::stat(ResolveFileName(name).c_str(), &st) == 0;
}

bool IsFolder(std::string_view name) {
  struct stat st;
  return !name.empty() && ::stat(ResolveFileName(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(std::string_view name) {
  // The test ignores case, so "Saves" is refused where "saves" stands, and no twin folder appears.
  if (name.empty() || FileNameExists(name)) return false;
  return ::mkdir(ResolveFileName(name).c_str(), 0777) == 0;
}

bool RemoveFolder(std::string_view name) {
  return !name.empty() && ::rmdir(ResolveFileName(name).c_str()) == 0;
}

// Removes a link itself, not the file it leads to.
bool RemoveFile(std::string_view name) {
  return !name.empty() && ::unlink(ResolveFileName(name).c_str()) == 0;
}

FileSearch* FindFirst(std::string_view pattern, FindData& data) {
  std::string disk = DiskName(pattern);
  size_t slash = disk.rfind('/');
  // The slash stays with the folder: "Data\*.sav" splits into "Data/" and "*.sav". Without a slash
  // the folder is empty and the current one is searched.
  std::string folder = slash == std::string::npos ? std::string() : disk.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? disk : disk.substr(slash + 1);
  if (last.empty()) return nullptr;
  std::string resolvedFolder = folder.empty() ? std::string() : ResolveFileName(folder);
  if (!resolvedFolder.empty() && resolvedFolder.back() != '/') resolvedFolder += '/';

  auto search = std::make_unique<FileSearch>();
  if (!HasWildcard(last)) {
    // The name reported is the disk's spelling, so asking for "CONFIG.INI" can answer
    // "config.ini".
    std::string path = ResolveFileName(disk);
    size_t cut = path.rfind('/');
    FindData d;
    if (FillFindData(path, cut == std::string::npos ? path : path.substr(cut + 1), d))
      search->found.push_back(std::move(d));
  } else {
    for (const std::string& entry : ListFolder(resolvedFolder)) {
      if (!WildcardMatch(last, entry)) continue;
      FindData d;
      // An entry removed since the listing fails here and is left out.
      if (FillFindData(resolvedFolder + entry, entry, d)) search->found.push_back(std::move(d));
    }
  }
  if (search->found.empty()) return nullptr;
  data = search->found[0];
  search->next = 1;
  // The caller owns the search from here and must pass it to FindClose. When nothing matched, data
  // was left untouched.
  return search.release();
}

bool FindNext(FileSearch* search, FindData& data) {
  // At the end data keeps the last match.
  if (!search || search->next >= search->found.size()) return false;
  data = search->found[search->next++];
  return true;
}

// Null is accepted; otherwise the pointer must not be used again.
void FindClose(FileSearch* search) { delete search; }

}  // namespace platform
