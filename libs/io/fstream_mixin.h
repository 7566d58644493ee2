#pragma once
#include "libs/io/file_buf.h"

namespace orvan::io {

// The file buffer of the file streams.
class FStreamMixin {
 public:
  bool is_open() const { return file_buf_.is_open(); }
  FileBuf& file_buf() { return file_buf_; }

 protected:
  FileBuf file_buf_;
};

}  // namespace orvan::io
