#pragma once
#include <cstdint>

#include "libs/io/file.h"
#include "libs/io/fstream_mixin.h"
#include "libs/io/istream.h"

namespace orvan::io {

// An input object stream over a file: opening reads the header.
class IFStream : public IStream, public FStreamMixin {
 public:
  IFStream();
  explicit IFStream(const char* path, int mode = open_mode::in, State mask = default_exceptions);
  ~IFStream() override;

  // Closes what is open, then opens `path` for binary input and reads the
  // header. A failed open sets failbit and, under the mask, throws a
  // Failure naming the path with the system's reason.
  void open(const char* path, int mode = open_mode::in, State mask = default_exceptions);
  // Closes the file and forgets every key and factory id of it.
  void close();
};

}  // namespace orvan::io
