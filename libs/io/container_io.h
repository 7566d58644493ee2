#pragma once
// Containers on object streams: a 32-bit count, then the elements in the
// container's order (a map's as key then value). Readers empty the
// destination first, stop at the first failure and keep what was read
// until then. A sequence stored with the count -2 carries its real count
// next; sets and maps know no such rule.
#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::io {

// The count that announces the real count of a sequence.
constexpr std::uint32_t announced_count = 0xFFFFFFFE;

struct StreamWriteElement {
  template <class E>
  void operator()(OStream& out, const E& element) const {
    out << element;
  }
};

struct StreamReadElement {
  template <class E>
  void operator()(IStream& in, E& element) const {
    in >> element;
  }
};

namespace container_detail {

// A count larger than the u32 field can carry fails the stream.
bool write_count(OStream& out, std::size_t count);
// Reads a count; `announced` follows a -2 to the real count. A count
// larger than the bytes left is refused (every element takes a byte at
// least); a smaller one that overstates its elements reads what is there.
bool read_count(IStream& in, std::uint32_t& count, bool announced);

template <class C>
void reserve_for(C& items, std::uint32_t count) {
  if constexpr (requires { items.reserve(std::size_t{}); }) {
    // Enough for ordinary data; a larger count grows as its elements come.
    items.reserve(std::min<std::uint32_t>(count, 1 << 16));
  }
}

}  // namespace container_detail

// Writes the count, then each element, and stops at the first element that
// leaves the stream failed.
template <class C, class Writer = StreamWriteElement>
OStream& write_container(OStream& out, const C& items, Writer write_element = {}) {
  if (!container_detail::write_count(out, items.size())) return out;
  for (const auto& item : items) {
    write_element(out, item);
    if (out.fail()) break;
  }
  return out;
}

// Vectors and lists: each element is read into a default-made temporary and
// appended only when the stream is still sound.
template <class C, class Reader = StreamReadElement>
IStream& read_sequence(IStream& in, C& items, Reader read_element = {}) {
  items.clear();
  std::uint32_t count = 0;
  if (!container_detail::read_count(in, count, true) || count == 0) return in;
  container_detail::reserve_for(items, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    typename C::value_type item{};
    read_element(in, item);
    if (in.fail()) break;
    items.push_back(std::move(item));
  }
  return in;
}

// Sets: a duplicate element is dropped.
template <class C, class Reader = StreamReadElement>
IStream& read_set(IStream& in, C& items, Reader read_element = {}) {
  items.clear();
  std::uint32_t count = 0;
  if (!container_detail::read_count(in, count, false)) return in;
  for (std::uint32_t i = 0; i < count; ++i) {
    typename C::value_type item{};
    read_element(in, item);
    if (in.fail()) break;
    items.insert(std::move(item));
  }
  return in;
}

// Maps: each element is its key, then its value; a later duplicate key
// overwrites the earlier value.
template <class M, class KeyReader = StreamReadElement, class ValueReader = StreamReadElement>
IStream& read_map(IStream& in, M& items, KeyReader read_key = {}, ValueReader read_value = {}) {
  items.clear();
  std::uint32_t count = 0;
  if (!container_detail::read_count(in, count, false)) return in;
  for (std::uint32_t i = 0; i < count; ++i) {
    typename M::key_type key{};
    read_key(in, key);
    if (in.fail()) break;
    typename M::mapped_type value{};
    read_value(in, value);
    if (in.fail()) break;
    items.insert_or_assign(std::move(key), std::move(value));
  }
  return in;
}

template <class K, class V, class Writer = StreamWriteElement>
OStream& write_map(OStream& out, const std::map<K, V>& items, Writer write_element = {}) {
  if (!container_detail::write_count(out, items.size())) return out;
  for (const auto& [key, value] : items) {
    write_element(out, key);
    if (out.fail()) break;
    write_element(out, value);
    if (out.fail()) break;
  }
  return out;
}

template <class E, class A>
OStream& operator<<(OStream& out, const std::vector<E, A>& items) {
  return write_container(out, items);
}
template <class E, class A>
IStream& operator>>(IStream& in, std::vector<E, A>& items) {
  return read_sequence(in, items);
}
template <class E, class A>
OStream& operator<<(OStream& out, const std::list<E, A>& items) {
  return write_container(out, items);
}
template <class E, class A>
IStream& operator>>(IStream& in, std::list<E, A>& items) {
  return read_sequence(in, items);
}
template <class E, class C, class A>
OStream& operator<<(OStream& out, const std::set<E, C, A>& items) {
  return write_container(out, items);
}
template <class E, class C, class A>
IStream& operator>>(IStream& in, std::set<E, C, A>& items) {
  return read_set(in, items);
}
template <class K, class V>
OStream& operator<<(OStream& out, const std::map<K, V>& items) {
  return write_map(out, items);
}
template <class K, class V>
IStream& operator>>(IStream& in, std::map<K, V>& items) {
  return read_map(in, items);
}

// The text-to-number maps of a saved game: each key as a narrow string, its
// value as an int32, in ascending key order.
OStream& io_write_container(OStream& out, const std::map<std::string, int>& items);
IStream& io_read_container(IStream& in, std::map<std::string, int>& items);

}  // namespace orvan::io
