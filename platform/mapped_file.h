#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A whole file mapped read-only into memory. The mapping lives until Close()
// or destruction; the view never changes while it is open.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;

  // Maps the named file (through the file-name boundary). False when it cannot
  // be opened or mapped; an empty file opens with a null view of size 0.
  [[nodiscard]] bool Open(const std::string& name);
  void Close();

  bool IsOpen() const { return open_; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  bool open_ = false;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace platform
