#pragma once
// Byte builders and in-memory object streams shared by the animation tests.
#include <bit>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "libs/io/istream.h"
#include "libs/io/object.h"
#include "libs/io/ostream.h"

namespace orvan::animation_test {

// Little-endian bytes built by hand.
class Bytes {
 public:
  Bytes& u8(std::uint8_t v) {
    data_ += static_cast<char>(v);
    return *this;
  }
  Bytes& u16(std::uint16_t v) {
    return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
  }
  Bytes& u32(std::uint32_t v) {
    return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
  }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  Bytes& str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    data_ += s;
    return *this;
  }
  Bytes& raw(const std::string& s) {
    data_ += s;
    return *this;
  }
  // The object-stream header.
  Bytes& header(std::uint32_t flags = 2) {
    data_ += "orvan::io::Stream";
    return u32(flags);
  }
  // A null object reference.
  Bytes& null_ref() { return u32(0); }
  const std::string& str() const { return data_; }
  operator std::string() const { return data_; }

 private:
  std::string data_;
};

// The bytes a writer puts on a fresh stream; with `header` the stream starts
// with the object-stream header.
inline std::string write_bytes(const std::function<void(io::OStream&)>& body, bool header = true) {
  std::stringbuf buffer;
  io::OStream out(&buffer);
  if (header) out.write_header();
  body(out);
  return buffer.str();
}

// Runs a reader over the bytes, with the exception mask given (0: the reader
// sees failures only in the stream state). Answers the stream's final state.
inline io::Stream::State read_bytes(const std::string& bytes,
                                    const std::function<void(io::IStream&)>& body,
                                    bool header = true, io::Stream::State mask = 0) {
  std::stringbuf buffer(bytes);
  io::IStream in(&buffer);
  in.exceptions(mask);
  if (header) in.read_header();
  body(in);
  return in.rdstate();
}

// A body written on its own and read back into a fresh object.
template <class T>
std::string body_of(const T& object) {
  return write_bytes([&](io::OStream& out) { object.write(out); }, false);
}

template <class T>
io::Stream::State read_body(const std::string& bytes, T& object) {
  return read_bytes(
      bytes, [&](io::IStream& in) { object.read(in); }, false);
}

}  // namespace orvan::animation_test
