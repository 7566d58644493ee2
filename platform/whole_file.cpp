#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

WholeFileRead ReadWholeFile(const std::string& path, std::string& bytes, uint64_t limit) {
  bytes.clear();
  // Not blocking: opening a pipe for reading would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? WholeFileRead::Missing : WholeFileRead::Unreadable;
  WholeFileRead result = WholeFileRead::Ok;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result = WholeFileRead::Unreadable;
  } else if (!S_ISREG(info.st_mode)) {
    result = WholeFileRead::NotAFile;
  } else if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit) {
    result = WholeFileRead::TooLarge;
  } else {
    // Read in place: the one copy is the string's.
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (result == WholeFileRead::Ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        result = WholeFileRead::Unreadable;
      else
        done += static_cast<size_t>(n);
    }
    // A file that grew meanwhile is not taken as whole.
    char more = 0;
    if (result == WholeFileRead::Ok && ::read(fd, &more, 1) != 0) result = WholeFileRead::Unreadable;
  }
  ::close(fd);
  if (result != WholeFileRead::Ok) bytes.clear();
  return result;
}

}  // namespace platform
