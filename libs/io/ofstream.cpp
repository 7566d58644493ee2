#include "libs/io/ofstream.h"

namespace orvan::io {

OFStream::OFStream() { init_ext(&file_buf_); }

OFStream::OFStream(const char* path, int mode, State mask) {
  init_ext(&file_buf_);
  open(path, mode, mask);
}

OFStream::~OFStream() = default;

void OFStream::open(const char* path, int mode, State mask) {
  if (is_open()) close();
  clear();
  exceptions(mask);
  if (!file_buf_.open(path, mode | open_mode::out | open_mode::binary)) {
    const ErrorInfo info(path, file_buf_.error_info());
    setstate(failbit, &info);
    return;
  }
  write_header();
}

bool OFStream::close() {
  const bool was_open = is_open();
  const bool closed = file_buf_.close() != nullptr;
  reset_registry();
  if (was_open && !closed) {
    setstate(failbit);
    return false;
  }
  // A write that failed earlier (under a mask that let it pass) means the
  // file does not hold all the data either.
  return closed && !fail();
}

}  // namespace orvan::io
