/*
 * Loads a regular file into a string in one pass and accepts it only if its length still matches
 * the size learnt at opening.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_names.h"

namespace platform {

WholeFileRead ReadWholeFile(const std::string& path, std::string& bytes, uint64_t limit) {
  bytes.clear();
  uint64_t size = 0;
  // errno tells the failures apart, so it is examined before another call can change it.
  const int fd = OpenRegularFile(path.c_str(), O_RDONLY, &size);
  if (fd < 0) {
    return errno == ENOENT                       ? WholeFileRead::Missing
           : (errno == ENXIO || errno == EISDIR) ? WholeFileRead::NotAFile
                                                 : WholeFileRead::Unreadable;
  }
  WholeFileRead result = WholeFileRead::Ok;
  // Exactly `limit` bytes are still accepted.
  if (size > limit) {
    result = WholeFileRead::TooLarge;
  } else {
    // Read in place: the one copy is the string's.
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (result == WholeFileRead::Ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // Zero here means the file ended early: it shrank after its size was taken.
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
  // A failure midway leaves part of the data; callers get none of it.
  if (result != WholeFileRead::Ok) bytes.clear();
  return result;
}

}  // namespace platform
