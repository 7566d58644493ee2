#pragma once
#include <cstdint>
#include <ios>

#include "libs/core/system_error_info.h"

namespace orvan {

// Open-mode bits of the libraries' files (the stream open-mode bits of the
// stored formats; not the values of std::ios_base).
namespace open_mode {
inline constexpr int in = 0x01;
inline constexpr int out = 0x02;
inline constexpr int ate = 0x04;
inline constexpr int app = 0x08;
inline constexpr int trunc = 0x10;
inline constexpr int binary = 0x20;
}  // namespace open_mode

// Conversions between these bits and std::ios_base::openmode.
int to_open_mode(std::ios_base::openmode mode);
std::ios_base::openmode to_ios_openmode(int mode);

// The system page size, read when the first file object is built (4096 when
// the system reports none). Stream buffers size their buffers from it.
int system_page_size();

// The file interface of the libraries.
class AbstractFile {
 public:
  AbstractFile();
  virtual ~AbstractFile() = default;
  AbstractFile(const AbstractFile&) = delete;
  AbstractFile& operator=(const AbstractFile&) = delete;

  // Opens through the implementation; on success the mode is kept.
  bool open(const char* path, int mode);
  // False when not open; the mode is cleared only when closing succeeded.
  bool close();
  bool is_open() const { return mode_ != 0; }
  int mode() const { return mode_; }

  virtual std::int32_t size() = 0;
  virtual bool flush() = 0;
  virtual std::int32_t read(void* buffer, std::int32_t count) = 0;
  virtual std::int32_t write(const void* buffer, std::int32_t count) = 0;
  // origin 0 start, 1 current, 2 end; answers the new position or -1.
  virtual std::int32_t seek(std::int32_t offset, int origin) = 0;
  virtual ErrorInfo* error_info() = 0;

 protected:
  virtual bool do_open(const char* path, int mode) = 0;
  virtual bool do_close() = 0;
  void set_mode(int mode) { mode_ = mode; }

 private:
  int mode_ = 0;
};

// A file on the disk through a POSIX descriptor. Text mode (no binary bit)
// drops CR before LF and ends the data at Ctrl-Z when reading; writing is
// never translated. Failures are logged on "orvan.io" and reported by
// results; nothing throws.
class File : public AbstractFile {
 public:
  File() = default;
  ~File() override;

  // Adopts a descriptor without owning it; false when open or fd is invalid.
  bool attach(int fd, int mode);
  int descriptor() const { return fd_; }

  std::int32_t size() override;
  bool flush() override;
  std::int32_t read(void* buffer, std::int32_t count) override;
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t seek(std::int32_t offset, int origin) override;
  ErrorInfo* error_info() override { return &error_; }

 protected:
  bool do_open(const char* path, int mode) override;
  bool do_close() override;

 private:
  void fail(const char* what);

  int fd_ = -1;
  bool owned_ = false;
  SystemErrorInfo error_;
};

}  // namespace orvan
