#pragma once
// Buffers, byte builders and object classes shared by the object stream tests.
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "libs/io/factory.h"
#include "libs/io/file_buf.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace orvan::io::test {

// A seekable in-memory buffer with an empty name, like the file buffers.
// It can be told to refuse positions or to accept only so many bytes.
class MemoryBuf : public StreamBufEx {
 public:
  MemoryBuf() = default;
  explicit MemoryBuf(std::string bytes) : data_(std::move(bytes)) {}

  const std::string& bytes() const { return data_; }
  std::size_t position() const { return pos_; }
  bool seekable = true;   // false: no positions at all
  bool seek_back = true;  // false: positions are told but cannot be set
  std::size_t write_limit = SIZE_MAX;

 protected:
  int_type underflow() override {
    return pos_ < data_.size() ? traits_type::to_int_type(data_[pos_]) : traits_type::eof();
  }
  int_type uflow() override {
    return pos_ < data_.size() ? traits_type::to_int_type(data_[pos_++]) : traits_type::eof();
  }
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    const std::size_t take =
        std::min<std::size_t>(static_cast<std::size_t>(n), data_.size() - pos_);
    std::memcpy(s, data_.data() + pos_, take);
    pos_ += take;
    return static_cast<std::streamsize>(take);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::size_t put = static_cast<std::size_t>(n);
    if (pos_ >= write_limit)
      put = 0;
    else if (put > write_limit - pos_)
      put = write_limit - pos_;
    if (data_.size() < pos_ + put) data_.resize(pos_ + put);
    std::memcpy(data_.data() + pos_, s, put);
    pos_ += put;
    return static_cast<std::streamsize>(put);
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode) override {
    if (!seekable) return pos_type(off_type(-1));
    const std::int64_t base = way == std::ios_base::beg   ? 0
                              : way == std::ios_base::cur ? pos_
                                                          : data_.size();
    if (way == std::ios_base::cur && off == 0) return pos_type(off_type(pos_));
    if (!seek_back) return pos_type(off_type(-1));
    return seekpos(pos_type(off_type(base + off)), std::ios_base::in);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode) override {
    const off_type at = off_type(position);
    if (!seekable || !seek_back || at < 0 || static_cast<std::size_t>(at) > data_.size())
      return pos_type(off_type(-1));
    pos_ = static_cast<std::size_t>(at);
    return position;
  }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// Builds stream bytes by hand, little-endian.
class Bytes {
 public:
  Bytes& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data_ += static_cast<char>(v >> (8 * i));
    return *this;
  }
  Bytes& text(const std::string& s) {
    data_ += s;
    return *this;
  }
  // A name introduced by the current encoding: 0, length, bytes.
  Bytes& name2(const std::string& s) {
    return u32(0).u32(static_cast<std::uint32_t>(s.size())).text(s);
  }
  // A name introduced by the legacy encoding: length, bytes.
  Bytes& name1(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())).text(s); }
  Bytes& header(std::uint32_t flags = Stream::bodylen) {
    return text("orvan::io::Stream").u32(flags);
  }
  const std::string& str() const { return data_; }
  operator std::string() const { return data_; }

 private:
  std::string data_;
};

// Objects of the test classes alive right now.
inline int& live_objects() {
  static int count = 0;
  return count;
}

class Counted : public Object {
 public:
  Counted() { ++live_objects(); }
  Counted(const Counted&) : Object() { ++live_objects(); }
  ~Counted() override { --live_objects(); }
  // Children, for freeing a graph that was read.
  virtual std::vector<Object*> children() const { return {}; }
};

// A value and two links to other objects (not owned).
class Node : public Counted {
 public:
  static constexpr const char* factory_name = "class orvan::io::test::Node";
  std::uint32_t value = 0;
  Object* left = nullptr;
  Object* right = nullptr;

  void write(OStream& s) const override {
    s.write_raw4(value);
    s.write_object(left, factory_name_of(left));
    s.write_object(right, factory_name_of(right));
  }
  void read(IStream& s) override {
    s.read_raw4(value);
    left = s.read_object();
    right = s.read_object();
  }
  std::vector<Object*> children() const override { return {left, right}; }
};

// A text: u32 length and bytes.
class Leaf : public Counted {
 public:
  static constexpr const char* factory_name = "class orvan::io::test::Leaf";
  std::string text;

  void write(OStream& s) const override {
    s.write_raw4(static_cast<std::uint32_t>(text.size()));
    s.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void read(IStream& s) override {
    std::uint32_t n = 0;
    if (!s.read_raw4(n) || s.refuse_excess(n)) return;
    text.assign(n, '\0');
    s.read(text.data(), n);
  }
};

// A list of links, counted.
class Bag : public Counted {
 public:
  static constexpr const char* factory_name = "class orvan::io::test::Bag";
  std::vector<Object*> items;

  void write(OStream& s) const override {
    s.write_raw4(static_cast<std::uint32_t>(items.size()));
    for (Object* item : items) s.write_object(item, factory_name_of(item));
  }
  void read(IStream& s) override {
    std::uint32_t n = 0;
    if (!s.read_raw4(n) || s.refuse_excess(std::uint64_t{n} * 4)) return;
    for (std::uint32_t i = 0; i < n && !s.fail(); ++i) items.push_back(s.read_object());
  }
  std::vector<Object*> children() const override { return items; }
};

// Writes `extra` bytes more than it reads back (negative: fewer).
class Skewed : public Counted {
 public:
  static constexpr const char* factory_name = "class orvan::io::test::Skewed";
  static inline int skew = 0;

  void write(OStream& s) const override {
    s.write_raw4(0x01020304);
    if (skew > 0) s.write("\x11\x22\x33\x44\x55\x66\x77", skew);
  }
  void read(IStream& s) override {
    std::uint32_t v = 0;
    s.read_raw4(v);
    if (skew < 0) {
      char spare[8];
      s.read(spare, -skew);
    }
  }
};

// Every object reachable from `roots`, once.
inline std::set<Object*> reachable(const std::vector<Object*>& roots) {
  std::set<Object*> seen;
  std::vector<Object*> todo(roots);
  while (!todo.empty()) {
    Object* o = todo.back();
    todo.pop_back();
    if (!o || !seen.insert(o).second) continue;
    if (auto* c = dynamic_cast<Counted*>(o)) {
      for (Object* child : c->children()) todo.push_back(child);
    }
  }
  return seen;
}

inline void free_graph(const std::vector<Object*>& roots) {
  for (Object* o : reachable(roots)) delete o;
}

}  // namespace orvan::io::test

namespace orvan::io::test {

inline Factory<Node> node_factory{Node::factory_name};
inline Factory<Leaf> leaf_factory{Leaf::factory_name};
inline Factory<Bag> bag_factory{Bag::factory_name};
inline Factory<Skewed> skewed_factory{Skewed::factory_name};

}  // namespace orvan::io::test
