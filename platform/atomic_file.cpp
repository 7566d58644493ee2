/*
 * Replaces files as a whole, keeps damaged ones aside and sweeps up what interrupted writes left
 * behind. A replacement first resolves the name through ReplacedFile, so a link stays and its
 * target is renewed; the bytes then go to a temporary file in the target's folder, are flushed,
 * and take the target's place by rename. The sweep depends on the naming used there:
 * CreateTemporaryBeside builds the mark and six characters that IsTemporaryLeftover recognises, so
 * the two must change together. Failures travel as errno values, saved before any clean-up call
 * can overwrite them.
 */
#include "platform/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_names.h"

namespace platform {
namespace {

std::string Describe(const char* what, const std::string& name, int error) {
  return std::string(what) + " '" + name + "': " + strerror(error);
}

// A write may take only part of the bytes, so the loop goes on from where it stopped and repeats a
// call interrupted by a signal. On false errno holds the reason; a write of 0 bytes sets none, so
// EIO is put there.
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

// Purely textual: "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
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
  // The descriptor is closed whatever happened before, but a close error is reported only if
  // nothing failed earlier, so the caller gets the first cause.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat info;
  // Follows links, so a link to a folder counts as a folder; anything else standing there answers
  // false.
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::string parent = ParentOf(folder);
  if (parent != folder && parent != "." && parent != "/") MakeFolders(parent);
  // EEXIST covers a folder made by another process since the look above. It also covers "a/b/",
  // whose parent "a/b" the recursion has just made. The parent's own result is not needed, as this
  // call fails without it.
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// lstat looks at the name itself, not through a link. A name that cannot be looked at gives an
// empty answer too, so the operation that follows reports the error.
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
  // A name where nothing stands is returned unchanged, which is how a new file gets made.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // The file the link leads to, through every link on the way.
  char* target = ::realpath(path.c_str(), nullptr);
  if (target == nullptr) {
    standing = Describe("cannot follow the link", path, errno);
    return {};
  }
  // Given a null buffer, realpath allocates the result, so it is copied before being freed.
  std::string resolved = target;
  ::free(target);
  return resolved;
}

// A plain file is renamed, while a linked one gets a hard link beside its target. The search
// passes over names already in use, and the first free one decides: if the rename or link fails
// there, no further name is tried and the result is empty.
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
      // The same device and inode mean this name is already a second name of the very file, given
      // by an earlier call. Without the test, each call would add another name to it.
      if (link && taken.st_dev == file.st_dev && taken.st_ino == file.st_ino) return {aside, true};
      continue;
    }
    const bool kept = link ? ::link(base.c_str(), aside.c_str()) == 0
                           : ::rename(path.c_str(), aside.c_str()) == 0;
    return kept ? KeptAside{aside} : KeptAside{};
  }
  return {};
}

namespace {

// sizeof counts the terminator of the mark, which is not part of a file name.
constexpr std::size_t kMarkSize = sizeof(kTemporaryMark) - 1;
constexpr std::size_t kUniqueSize = 6;

bool IsLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Six letters or digits no other writer is likely to pick: from the
// system's random source, never from the game's own draws.
std::string UniquePart() {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static std::atomic<unsigned> counter{0};
  unsigned char bytes[kUniqueSize] = {};
  // With GRND_NONBLOCK the call fails instead of waiting when the random source is not ready. The
  // bytes are then mixed from the process id, which differs between running processes, and a
  // counter, which differs between calls in one process.
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761u + counter++;
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005ul + 1442695040888963407ul;
      b = static_cast<unsigned char>(mix >> 33);
    }
  }
  std::string part;
  // The modulus is 62, the characters without the terminator, so each pick passes IsLetterOrDigit
  // when leftovers are looked for.
  for (const unsigned char b : bytes) part += kDigits[b % (sizeof kDigits - 1)];
  return part;
}

}  // namespace

