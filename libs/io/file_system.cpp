#include "libs/io/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "libs/core/log_channel.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "platform/user_folders.h"

namespace orvan {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string disk(const char* path) { return platform::ResolveFileName(path ? path : ""); }

bool is_link(const std::string& path) {
  struct stat at;
  return ::lstat(path.c_str(), &at) == 0 && S_ISLNK(at.st_mode);
}

// Copies an open regular file into `to`; false on any short read or write.
bool copy_contents(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

bool copy_file(const std::string& source, const std::string& destination, bool overwrite) {
  int from = platform::OpenRegularFile(source.c_str(), O_RDONLY);
  if (from < 0) return false;
  struct stat src;
  struct stat dst;
  if (::fstat(from, &src) != 0 || (::stat(destination.c_str(), &dst) == 0 &&
                                   dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
    ::close(from);  // copying a file onto itself would truncate it
    return false;
  }
  // An existing destination is replaced only by a complete copy: the copy
  // goes to a new file beside it (beside the file a link of the player's
  // leads to) that is then renamed over it. What else stands there is kept.
  const std::string replaced = overwrite ? platform::ReplacedFile(destination) : destination;
  if (replaced.empty()) {
    ::close(from);
    return false;
  }
  std::string target = replaced;
  const int to = overwrite ? platform::CreateTemporaryBeside(replaced, target)
                           : platform::OpenRegularFile(target.c_str(), O_WRONLY | O_CREAT | O_EXCL,
                                                       nullptr, src.st_mode & 07777);
  if (to < 0) {
    ::close(from);
    return false;
  }
  // A file replaced keeps the mode it had (a private one stays private).
  struct stat had;
  const mode_t mode = ::stat(replaced.c_str(), &had) == 0 && S_ISREG(had.st_mode)
                          ? had.st_mode & 07777
                          : src.st_mode & 07777;
  bool ok = copy_contents(from, to);
  if (overwrite) ok = ok && ::fchmod(to, mode) == 0 && ::fsync(to) == 0;
  ok = (::close(to) == 0) && ok;
  ::close(from);
  if (ok && overwrite) ok = ::rename(target.c_str(), replaced.c_str()) == 0;
  if (!ok) ::unlink(target.c_str());
  return ok;
}

std::string to_base36(unsigned value) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 36]);
    value /= 36;
  } while (value);
  return text;
}

bool try_open_in_folder(AbstractFile& file, const PathBuffer& folder, std::string_view name,
                        std::string_view extension, int mode) {
  PathBuffer full(folder.c_str());
  if (!full.append_separator()) return false;
  const int base = full.length();
  if (!full.append(name.data(), static_cast<int>(name.size())) ||
      !full.append(extension.data(), static_cast<int>(extension.size())))
    return false;

  // What the program did not make (a link to no file, a pipe, a device, a
  // folder) is neither moved, removed nor written through: a numbered name is
  // taken.
  const auto standing = [](const char* path) {
    return !platform::NotOwnFile(platform::ResolveFileName(path)).empty();
  };
  const bool writing = (mode & open_mode::out) != 0;
  if (!(writing && standing(full.c_str()))) {
    int opened = mode;
    if ((mode & (open_mode::out | open_mode::trunc)) && path_exists(full.c_str())) {
      const std::string named = platform::ResolveFileName(full.c_str());
      const bool linked = is_link(named);
      // What a replacement cut short left beside either file (beside the
      // file a link leads to): the program's own form only.
      (void)platform::RemoveLeftoversOf(named);
      PathBuffer backup;
      if (backup.assign(previous_file_path(full.c_str()).c_str()) && !standing(backup.c_str())) {
        const std::string kept = platform::ResolveFileName(backup.c_str());
        (void)platform::RemoveLeftoversOf(kept);
        // A link of the player's to a file stays where it is: the previous
        // file is copied to the file it leads to, replacing that whole.
        if (is_link(kept)) {
          copy_file(named, kept, true);
        } else if (linked) {
          delete_file(backup.c_str());
          copy_file(named, kept, false);
        } else {
          delete_file(backup.c_str());
          move_file_making_dirs(full.c_str(), backup.c_str());
        }
      }
      // Nor is a file emptied through a link of the player's: the file it
      // leads to is replaced by a new one, which is then written on (after
      // what it holds, should it not have been replaced).
      if (linked) {
        (void)platform::ReplaceFileContents(named, nullptr, 0);
        opened = (mode & ~open_mode::trunc) | open_mode::ate;
      }
    }
    if (file.open(full.c_str(), opened)) return true;
  }
  if (mode & open_mode::in) return false;

  for (unsigned counter = 1; counter <= 101; ++counter) {
    if (counter > 1) {
      default_information_channel.open_entry()
          << "can't create unique file, trying again" << std::endl;
    }
    const std::string number = to_base36(counter);
    PathBuffer unique;
    unique.assign(full.c_str(), base);
    if (!unique.append(name.data(), static_cast<int>(name.size())) || !unique.append("_") ||
        !unique.append(number.c_str()) ||
        !unique.append(extension.data(), static_cast<int>(extension.size())))
      return false;
    if (!standing(unique.c_str()) && file.open(unique.c_str(), mode)) return true;
  }
  return file.is_open();
}

}  // namespace

