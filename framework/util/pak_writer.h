#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Quib {

// Builds pak archives: a directory of names followed by their data, every
// byte masked (see pak_interface.h).
class PakWriter {
 public:
  struct Entry {
    std::string name;  // stored with '\' between its parts
    std::string data;
    uint64_t fileTime = 0;  // 100-ns intervals since 1601
  };

  // Adds one file; '/' in the name is stored as '\'. False (with Error()) for
  // an empty name, a name longer than 255 bytes, or data of 2 GB or more.
  bool AddFile(const std::string& name, const std::string& data, uint64_t fileTime = 0);
  // Adds every file below the folder, named relative to it, in name order.
  bool AddFolder(const std::string& folder);

  // The archive bytes; empty (with Error()) when the archive would reach 2 GB.
  std::string Build() const;
  // Writes the archive through a temporary file renamed into place.
  bool WriteTo(const std::string& path) const;

  const std::vector<Entry>& Entries() const { return entries_; }
  const std::string& Error() const { return error_; }

 private:
  std::vector<Entry> entries_;
  mutable std::string error_;
};

}  // namespace Quib
