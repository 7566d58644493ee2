#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// Replaces the file's contents as a whole: the bytes go to a new file beside it,
// which is flushed to the disk and then renamed over the old one, so a crash or a
// failed write leaves either the old or the new contents, never a mix. Missing
// parent folders are made. False (with the reason in `error` when given) when the
// new contents could not be put in place; the old file is then untouched. A link
// that leads to a regular file (the player's own set-up) stays: the file it leads
// to is replaced, in its own folder. What else the program did not make (a link
// to anything else, a pipe, a device, a folder) is never replaced: the write
// fails, saying so. A replaced file keeps the mode it had; a new one takes
// the umask's.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                       std::string* error = nullptr);
// Writes every byte to the open descriptor, flushes it to the disk and closes it
// (closed in every case). False with the system's error number in `error` when a
// step failed.
[[nodiscard]] bool WriteSyncAndClose(int fd, const void* data, size_t size, int& error);

// Why the program may not replace what stands at `path`: a link that leads to
// no regular file, a pipe, a device or a folder, which it never makes there.
// Empty when nothing stands there, a regular file does or a link to one. Said
// as "<what> \"<name>\" there is ...".
std::string NotOwnFile(const std::string& path);
// The file a replacement of `path` renames over: `path` itself, or, where a
// link to a regular file stands, the file the link leads to (the link stays).
// Empty, with why in `why`, where NotOwnFile refuses.
std::string ReplacedFile(const std::string& path, std::string* why = nullptr);

// Where a file kept aside (damaged, unreadable) went: empty when nothing
// could be kept; `earlier` when that name held this very file already (a
// link's file kept by an earlier look, told then).
struct KeptAside {
  std::string path;
  bool earlier = false;
};
// Keeps the regular file at `path` aside, its bytes whole whatever its size,
// under the first name `named(base, n)` (n = 1, 2 ... 99; an empty name ends
// the search) where nothing stands. The file is renamed there, `base` being
// `path`. A link of the player's to a regular file is never moved: `base` is
// the file it leads to, which gets the kept name beside it as a second name
// (a hard link), so the link still leads to it and the next write through it,
// which replaces that file, loses nothing.
KeptAside KeepAside(const std::string& path,
                    const std::function<std::string(const std::string& base, int n)>& named);

// Makes the folder and the folders above it; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

// The one form of the program's temporary files: the name of the file they
// replace, this mark and six letters or digits ("registry.dat.velmora-tmp-
// a1B2c3"). No player names a file so by habit: only this form is swept.
inline constexpr char kTemporaryMark[] = ".velmora-tmp-";
// Makes a new empty file of that form beside `file` (in its folder), never
// through a link nor over anything that stands there; its mode is the
// umask's. The open descriptor, with its name in `temporary`; -1 with errno.
int CreateTemporaryBeside(const std::string& file, std::string& temporary);

// Why a replacement failed: at making the temporary file (nothing was
// written at all), at writing it, or at putting it in place.
struct ReplaceFailure {
  enum Stage { none, create, write, replace };
  Stage stage = none;
  std::string text;  // the file's name and the system's reason
};
// The steps of every replacement of a file's contents, shared by its
// writers: what WriteFileAtomically does, saying at which step it failed.
// `before_rename`, when given, runs once the new contents are complete and
// before they replace the file, with the file they will replace.
bool ReplaceFileContents(
    const std::string& path, const void* data, size_t size, ReplaceFailure* failure = nullptr,
    const std::function<void(const std::string& replaced)>& before_rename = {});

// Whether the name is that of a temporary file a write of `base` left behind
// when it was cut short: `base`, kTemporaryMark and six letters or digits.
bool IsTemporaryLeftover(const std::string& name, const std::string& base);
// Removes the regular files in `folder` that are temporary leftovers of a
// file `is_own` accepts the name of (only names this program makes), and for
// a link of the player's to such a file those beside the file it leads to
// (where its writes go); answers how many went. No link is removed nor
// followed to remove anything, and no name of another form is touched.
int RemoveTemporaryLeftovers(const std::string& folder,
                             const std::function<bool(const std::string& base)>& is_own);
// Removes the temporary leftovers of writes of the one file at `path`, beside
// it and, where it is a link of the player's, beside the file it leads to.
int RemoveLeftoversOf(const std::string& path);

}  // namespace platform
