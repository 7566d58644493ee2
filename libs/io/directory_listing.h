#pragma once
#include <string>
#include <vector>

namespace orvan {

// The entries of a folder that match a wildcard pattern ("*" and "?" in the
// last part, matched without regard to case), keeping folders, files or both.
// "." and ".." count as folders.
class DirectoryListing {
 public:
  enum : int { keep_folders = 1, keep_files = 2 };

  struct Entry {
    std::string name;
    bool folder = false;
  };

  class iterator {
   public:
    iterator() = default;

    const Entry& operator*() const { return (*entries_)[index_]; }
    const Entry* operator->() const { return &(*entries_)[index_]; }
    // The entry's path: the pattern's folder part and the entry's name.
    std::string path() const { return folder_ + (*entries_)[index_].name; }
    iterator& operator++();

    // Iterators differ exactly when one is valid and the other is not, so
    // begin() != end() tells whether any entry of a kept kind matched.
    bool operator==(const iterator& other) const { return valid_ == other.valid_; }
    bool operator!=(const iterator& other) const { return valid_ != other.valid_; }

   private:
    friend class DirectoryListing;
    iterator(const std::vector<Entry>* entries, std::string folder, int kinds);
    void skip_unkept();

    const std::vector<Entry>* entries_ = nullptr;
    size_t index_ = 0;
    std::string folder_;
    int kinds_ = 0;
    bool valid_ = false;
  };

  // Searches at once with the platform's wildcard search; the pattern may
  // hold a folder part ("/" or "\").
  DirectoryListing(const std::string& pattern, int kinds);

  iterator begin() const;
  iterator end() const { return iterator(); }

 private:
  std::string pattern_;
  int kinds_;
  std::vector<Entry> entries_;
};

// A narrow text in the ANSI code page as a wide string; empty when the text
// is empty or cannot be converted.
std::wstring ansi_to_wide(const std::string& text);

}  // namespace orvan
