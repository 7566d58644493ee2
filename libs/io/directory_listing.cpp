#include "libs/io/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "libs/core/text_conversion.h"

namespace orvan {
namespace {

char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equal_folded(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

// "*" matches any run of characters, "?" one character; case is ignored.
bool wildcard_match(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0;
  size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As the platform's search does: a trailing ".*" also matches names without
// an extension ("*.*" matches every name).
bool name_matches(const std::string& pattern, const std::string& name) {
  if (wildcard_match(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return wildcard_match(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder as it is on the disk: a component not found as given is looked
// up again without regard to case. Empty when it does not exist.
std::string resolve_folder(const std::string& folder) {
  std::string start = folder.empty() ? "." : folder;
  if (is_directory(start)) return start;
  std::string resolved = folder[0] == '/' ? "/" : "";
  size_t pos = folder[0] == '/' ? 1 : 0;
  while (pos <= folder.size()) {
    size_t slash = folder.find('/', pos);
    if (slash == std::string::npos) slash = folder.size();
    std::string part = folder.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string candidate = resolved + part;
    if (!is_directory(candidate)) {
      DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str());
      if (dir == nullptr) return {};
      candidate.clear();
      while (dirent* e = ::readdir(dir)) {
        if (equal_folded(e->d_name, part) && is_directory(resolved + e->d_name)) {
          candidate = resolved + e->d_name;
          break;
        }
      }
      ::closedir(dir);
      if (candidate.empty()) return {};
    }
    resolved = candidate + "/";
  }
  return resolved.empty() ? "." : resolved;
}

}  // namespace

DirectoryListing::DirectoryListing(const std::string& pattern, int kinds)
    : pattern_(pattern), kinds_(kinds) {
  std::string disk = pattern;
  std::replace(disk.begin(), disk.end(), '\\', '/');
  size_t slash = disk.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : disk.substr(0, slash + 1);
  std::string name_pattern = slash == std::string::npos ? disk : disk.substr(slash + 1);
  if (name_pattern.empty()) return;

  std::string where = resolve_folder(folder);
  if (where.empty()) return;
  DIR* dir = ::opendir(where.c_str());
  if (dir == nullptr) return;
  std::string prefix = where.back() == '/' ? where : where + "/";
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (!name_matches(name_pattern, name)) continue;
    bool folder_entry;
    if (e->d_type == DT_DIR) {
      folder_entry = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      folder_entry = is_directory(prefix + name);
    } else {
      folder_entry = false;
    }
    entries_.push_back({name, folder_entry});
  }
  ::closedir(dir);
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

DirectoryListing::iterator DirectoryListing::begin() const {
  if (entries_.empty()) return iterator();
  // The folder part is kept as the pattern gave it.
  size_t slash = pattern_.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string() : pattern_.substr(0, slash + 1);
  return iterator(&entries_, folder, kinds_);
}

DirectoryListing::iterator::iterator(const std::vector<Entry>* entries, std::string folder,
                                     int kinds)
    : entries_(entries), folder_(std::move(folder)), kinds_(kinds), valid_(true) {
  skip_unkept();
}

void DirectoryListing::iterator::skip_unkept() {
  while (index_ < entries_->size()) {
    const Entry& e = (*entries_)[index_];
    if (e.folder ? (kinds_ & keep_folders) : (kinds_ & keep_files)) return;
    ++index_;
  }
  valid_ = false;
}

DirectoryListing::iterator& DirectoryListing::iterator::operator++() {
  if (!valid_) return *this;
  ++index_;
  skip_unkept();
  return *this;
}

std::wstring ansi_to_wide(const std::string& text) {
  std::wstring result;
  if (!text.empty()) string_to_wide(text, result);
  return result;
}

}  // namespace orvan
