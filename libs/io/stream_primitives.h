#pragma once
// The primitive encodings every body and every stored value is built from,
// little-endian and unaligned: 1 byte for bool and char, 4 for 32-bit
// integers, floats, counts and enumerations, 8 for plain 8-byte values, and
// strings as a u32 length (wide: a count of 16-bit units) and their bytes.
// Readers leave the destination as it was when the stream is not ok, and
// answer the stream so that reads can be chained and tested once.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace orvan::io {

static_assert(std::endian::native == std::endian::little,
              "8-byte values are stored as they lie in memory");

// A stored length that reads as an empty string.
constexpr std::uint32_t no_string = 0xFFFFFFFF;

// The stream when it has no failbit, else null.
template <class S>
S* stream_ok(S& stream) {
  return stream.fail() ? nullptr : &stream;
}

bool read_raw1(IStream& in, void* byte);
bool read_raw8(IStream& in, void* bytes);
bool write_raw1(OStream& out, const void* byte);
bool write_raw8(OStream& out, const void* bytes);

IStream& read_bool(IStream& in, bool& value);
IStream& read_int32(IStream& in, std::int32_t& value);
IStream& read_int32(IStream& in, std::uint32_t& value);
IStream& read_int32(IStream& in, float& value);
OStream& write_bool(OStream& out, bool value);
OStream& write_int32(OStream& out, std::int32_t value);
OStream& write_int32(OStream& out, std::uint32_t value);
OStream& write_int32(OStream& out, float value);

template <class E>
requires std::is_enum_v<E> IStream& read_enum(IStream& in, E& value) {
  std::uint32_t stored = 0;
  if (in.read_raw4(stored)) value = static_cast<E>(static_cast<std::int32_t>(stored));
  return in;
}

template <class E>
requires std::is_enum_v<E> OStream& write_enum(OStream& out, E value) {
  return write_int32(out, static_cast<std::int32_t>(value));
}

// Any plain 8-byte value: a point of two 32-bit integers, a 64-bit number.
template <class V>
concept Raw8 = sizeof(V) == 8 && std::is_trivially_copyable_v<V>;

template <Raw8 V>
IStream& read_raw8(IStream& in, V& value) {
  read_raw8(in, static_cast<void*>(&value));
  return in;
}

template <Raw8 V>
OStream& write_raw8(OStream& out, const V& value) {
  write_raw8(out, static_cast<const void*>(&value));
  return out;
}

// u32 length, then the bytes.
OStream& write_string(OStream& out, const char* text, std::uint32_t length);
// u32 count, then the 16-bit units, little-endian. A character above
// U+FFFF held whole in one wchar_t goes out as its surrogate pair (counted as
// two units); one past U+10FFFF as U+FFFD.
OStream& write_wstring(OStream& out, const wchar_t* text, std::uint32_t count);
// Empties the string, then reads it; a stored length of 0xFFFFFFFF reads as
// empty, and one larger than the bytes left is refused with failbit.
IStream& read_string(IStream& in, std::string& value);
IStream& read_wstring(IStream& in, std::wstring& value);

inline OStream& operator<<(OStream& out, bool value) { return write_bool(out, value); }
inline OStream& operator<<(OStream& out, char value) { return write_raw1(out, &value), out; }
inline OStream& operator<<(OStream& out, unsigned char value) {
  return write_raw1(out, &value), out;
}
inline OStream& operator<<(OStream& out, std::int32_t value) { return write_int32(out, value); }
inline OStream& operator<<(OStream& out, std::uint32_t value) { return write_int32(out, value); }
inline OStream& operator<<(OStream& out, float value) { return write_int32(out, value); }
OStream& operator<<(OStream& out, const std::string& value);
OStream& operator<<(OStream& out, const std::wstring& value);
OStream& operator<<(OStream& out, const char* value);
OStream& operator<<(OStream& out, const wchar_t* value);
// Other pointers would turn into bools.
template <class P>
OStream& operator<<(OStream& out, P* pointer) = delete;

template <class E>
requires std::is_enum_v<E> OStream& operator<<(OStream& out, E value) {
  return write_enum(out, value);
}

IStream& operator>>(IStream& in, bool& value);
inline IStream& operator>>(IStream& in, char& value) { return read_raw1(in, &value), in; }
inline IStream& operator>>(IStream& in, unsigned char& value) { return read_raw1(in, &value), in; }
inline IStream& operator>>(IStream& in, std::int32_t& value) { return read_int32(in, value); }
inline IStream& operator>>(IStream& in, std::uint32_t& value) { return read_int32(in, value); }
inline IStream& operator>>(IStream& in, float& value) { return read_int32(in, value); }
inline IStream& operator>>(IStream& in, std::string& value) { return read_string(in, value); }
inline IStream& operator>>(IStream& in, std::wstring& value) { return read_wstring(in, value); }

template <class E>
requires std::is_enum_v<E> IStream& operator>>(IStream& in, E& value) {
  return read_enum(in, value);
}

}  // namespace orvan::io
