#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/util/pak_interface.h"

namespace Quib::ImageLib {

// The bytes a reader decodes: a file opened through the pak file calls, or
// bytes in memory (for fuzzing and in-memory decoding).
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // Bytes copied into dest, fewer at the end.
  virtual size_t Read(void* dest, size_t count) = 0;
  // Moves to an absolute offset; false when it lies outside.
  virtual bool Seek(uint32_t offset) = 0;
  // Reads exactly count bytes; false when fewer are left.
  [[nodiscard]] bool ReadAll(void* dest, size_t count) { return Read(dest, count) == count; }
};

// A file read through the pak file calls; closed by the destructor.
class PakImageSource : public ImageSource {
 public:
  PakImageSource(const char* fileName) : file_(PakFileOpen(fileName, "rb")) {}
  ~PakImageSource() override {
    if (file_ != nullptr) PakFileClose(file_);
  }
  PakImageSource(const PakImageSource&) = delete;
  PakImageSource& operator=(const PakImageSource&) = delete;
  bool IsOpen() const { return file_ != nullptr; }
  size_t Read(void* dest, size_t count) override {
    return count == 0 ? 0 : PakFileRead(dest, 1, count, file_);
  }
  bool Seek(uint32_t offset) override {
    return offset <= 0x7FFFFFFFu && PakFileSeek(file_, static_cast<int32_t>(offset), SEEK_SET) == 0;
  }

 private:
  PakFileHandle* file_;
};

class MemoryImageSource : public ImageSource {
 public:
  MemoryImageSource(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  size_t Read(void* dest, size_t count) override;
  bool Seek(uint32_t offset) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace Quib::ImageLib
