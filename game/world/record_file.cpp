#include "game/world/record_file.h"

#include <exception>
#include <sstream>

#include "libs/io/ifstream.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "platform/atomic_file.h"

namespace orvan::velmora {

namespace {

// A read-only buffer over bytes that can tell how many are left, so that
// counts larger than the rest are refused at once.
class BytesBuf : public io::StreamBufEx {
 public:
  explicit BytesBuf(const std::string& bytes) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode) override {
    const off_type base = way == std::ios_base::beg   ? 0
                          : way == std::ios_base::cur ? gptr() - eback()
                                                      : egptr() - eback();
    return seekpos(pos_type(base + off), std::ios_base::in);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode) override {
    const off_type at = off_type(position);
    if (at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return position;
  }
};

}  // namespace

std::string record_bytes(const std::function<void(io::OStream&)>& write) {
  std::stringbuf buffer;
  io::OStream out(&buffer);
  out.exceptions(0);
  out.write_header();
  write(out);
  if (out.fail()) return std::string();
  return buffer.str();
}

bool write_record_file(const std::string& path, const std::function<void(io::OStream&)>& write) {
  try {
    const std::string bytes = record_bytes(write);
    if (bytes.empty()) return false;
    return platform::WriteFileAtomically(path, bytes.data(), bytes.size());
  } catch (const std::exception&) {
    return false;
  }
}

bool read_record_file(const std::string& path, const std::function<void(io::IStream&)>& read) {
  try {
    io::IFStream in;
    in.open(path.c_str(), orvan::open_mode::in, 0);
    if (in.fail() || !in.is_open()) return false;
    read(in);
    return !in.fail();
  } catch (const std::exception&) {
    return false;
  }
}

bool read_record_bytes(const std::string& bytes, const std::function<void(io::IStream&)>& read) {
  try {
    BytesBuf buffer(bytes);
    io::IStream in(&buffer);
    in.exceptions(0);
    in.read_header();
    if (in.fail()) return false;
    read(in);
    return !in.fail();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace orvan::velmora
