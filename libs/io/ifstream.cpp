/*
 * Joins a file buffer to the object input stream. Opening closes any earlier file, resets the
 * state and installs the mask before the file is tried, so a failure is reported under the new
 * mask; the header is read only on success.
 */
#include "libs/io/ifstream.h"

namespace orvan::io {

// The buffer is attached in the body because the IStream base is constructed before the mixin that
// holds file_buf_.
IFStream::IFStream() { init_ext(&file_buf_); }

IFStream::IFStream(const char* path, int mode, State mask) {
  init_ext(&file_buf_);
  open(path, mode, mask);
}

IFStream::~IFStream() = default;

void IFStream::open(const char* path, int mode, State mask) {
  if (is_open()) close();
  clear();
  exceptions(mask);
  if (!file_buf_.open(path, mode | open_mode::in | open_mode::binary)) {
    const ErrorInfo info(path, file_buf_.error_info());
    setstate(failbit, &info);
    return;
  }
  read_header();
}

void IFStream::close() {
  file_buf_.close();
  reset_input();
}

}  // namespace orvan::io
