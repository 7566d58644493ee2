/*
 * Implements file access on POSIX descriptors behind integer mode bits, with conversions to and
 * from the standard stream modes. AbstractFile's open() and close() keep the mode and leave the
 * real work to do_open() and do_close(); close() takes a mode of zero as not open. File either
 * opens a descriptor and closes it later, or borrows one through attach(). Reads without the
 * binary bit translate line ends, and failed opens, reads, writes and flushes are logged while the
 * caller gets false, zero or a short count.
 */
#include "libs/io/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "libs/io/io_log.h"
#include "platform/file_names.h"
#include "platform/system_error.h"

namespace orvan {

int to_open_mode(std::ios_base::openmode mode) {
  int m = 0;
  if (mode & std::ios_base::in) m |= open_mode::in;
  if (mode & std::ios_base::out) m |= open_mode::out;
  if (mode & std::ios_base::ate) m |= open_mode::ate;
  if (mode & std::ios_base::app) m |= open_mode::app;
  if (mode & std::ios_base::trunc) m |= open_mode::trunc;
  if (mode & std::ios_base::binary) m |= open_mode::binary;
  return m;
}

std::ios_base::openmode to_ios_openmode(int mode) {
  std::ios_base::openmode m{};
  if (mode & open_mode::in) m |= std::ios_base::in;
  if (mode & open_mode::out) m |= std::ios_base::out;
  if (mode & open_mode::ate) m |= std::ios_base::ate;
  if (mode & open_mode::app) m |= std::ios_base::app;
  if (mode & open_mode::trunc) m |= std::ios_base::trunc;
  if (mode & open_mode::binary) m |= std::ios_base::binary;
  return m;
}

int system_page_size() {
  // The system is asked once; 4096 stands in when sysconf gives no positive answer.
  static const int page = [] {
    long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<int>(size) : 4096;
  }();
  return page;
}

AbstractFile::AbstractFile() { system_page_size(); }

bool AbstractFile::open(const char* path, int mode) {
  if (!do_open(path, mode)) return false;
  // Stored only after success, so a failed open leaves the mode as it was.
  mode_ = mode;
  return true;
}

bool AbstractFile::close() {
  if (mode_ == 0) return false;
  if (!do_close()) return false;
  mode_ = 0;
  return true;
}

// Must happen here and not in the base destructor, where a virtual call could no longer reach
// File::do_close().
File::~File() { close(); }

namespace {

// Open flags for a mode without its ate and binary bits; -1 when the
// combination is not supported.
int open_flags(int mode) {
  using namespace open_mode;
  // The two masked bits do not affect the flags: ate becomes a seek after opening, and binary
  // matters in read(). So in | binary gives O_RDONLY, while trunc without out gives -1.
  switch (mode & ~(ate | binary)) {
    case in:
      return O_RDONLY;
    case out:
    // O_APPEND is not used for app; write() moves to the end itself.
    case out | app:
      return O_WRONLY | O_CREAT;
    case in | out:
      return O_RDWR | O_CREAT;
    case out | trunc:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case in | out | trunc:
      return O_RDWR | O_CREAT | O_TRUNC;
    default:
      return -1;
  }
}

}  // namespace

bool File::do_open(const char* path, int mode) {
  if (fd_ >= 0 || is_open() || !path) return false;
  const int flags = open_flags(mode);
  if (flags < 0) return false;
  const std::string disk = platform::ResolveFileName(path);
  int fd = platform::OpenRegularFile(disk.c_str(), flags);
  bool ok = fd >= 0;
  // A failed seek counts as a failed open, and the descriptor is then closed below.
  if (ok && (mode & open_mode::ate) && ::lseek(fd, 0, SEEK_END) < 0) ok = false;
  if (ok) {
    fd_ = fd;
    owned_ = true;
    io_information_channel.open_entry(5) << '\'' << path << "' file opened." << std::endl;
    return true;
  }
  error_.set_code(0);
  if (fd >= 0) ::close(fd);
  // A mode that includes in, even in | out, is logged as a warning; a mode for output only is
  // logged as an error.
  const LogChannel& channel = (mode & open_mode::in) ? io_warning_channel : io_error_channel;
  channel.open_entry((mode & open_mode::in) ? 1 : 0)
      << '\'' << path << "' open failed: " << error_ << std::endl;
  return false;
}

bool File::do_close() {
  // Both members are reset before closing, so the object lets go of the descriptor even when
  // ::close() fails.
  const int fd = fd_;
  const bool owned = owned_;
  fd_ = -1;
  owned_ = false;
  if (!owned) return true;
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

bool File::attach(int fd, int mode) {
  if (is_open() || fd_ >= 0 || fd < 0) return false;
  fd_ = fd;
  // A borrowed descriptor stays open: do_close(), and with it the destructor, merely forgets it.
  owned_ = false;
  set_mode(mode);
  return true;
}

void File::fail(const char* what) {
  error_.set_code(0);
  io_error_channel.open_entry() << what << error_ << std::endl;
}

std::int32_t File::size() {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  // Only the low 32 bits are kept, so a file of 3221225472 bytes yields -1073741824.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size));
}

bool File::flush() {
  if (!is_open()) return false;
  if (::fsync(fd_) != 0) {
    fail("flush failed: ");
    return false;
  }
  return true;
}

std::int32_t File::read(void* buffer, std::int32_t count) {
  if (count <= 0 || !buffer) return 0;
  char* bytes = static_cast<char*>(buffer);
  for (;;) {
    ssize_t n;
    // A signal can interrupt the call before any byte arrives. That is no error, so the read is
    // repeated.
    do {
      n = ::read(fd_, bytes, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      fail("reading failed: ");
      return 0;
    }
    // What follows is for text mode only: CR before LF is dropped, and Ctrl-Z ends the data.
    if ((mode() & open_mode::binary) || n == 0) return static_cast<std::int32_t>(n);

    std::int32_t kept = 0;
    bool ended = false;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = bytes[i];
      // With 10 bytes read and the Ctrl-Z at index 6, the position moves back by 4 and rests on
      // the Ctrl-Z.
      if (c == 26) {
        // Ctrl-Z ends the data; later reads find it again.
        ::lseek(fd_, -static_cast<off_t>(n - i), SEEK_CUR);
        ended = true;
        break;
      }
      if (c == 13) {
        if (i + 1 < n) {
          if (bytes[i + 1] == 10) continue;
        } else {
          // The CR is the last byte of this block, so one more byte is read to see whether LF
          // follows. The position is then put back, and the next read delivers that byte.
          char next = 0;
          ssize_t got;
          do {
            got = ::read(fd_, &next, 1);
          } while (got < 0 && errno == EINTR);
          if (got == 1) {
            ::lseek(fd_, -1, SEEK_CUR);
            if (next == 10) continue;
          }
        }
      }
      // Compacts in place; kept never passes i, so no byte is overwritten before it is examined.
      // The four bytes "a", CR, LF, "b" become three.
      bytes[kept++] = c;
    }
    // A read that held only a CR before LF must not look like the end.
    if (kept > 0 || ended) return kept;
  }
}

std::int32_t File::write(const void* buffer, std::int32_t count) {
  if (count <= 0 || !buffer) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  std::int32_t written = 0;
  while (written < count) {
    // Repeated for each attempt, so the data follows whatever the file holds by then.
    if (mode() & open_mode::app) ::lseek(fd_, 0, SEEK_END);
    ssize_t n = ::write(fd_, bytes + written, static_cast<size_t>(count - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      fail("writing failed: ");
      break;
    }
    // The system may take fewer bytes than asked: if 60 of 100 are taken, the next round offers
    // the other 40.
    written += static_cast<std::int32_t>(n);
  }
  return written;
}

std::int32_t File::seek(std::int32_t offset, int origin) {
  int whence;
  switch (origin) {
    case 0:
      if (offset < 0) return -1;
      whence = SEEK_SET;
      break;
    case 1:
      whence = SEEK_CUR;
      break;
    case 2:
      // Widened before negating, because the smallest 32-bit value has no positive counterpart. In
      // a 100-byte file -100 reaches the start and -101 is refused.
      if (offset < 0 && -static_cast<std::int64_t>(offset) > size()) return -1;
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (position < 0) return -1;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(position));
}

}  // namespace orvan
