/*
 * Serves a caller's bytes as a stream's get area without copying them, so they must outlive the
 * buffer; relative seeks become absolute ones.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <ios>

namespace fuzzing {

// A read-only, seekable stream buffer over the fuzzer's input bytes.
template <typename Base>
class InputBuf : public Base {
 public:
  using typename Base::off_type;
  using typename Base::pos_type;

  InputBuf(const std::uint8_t* data, std::size_t size) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
    this->setg(begin, begin, begin + size);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode) override {
    // With 10 bytes and 4 consumed, an offset of -1 gives 3 from the current position and 9 from
    // the end.
    const off_type base = way == std::ios_base::beg   ? 0
                          : way == std::ios_base::cur ? this->gptr() - this->eback()
                                                      : this->egptr() - this->eback();
    return seekpos(pos_type(base + off), std::ios_base::in);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode) override {
    const off_type at = off_type(position);
    // Seeking to exactly the size is allowed; a refused seek leaves the read position unchanged.
    if (at < 0 || at > this->egptr() - this->eback()) return pos_type(off_type(-1));
    this->setg(this->eback(), this->eback() + at, this->egptr());
    return position;
  }
};

}  // namespace fuzzing