// Only a name already taken leads to another attempt; an error such as a missing folder or no
// permission returns at once with its errno.
int CreateTemporaryBeside(const std::string& file, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = file + kTemporaryMark + UniquePart();
    // An exclusive creation: nothing that stands there, a link included, is met.
    const int fd = OpenRegularFile(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool ReplaceFileContents(const std::string& named, const void* data, size_t size,
                         ReplaceFailure* failure,
                         const std::function<void(const std::string& replaced)>& before_rename) {
  ReplaceFailure ignored;
  ReplaceFailure& result = failure != nullptr ? *failure : ignored;
  result = ReplaceFailure();
  const auto fail = [&result](ReplaceFailure::Stage stage, std::string text) {
    result.stage = stage;
    result.text = std::move(text);
    return false;
  };
  if (named.empty()) return fail(ReplaceFailure::create, "empty file name");
  std::string standing;
  // All later steps use this resolved path. The temporary file must lie in the target's own
  // folder, since a rename does not work across file systems.
  const std::string path = ReplacedFile(named, &standing);
  if (path.empty())
    return fail(ReplaceFailure::replace, "cannot replace '" + named + "': " + standing);
  const std::string folder = ParentOf(path);
  // The result is not checked: without the folder, creating the temporary file fails next and
  // reports the reason.
  MakeFolders(folder);
  // A unique name: two writers never share a temporary file.
  std::string temporary;
  const int fd = CreateTemporaryBeside(path, temporary);
  if (fd < 0)
    return fail(ReplaceFailure::create, Describe("cannot create a file beside", path, errno));
  // The file replaced keeps its mode (a private one stays private); a new
  // one has the umask's from its creation.
  int error = 0;
  struct stat had;
  bool ok = true;
  // The mode is set before any byte is written, so private contents are not readable under a wider
  // mode meanwhile. On failure the descriptor is closed here, because WriteSyncAndClose, which
  // otherwise closes it, is then skipped.
  if (::stat(path.c_str(), &had) == 0 && S_ISREG(had.st_mode) &&
      ::fchmod(fd, had.st_mode & 07777) != 0) {
    ok = false;
    error = errno;
    ::close(fd);
  }
  if (ok) ok = WriteSyncAndClose(fd, data, size, error);
  if (!ok) {
    ::unlink(temporary.c_str());
    return fail(ReplaceFailure::write, Describe("cannot write", temporary, error));
  }
  // At this point the old contents still stand at path and the new ones are complete in the
  // temporary file, so the callback can still read or copy the old file.
  if (before_rename) before_rename(path);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int why = errno;
    ::unlink(temporary.c_str());
    return fail(ReplaceFailure::replace, Describe("cannot replace", path, why));
  }
  // The rename itself reaches the disk with the folder's entry.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new contents are already in place, so a folder that cannot be opened or flushed does not
  // turn the result into a failure.
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool WriteFileAtomically(const std::string& named, const void* data, size_t size,
                         std::string* error) {
  ReplaceFailure failure;
  if (ReplaceFileContents(named, data, size, &failure)) return true;
  if (error != nullptr) *error = failure.text;
  return false;
}

namespace fs = std::filesystem;

// The length is compared first, so the later comparisons stay in bounds and nothing may follow the
// six characters. For "registry.dat" the name must have 12 + 13 + 6 = 31 characters.
bool IsTemporaryLeftover(const std::string& name, const std::string& base) {
  if (base.empty() || name.size() != base.size() + kMarkSize + kUniqueSize ||
      name.compare(0, base.size(), base) != 0 ||
      name.compare(base.size(), kMarkSize, kTemporaryMark) != 0)
    return false;
  return std::all_of(name.end() - kUniqueSize, name.end(), IsLetterOrDigit);
}

int RemoveTemporaryLeftovers(const std::string& folder,
                             const std::function<bool(const std::string& base)>& is_own) {
  // Paths are collected first and removed after the walk, so the folder does not change under the
  // iterator.
  std::vector<std::string> leftovers;
  std::vector<std::string> led_to;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string path = it->path().string();
    const std::string name = it->path().filename().string();
    struct stat at;
    if (::lstat(path.c_str(), &at) != 0) continue;
    // A link of the player's to one of the files: its replacements were
    // written beside the file it leads to.
    if (S_ISLNK(at.st_mode)) {
      if (is_own(name)) led_to.push_back(ReplacedFile(path));
      continue;
    }
    // Must be strictly longer than mark and ending, which leaves at least one character for the
    // base cut off below.
    if (!S_ISREG(at.st_mode) || name.size() <= kMarkSize + kUniqueSize) continue;
    const std::string base = name.substr(0, name.size() - kMarkSize - kUniqueSize);
    if (IsTemporaryLeftover(name, base) && is_own(base)) leftovers.push_back(path);
  }
  int removed = 0;
  for (const std::string& path : leftovers) {
    // Looked at again: only a regular file goes, whatever came in between.
    struct stat at;
    if (::lstat(path.c_str(), &at) == 0 && S_ISREG(at.st_mode) && ::unlink(path.c_str()) == 0)
      ++removed;
  }
  for (const std::string& target : led_to) {
    // Empty where ReplacedFile found no regular file behind the link.
    if (target.empty()) continue;
    const std::string name = target.substr(target.find_last_of('/') + 1);
    // The target is fully resolved and only its own name is accepted, so the nested call meets a
    // regular file there, not another link to follow. Leftovers already removed above are gone and
    // are not counted twice.
    removed += RemoveTemporaryLeftovers(ParentOf(target),
                                        [&](const std::string& base) { return base == name; });
  }
  return removed;
}

// Works from the name alone, so leftovers are swept even when the file itself does not exist.
int RemoveLeftoversOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return RemoveTemporaryLeftovers(ParentOf(path),
                                  [&](const std::string& base) { return base == name; });
}

}  // namespace platform
