#pragma once
// Plain values stored as the bytes they occupy (vectors, quaternions,
// matrices and keys of float fields), little-endian like the host.
#include <cstring>
#include <type_traits>

#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace orvan::math {

// Reads sizeof(T) bytes; a short read leaves the value as it was.
template <class T>
requires std::is_trivially_copyable_v<T>
bool read_raw_value(io::IStream& in, T& value) {
  unsigned char bytes[sizeof(T)];
  if (!in.read_checked(bytes, sizeof(T))) return false;
  std::memcpy(static_cast<void*>(&value), bytes, sizeof(T));
  return true;
}

template <class T>
requires std::is_trivially_copyable_v<T>
bool write_raw_value(io::OStream& out, const T& value) {
  return out.write_checked(&value, sizeof(T));
}

}  // namespace orvan::math
