#pragma once
#include "libs/io/file_buf.h"

namespace orvan::io {

// The file buffer of the file streams.
class FStreamMixin {
 public:
  // Object streams go back to patch each body length: a larger buffer keeps
  // most of those patches, and most reads, away from the file.
  static constexpr int buffer_chars = 1 << 16;

  FStreamMixin() { file_buf_.set_buffer_chars(buffer_chars); }

  bool is_open() const { return file_buf_.is_open(); }
  FileBuf& file_buf() { return file_buf_; }

 protected:
  FileBuf file_buf_;
};

}  // namespace orvan::io
