#pragma once
#include <cstdint>

#include "libs/io/file.h"
#include "libs/io/fstream_mixin.h"
#include "libs/io/ostream.h"

namespace orvan::io {

// An output object stream over a file: opening writes the header.
class OFStream : public OStream, public FStreamMixin {
 public:
  OFStream();
  explicit OFStream(const char* path, int mode = open_mode::out | open_mode::trunc,
                    State mask = default_exceptions);
  ~OFStream() override;

  void open(const char* path, int mode = open_mode::out | open_mode::trunc,
            State mask = default_exceptions);
  // Flushes and closes the file, then forgets every key and factory id. A
  // file whose last bytes could not be written sets failbit (and throws
  // under the mask): the data is not all there. Answers true only when the
  // file was open and every byte written to it reached it.
  bool close();
};

}  // namespace orvan::io
