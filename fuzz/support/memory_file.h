#pragma once
// For fuzzers whose reader takes a file name. Writing each input to a disk
// file cost most of a run: the file system flushes a file that was truncated
// and written again on every close. The input goes to a file that lives in
// memory instead, opened by its /proc name; each reader's open gets its own
// position.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzing {

class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes the file hold exactly these bytes (a prefix first, when given);
  // returns its name.
  const std::string& Hold(const std::uint8_t* data, std::size_t size, const char* prefix = "",
                          std::size_t prefix_size = 0) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    Put(reinterpret_cast<const std::uint8_t*>(prefix), prefix_size, 0);
    Put(data, size, prefix_size);
    return path_;
  }

  const std::string& path() const { return path_; }

 private:
  void Put(const std::uint8_t* data, std::size_t size, std::size_t at) {
    while (size > 0) {
      const ssize_t put = ::pwrite(fd_, data, size, static_cast<off_t>(at));
      if (put <= 0) std::abort();
      data += put;
      size -= static_cast<std::size_t>(put);
      at += static_cast<std::size_t>(put);
    }
  }

  int fd_;
  std::string path_;
};

}  // namespace fuzzing
