#pragma once
// Vectors of the animation file: an int32 count (-2 announces the real count
// in the next int32), then the elements. The reader empties the vector,
// reserves no more room than the bytes left can fill, reads each element into
// a scratch element and stops at the first failure without adding it.
#include <cstdint>
#include <vector>

#include "animation/interpolators/key_table_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::tandel::a3d {

template <class T, class ReadElement>
io::IStream& read_vector(io::IStream& in, std::vector<T>& items, std::size_t min_element_size,
                         ReadElement read_element) {
  items.clear();
  std::int32_t count = 0;
  if (!g::read_key_count(in, count, true) || count == 0) return in;
  items.reserve(g::reservation_for(in, count, min_element_size));
  for (std::int32_t i = 0; i < count; ++i) {
    T item{};
    read_element(in, item);
    if (in.fail()) break;
    items.push_back(std::move(item));
  }
  return in;
}

template <class T, class WriteElement>
io::OStream& write_vector(io::OStream& out, const std::vector<T>& items,
                          WriteElement write_element) {
  io::write_int32(out, static_cast<std::int32_t>(items.size()));
  for (const T& item : items) {
    write_element(out, item);
    if (out.fail()) break;
  }
  return out;
}

}  // namespace orvan::tandel::a3d
