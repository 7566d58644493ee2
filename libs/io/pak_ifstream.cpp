/*
 * Lets an object input stream read files through the pak file interface. Reads and seeks of the
 * stream end up in PakIFStreamBuf, which passes them on to its one file handle. The stream is in
 * charge of closing: it closes an old file before opening the next, and again when destroyed.
 */
#include "libs/io/pak_ifstream.h"

#include <cstdint>
#include <limits>

namespace orvan::tandel {
namespace {

const std::streambuf::pos_type no_position(std::streambuf::off_type(-1));

}  // namespace

void PakIFStreamBuf::open(const char* name) { file_ = Quib::PakFileOpen(name, "rb"); }

void PakIFStreamBuf::close() {
  if (file_) Quib::PakFileClose(file_);
  file_ = nullptr;
}

std::streamsize PakIFStreamBuf::xsgetn(char* destination, std::streamsize count) {
  if (!file_ || count <= 0) return 0;
  const auto size = static_cast<std::size_t>(count);
  // The whole count is requested as a single item, so a partial read answers 0, though it may
  // still have moved the position.
  return Quib::PakFileRead(destination, size, 1, file_) == 1 ? count : 0;
}

PakIFStreamBuf::pos_type PakIFStreamBuf::seekoff(off_type offset, std::ios_base::seekdir way,
                                                 std::ios_base::openmode) {
  if (!file_) return no_position;
  // The pak interface moves by 32-bit offsets.
  if (offset < std::numeric_limits<std::int32_t>::min() ||
      offset > std::numeric_limits<std::int32_t>::max()) {
    return no_position;
  }
  const int origin = way == std::ios_base::beg   ? SEEK_SET
                     : way == std::ios_base::cur ? SEEK_CUR
                                                 : SEEK_END;
  Quib::PakFileSeek(file_, static_cast<std::int32_t>(offset), origin);
  // The answer is the position told after the seek, which can differ from the one requested: 10
  // back from 5 in an archived file gives 0.
  const std::int32_t position = Quib::PakFileTell(file_);
  return position < 0 ? no_position : pos_type(off_type(position));
}

PakIFStreamBuf::pos_type PakIFStreamBuf::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

PakIFStream::PakIFStream() { init(&buffer_); }

PakIFStream::PakIFStream(const char* name) {
  init(&buffer_);
  open(name);
}

PakIFStream::~PakIFStream() {
  if (buffer_.is_open()) buffer_.close();
}

void PakIFStream::open(const char* name) {
  if (buffer_.is_open()) close();
  buffer_.open(name);
  // Returning before clear leaves the state bits as they were.
  if (!buffer_.is_open()) return;
  clear();
  read_header();
}

void PakIFStream::close() {
  buffer_.close();
  reset_input();
}

}  // namespace orvan::tandel
