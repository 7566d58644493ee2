/*
 * Moves bools, 32-bit values, 8-byte blocks and strings between memory and a stream as
 * little-endian bytes. The small readers lean on the stream's checked reads and copy into the
 * caller's variable after success. Strings travel as one 32-bit length word and then their bytes,
 * and the insertion operators test the size against no_string before narrowing it to that word.
 * Failures are kept in the stream's state, so the bool results of the raw calls can be dropped and
 * a chain tested at its end.
 */
#include "libs/io/stream_primitives.h"

#include <string_view>
#include <vector>

namespace orvan::io {

bool read_raw1(IStream& in, void* byte) {
  unsigned char value = 0;
  if (!in.read_checked(&value, 1)) return false;
  std::memcpy(byte, &value, 1);
  return true;
}

bool read_raw8(IStream& in, void* bytes) {
  // A short read leaves the destination as it was.
  unsigned char value[8];
  if (!in.read_checked(value, 8)) return false;
  std::memcpy(bytes, value, 8);
  return true;
}

bool write_raw1(OStream& out, const void* byte) { return out.write_checked(byte, 1); }

bool write_raw8(OStream& out, const void* bytes) { return out.write_checked(bytes, 8); }

IStream& read_bool(IStream& in, bool& value) {
  unsigned char byte = 0;
  // Any nonzero byte reads as true, so a stored 2 counts the same as 1, though write_bool stores
  // just 0 or 1.
  if (read_raw1(in, &byte)) value = byte != 0;
  return in;
}

IStream& read_int32(IStream& in, std::int32_t& value) {
  std::uint32_t bits = 0;
  if (in.read_raw4(bits)) value = static_cast<std::int32_t>(bits);
  return in;
}

IStream& read_int32(IStream& in, std::uint32_t& value) {
  in.read_raw4(value);
  return in;
}

IStream& read_int32(IStream& in, float& value) {
  std::uint32_t bits = 0;
  // The bits are reinterpreted, not converted: the word 0x3FC00000 becomes 1.5f.
  if (in.read_raw4(bits)) value = std::bit_cast<float>(bits);
  return in;
}

OStream& write_bool(OStream& out, bool value) {
  const unsigned char byte = value ? 1 : 0;
  write_raw1(out, &byte);
  return out;
}

OStream& write_int32(OStream& out, std::int32_t value) {
  out.write_raw4(static_cast<std::uint32_t>(value));
  return out;
}

OStream& write_int32(OStream& out, std::uint32_t value) {
  out.write_raw4(value);
  return out;
}

OStream& write_int32(OStream& out, float value) {
  out.write_raw4(std::bit_cast<std::uint32_t>(value));
  return out;
}

OStream& write_string(OStream& out, const char* text, std::uint32_t length) {
  // The length word goes out for empty text too, since the reader expects one. With length 0 the
  // text pointer is not used and may be null.
  if (!out.write_raw4(length) || length == 0) return out;
  out.write_checked(text, length);
  return out;
}

OStream& write_wstring(OStream& out, const wchar_t* text, std::uint32_t count) {
  // Wide text holds UTF-16 units, kept as they are (surrogate pairs too). A
  // whole character past the basic plane, as a wide literal or the C library
  // makes it, is written as its pair rather than cut to 16 bits, and the
  // count says how many units follow.
  std::vector<unsigned char> bytes;
  bytes.reserve(std::size_t{count} * 2);
  const auto put = [&](std::uint32_t unit) {
    bytes.push_back(static_cast<unsigned char>(unit));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  };
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<std::uint32_t>(text[i]);
    if (c <= 0xFFFF) {
      put(c);
    } else if (c <= 0x10FFFF) {
      // Example: 0x1F404 less 0x10000 is 0xF404, whose upper bits are 0x3D, giving 0xD83D. The low
      // half needs no subtraction, as 0x10000 has no bits in the low ten: 0x1F404 & 0x3FF is 4,
      // giving 0xDC04.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(0xFFFD);
    }
  }
  const std::size_t units = bytes.size() / 2;
  // Each pair adds a unit, so the total can exceed a count that the caller already checked.
  // Testing before the first write means a refused text leaves no bytes behind.
  if (units >= no_string) {
    out.setstate(Stream::failbit);
    return out;
  }
  if (!out.write_raw4(static_cast<std::uint32_t>(units)) || units == 0) return out;
  out.write_checked(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out;
}

IStream& read_string(IStream& in, std::string& value) {
  value.clear();
  std::uint32_t length = 0;
  if (!in.read_raw4(length) || length == no_string || length == 0) return in;
  std::string bytes;
  // The text is collected in a local, so a read that fails halfway leaves the value empty and not
  // partly filled.
  if (in.read_counted(bytes, length)) value = std::move(bytes);
  return in;
}

IStream& read_wstring(IStream& in, std::wstring& value) {
  value.clear();
  std::uint32_t count = 0;
  if (!in.read_raw4(count) || count == no_string || count == 0) return in;
  std::string bytes;
  // The count is widened before doubling: 0x80000001 doubled in 32 bits would wrap to 2.
  if (!in.read_counted(bytes, std::uint64_t{count} * 2)) return in;
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
  };
  // Sized only after the bytes have arrived, so a false count cannot cause a huge allocation here.
  // Each unit fills one wchar_t, and pairs are not joined again.
  std::wstring text(count, L'\0');
  for (std::size_t i = 0; i < count; ++i)
    text[i] = static_cast<wchar_t>(byte(2 * i) | byte(2 * i + 1) << 8);
  value = std::move(text);
  return in;
}

// A length the u32 field cannot carry (or that would read as the empty
// marker) fails the stream rather than storing a wrong one.
static bool length_fits(OStream& out, std::size_t length) {
  if (length < no_string) return true;
  out.setstate(Stream::failbit);
  return false;
}

OStream& operator<<(OStream& out, const std::string& value) {
  // Must come before the cast, which would turn a size of 0x100000003 into 3.
  if (!length_fits(out, value.size())) return out;
  return write_string(out, value.data(), static_cast<std::uint32_t>(value.size()));
}

OStream& operator<<(OStream& out, const std::wstring& value) {
  if (!length_fits(out, value.size())) return out;
  return write_wstring(out, value.data(), static_cast<std::uint32_t>(value.size()));
}

OStream& operator<<(OStream& out, const char* value) {
  // Null is written like "", as a length of 0 and not as the no_string marker. The view ends at
  // the first zero character, while the std::string overload keeps embedded ones.
  const std::string_view text(value ? value : "");
  if (!length_fits(out, text.size())) return out;
  return write_string(out, text.data(), static_cast<std::uint32_t>(text.size()));
}

OStream& operator<<(OStream& out, const wchar_t* value) {
  const std::wstring_view text(value ? value : L"");
  if (!length_fits(out, text.size())) return out;
  return write_wstring(out, text.data(), static_cast<std::uint32_t>(text.size()));
}

IStream& operator>>(IStream& in, bool& value) { return read_bool(in, value); }

}  // namespace orvan::io
