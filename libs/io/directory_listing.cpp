/*
 * The constructor runs the whole platform search and stores what it finds, folders and files
 * alike; the kinds filter is applied later, while iterating. The iterator holds a pointer to the
 * stored entries, so a listing must outlive its iterators. It stops only on entries of a kept kind
 * and turns invalid once none is left, which is what makes it equal to end().
 */
#include "libs/io/directory_listing.h"

#include <utility>

#include "libs/core/text_conversion.h"
#include "platform/file_names.h"

namespace orvan {

DirectoryListing::DirectoryListing(const std::string& pattern, int kinds)
    : pattern_(pattern), kinds_(kinds) {
  platform::FindData data;
  platform::FileSearch* search = platform::FindFirst(pattern, data);
  if (!search) return;
  do {
    entries_.push_back({data.fileName, (data.attributes & platform::FileAttributeDirectory) != 0});
  } while (platform::FindNext(search, data));
  platform::FindClose(search);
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
  // Without this check a default-made iterator would reach skip_unkept() with a null entries_.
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
