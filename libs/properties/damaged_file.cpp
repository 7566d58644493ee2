#include "libs/properties/damaged_file.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <set>

#include "framework/util/damaged_data_file.h"
#include "framework/util/xml_reader.h"
#include "libs/core/log_channel.h"
#include "libs/core/text_conversion.h"
#include "libs/io/file_system.h"
#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "platform/whole_file.h"

namespace orvan::properties {
namespace {

// The largest file that is copied, not moved.
constexpr off_t largest_copied = off_t{64} << 20;

// The file whole, by its size; false for what is not a file of at most
// `limit` bytes (a pipe is never waited on).
bool read_whole(const std::string& path, std::string& out, std::uint64_t limit) {
  return platform::ReadWholeFile(path, out, limit) == platform::WholeFileRead::Ok;
}

// Whether the file at `path` is a regular file (or a link of the player's
// to one) holding `bytes`: one of another size is never read.
bool holds_bytes(const std::string& path, const std::string& bytes) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != bytes.size())
    return false;
  std::string held;
  return read_whole(path, held, bytes.size()) && held == bytes;
}

// The files read damaged and left as they were, by their resolved names.
std::set<std::string>& damaged_left() {
  static std::set<std::string> files;
  return files;
}
std::mutex& damaged_left_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::string keep_damaged_copy(const std::string& path) { return keep_damaged_file(path).path; }

KeptFile keep_damaged_file(const std::string& path) {
  const std::string source = platform::ResolveFileName(path);
  struct stat info;
  if (source.empty() || ::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  struct stat at;
  const bool link = ::lstat(source.c_str(), &at) == 0 && S_ISLNK(at.st_mode);
  // A file far larger than any the program writes is moved aside, never
  // read or copied (it is not what was lost); so is one the program may not
  // read: a move keeps its bytes. A link of the player's is never moved.
  if (link || info.st_size > largest_copied || ::access(source.c_str(), R_OK) != 0) {
    const platform::KeptAside kept =
        platform::KeepAside(source, [](const std::string& base, int number) {
          return base + ".damaged" + (number == 1 ? std::string() : std::to_string(number));
        });
    return {kept.path, !link && !kept.path.empty(), kept.earlier};
  }
  std::string bytes;
  if (!read_whole(source, bytes, static_cast<std::uint64_t>(largest_copied))) return {};
  // A file that stays damaged over several runs is kept once; a different
  // damaged content never replaces an earlier copy.
  for (int number = 1; number <= 99; ++number) {
    const std::string copy =
        source + ".damaged" + (number == 1 ? std::string() : std::to_string(number));
    // Whatever stands at the name (an earlier copy, a pipe, a link) is
    // never replaced; only an equal copy is taken as this one.
    struct stat taken;
    if (::lstat(copy.c_str(), &taken) == 0) {
      if (holds_bytes(copy, bytes)) return {copy, false};
      continue;
    }
    if (copy_file_making_dirs(source.c_str(), copy.c_str(), false)) return {copy, false};
    return {};
  }
  return {};
}

KeptFile put_damaged_aside(const std::string& path) {
  const KeptFile kept = keep_damaged_file(path);
  struct stat at;
  const std::string name = platform::ResolveFileName(path);
  if (!kept.path.empty() && !kept.moved && ::lstat(name.c_str(), &at) == 0 && S_ISREG(at.st_mode))
    ::unlink(name.c_str());
  return kept;
}

bool report_if_damaged(const char* what, const std::string& path, const Quib::XMLParser& parser,
                       bool elements_open, bool keep_copy, KeptFile* kept, bool tell) {
  if (!parser.Failed() && !elements_open) {
    // Read whole again (mended meanwhile): a save over it needs no copy.
    std::lock_guard<std::mutex> lock(damaged_left_lock());
    if (!damaged_left().empty()) damaged_left().erase(platform::ResolveFileName(path));
    return false;
  }
  const std::string reason =
      parser.Failed() ? to_narrow_string(parser.GetError()) : std::string("the file ends early");
  const KeptFile kept_file = keep_copy ? keep_damaged_file(path) : KeptFile();
  if (kept) *kept = kept_file;
  const std::string& copy = kept_file.path;
  if (!keep_copy) {
    std::lock_guard<std::mutex> lock(damaged_left_lock());
    damaged_left().insert(platform::ResolveFileName(path));
  }
  if (!tell) return true;
  LogEntry entry = default_error_channel.open_entry();
  entry << what << " \"" << path << "\" is damaged at line " << parser.GetLineNumber() << ": "
        << reason << "; only what comes before was read";
  if (!keep_copy) {
    entry << ", the file is left as it is";
  } else if (!copy.empty()) {
    entry << ", the file is kept as \"" << copy << "\"";
  } else {
    entry << ", and no copy of it could be kept";
  }
  entry << std::endl;
  return true;
}

bool report_if_data_damaged(const char* what, const std::string& path,
                            const Quib::XMLParser& parser, bool elements_open, bool world_data) {
  if (!report_if_damaged(what, path, parser, elements_open, false)) return false;
  Quib::TellDamagedDataFile(path, "complete XML file", world_data);
  return true;
}

void keep_damaged_before_saving_over(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(damaged_left_lock());
    if (damaged_left().erase(platform::ResolveFileName(path)) == 0) return;
  }
  (void)keep_damaged_copy(path);
}

}  // namespace orvan::properties