bool delete_file(const char* path) { return path && platform::RemoveFile(path); }

bool path_exists(const char* path) { return path && platform::FileNameExists(path); }

bool move_file_making_dirs(const char* source, const char* destination) {
  if (!source || !destination || !*source || !*destination) return false;
  create_directories_for(destination);
  const std::string from = disk(source);
  const std::string to = disk(destination);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // File systems without the no-replace rename: link fails when the target exists.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    if (errno != EXDEV && errno != EPERM) return false;
  }
  if (errno == EXDEV || errno == EPERM) {
    if (!copy_file(from, to, false)) return false;
    ::unlink(from.c_str());
    return true;
  }
  return false;
}

bool copy_file_making_dirs(const char* source, const char* destination, bool overwrite) {
  if (!source || !destination || !*source || !*destination) return false;
  create_directories_for(destination);
  return copy_file(disk(source), disk(destination), overwrite);
}

bool create_directories_for(const char* path) {
  if (!path) return false;
  const SplitPath parts = split_path(path);
  const std::string_view folder = parts.folder.view();
  std::string built;
  std::size_t pos = 0;
  if (folder.size() >= 3 && is_separator(folder[0]) && is_separator(folder[1])) {
    // A network name: the server part is not created.
    std::size_t sep = 2;
    while (sep < folder.size() && !is_separator(folder[sep])) ++sep;
    if (sep >= folder.size()) return true;
    built = "//" + std::string(folder.substr(2, sep - 2));
    pos = sep + 1;
  } else if (!folder.empty() && is_separator(folder[0])) {
    built = "/";
    pos = 1;
  }
  while (pos < folder.size()) {
    std::size_t end = pos;
    while (end < folder.size() && !is_separator(folder[end])) ++end;
    const std::string_view part = folder.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    if (!built.empty() && built.back() != '/') built += '/';
    built += part;
    if (part == "." || part == "..") continue;
    const std::string on_disk = platform::ResolveFileName(built);
    struct stat st;
    if (::stat(on_disk.c_str(), &st) != 0 && ::mkdir(on_disk.c_str(), 0777) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

bool remove_directory_tree(const char* folder) {
  if (!folder || !*folder) return false;
  std::string path = folder;
  if (path.size() > 1 && is_separator(path.back())) path.pop_back();
  path = disk(path.c_str());
  struct stat st;
  // Only a real folder is emptied; a link to one is never followed.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Like clearing a read-only attribute: entries of a folder can be removed
  // only when the folder itself is writable.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(path.c_str(), st.st_mode | S_IRWXU);
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  bool all_deleted = true;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string child = path + "/" + name;
    struct stat cst;
    if (::lstat(child.c_str(), &cst) != 0) {
      all_deleted = false;
      continue;
    }
    if (S_ISDIR(cst.st_mode)) {
      remove_directory_tree(child.c_str());
      continue;
    }
    if (S_ISREG(cst.st_mode) && !(cst.st_mode & S_IWUSR))
      ::chmod(child.c_str(), cst.st_mode | S_IWUSR);
    if (::unlink(child.c_str()) != 0) all_deleted = false;
  }
  ::closedir(dir);
  if (!all_deleted) return false;
  return ::rmdir(path.c_str()) == 0;
}

SplitPath split_path(CharRange path) {
  SplitPath out;
  if (!path.begin || path.end < path.begin) return out;
  const char* name = path.begin;
  for (const char* p = path.end; p != path.begin; --p) {
    if (is_separator(p[-1])) {
      name = p;
      break;
    }
  }
  if (name != path.begin) out.folder = {path.begin, name - 1};
  const char* name_end = path.end;
  for (const char* p = path.end; p != name; --p) {
    if (p[-1] == '.') {
      name_end = p - 1;
      out.extension = {name_end, path.end};
      break;
    }
  }
  out.name = {name, name_end};
  return out;
}

SplitPath split_path(const char* path) {
  if (!path) return {};
  return split_path(CharRange{path, path + std::char_traits<char>::length(path)});
}

std::string previous_file_path(const char* path) {
  if (!path) return {};
  const SplitPath split = split_path(path);
  const char* at = split.name.end ? split.name.end : path;
  return std::string(path, at) + ".prev" + at;
}

int module_path(PathBuffer& buffer) {
  const std::string path = platform::ProgramPath();
  if (path.empty() || !buffer.assign(path.c_str())) return 0;
  return buffer.length();
}

PathBuffer special_folder_path(int csidl) {
  PathBuffer buffer;
  if (csidl == csidl_appdata || csidl == csidl_local_appdata) {
    const std::string folder = platform::UserDataFolder();
    if (!folder.empty()) buffer.assign(folder.c_str());
  }
  return buffer;
}

PathBuffer app_data_folder() { return special_folder_path(csidl_appdata); }

int temp_folder(PathBuffer& buffer) {
  const std::string folder = platform::TempFolder();
  if (folder.empty() || !buffer.assign(folder.c_str())) return 0;
  return buffer.length();
}

bool open_in_standard_places(AbstractFile& file, const char* path, int mode) {
  if (file.is_open() || !path || !*path) return false;
  const SplitPath parts = split_path(path);
  const std::string_view name = parts.name.view();
  const std::string_view extension = parts.extension.view();
  const bool reading = (mode & open_mode::in) != 0;
  PathBuffer folder;

  // 1. The path's own folder ("/" for a file in the root).
  const bool has_folder = parts.folder.begin != nullptr;
  if (has_folder) {
    if (parts.folder.empty()) {
      folder.assign("/");
    } else {
      folder.assign(parts.folder.begin, static_cast<int>(parts.folder.size()));
    }
    // A file asked for in its folder is there or nowhere: the caller says
    // where else it goes (the log: stderr).
    return try_open_in_folder(file, folder, name, extension, mode);
  }

  // 2. The program's folder.
  PathBuffer module;
  if (module_path(module) > 0) {
    const int sep = module.find_last_of("\\/", module.length());
    folder.assign(module.c_str(), sep + 1);
    if (try_open_in_folder(file, folder, name, extension, mode)) return true;
    if (reading) return false;
  }

  // 3. A folder of its own in the per-user data folder.
  folder = app_data_folder();
  if (!folder.empty() && folder.append_separator() &&
      folder.append(name.data(), static_cast<int>(name.size())) && folder.append_separator()) {
    create_directories_for(folder.c_str());
    if (try_open_in_folder(file, folder, name, extension, mode)) return true;
  }

  // 4. The temporary folder.
  if (temp_folder(folder) > 0 && try_open_in_folder(file, folder, name, extension, mode))
    return true;

  // 5. The current folder.
  folder.assign("./");
  return try_open_in_folder(file, folder, name, extension, mode);
}

}  // namespace orvan
