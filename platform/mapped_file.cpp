/*
 * Maps a whole regular file read-only and closes its descriptor at once, so that the object owns
 * nothing but the mapping, which is released by Close, destruction, reopening or move assignment.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/file_names.h"

namespace platform {

MappedFile::~MappedFile() { Close(); }

// Emptying the source keeps its destructor from unmapping the view that now belongs to this
// object.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : open_(std::exchange(other.open_, false)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    open_ = std::exchange(other.open_, false);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool MappedFile::Open(const std::string& name) {
  // The old view goes first, so a failed Open leaves the object closed.
  Close();
  uint64_t known = 0;
  const int fd = OpenRegularFile(ResolveFileName(name).c_str(), O_RDONLY, &known);
  if (fd < 0) return false;
  if (known > SIZE_MAX) {
    ::close(fd);
    return false;
  }
  const size_t size = static_cast<size_t>(known);
  const uint8_t* data = nullptr;
  // An empty file cannot be mapped; it opens with no view.
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    data = static_cast<const uint8_t*>(p);
  }
  // The mapping stays valid without the descriptor.
  ::close(fd);
  open_ = true;
  data_ = data;
  size_ = size;
  return true;
}

void MappedFile::Close() {
  // The pointer is null when closed or empty, which makes repeated calls harmless.
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
  open_ = false;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace platform
