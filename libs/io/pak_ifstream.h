#pragma once
#include <streambuf>

#include "framework/util/pak_interface.h"
#include "libs/io/istream.h"

namespace orvan::tandel {

// An unbuffered input buffer over one file of the pak file interface: from
// a mounted archive when the name lies in one, from the disk otherwise.
// Every read yields all the bytes asked for or none.
class PakIFStreamBuf : public std::streambuf {
 public:
  PakIFStreamBuf() = default;
  // Leaves the file to its stream, which closes it.
  ~PakIFStreamBuf() override = default;
  PakIFStreamBuf(const PakIFStreamBuf&) = delete;
  PakIFStreamBuf& operator=(const PakIFStreamBuf&) = delete;

  void open(const char* name);
  void close();
  bool is_open() const { return file_ != nullptr; }

 protected:
  std::streamsize xsgetn(char* destination, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir way,
                   std::ios_base::openmode which) override;
  // Positions are set through the same pak seek, so the stream's skips and
  // length checks work on archived files as on the disk.
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  Quib::PakFileHandle* file_ = nullptr;
};

// An object input stream over a file of the pak file interface; opening
// reads the stream header as a file input stream does.
class PakIFStream : public io::IStream {
 public:
  PakIFStream();
  explicit PakIFStream(const char* name);
  ~PakIFStream() override;

  // Opens the file and reads the header. When the file cannot be opened,
  // nothing else changes: callers test is_open before they read.
  void open(const char* name);
  bool is_open() const { return buffer_.is_open(); }
  // Closes the file and forgets every key and factory id of it.
  void close();

 private:
  PakIFStreamBuf buffer_;
};

}  // namespace orvan::tandel
