#pragma once
// Classes and helpers shared by the tests of handles, shared pointers and
// containers on object streams.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libs/io/container_io.h"
#include "libs/io/factory.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::io::refs_test {

using test::Bytes;
using test::MemoryBuf;

// Objects of the classes below alive right now.
inline int& alive() {
  static int count = 0;
  return count;
}

class Tracked : public Object {
 public:
  Tracked() { ++alive(); }
  Tracked(const Tracked&) : Object() { ++alive(); }
  ~Tracked() override { --alive(); }
};

// One 32-bit value.
class Item : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::Item";
  std::int32_t value = 0;

  void write(OStream& s) const override { s << value; }
  void read(IStream& s) override { s >> value; }
};

// Of the same shape as an item, but another class.
class Other : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::Other";
  std::int32_t value = 0;

  void write(OStream& s) const override { s << value; }
  void read(IStream& s) override { s >> value; }
};

// The farm keeps these in maps by key, held by shared pointers.
class QuestThing : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::QuestThing";
  std::string name;

  void write(OStream& s) const override { s << name; }
  void read(IStream& s) override { s >> name; }
};

class DroppedThing : public Tracked {
 public:
  static constexpr const char* factory_name = "class orvan::io::refs_test::DroppedThing";
  std::int32_t amount = 0;
  float x = 0;

  void write(OStream& s) const override { s << amount << x; }
  void read(IStream& s) override { s >> amount >> x; }
};

inline Factory<Item> item_factory{Item::factory_name};
inline Factory<Other> other_factory{Other::factory_name};
inline Factory<QuestThing> quest_thing_factory{QuestThing::factory_name};
inline Factory<DroppedThing> dropped_thing_factory{DroppedThing::factory_name};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// A product in flight: a version 0, three shared pointers, an 8-byte point
// and a 4-byte value. The version is read and not checked.
struct FlyingRecord {
  std::shared_ptr<Item> product;
  std::shared_ptr<Item> source;
  std::shared_ptr<Item> target;
  Point position;
  float time = 0;

  void write(OStream& s) const {
    s << std::int32_t{0} << product << source << target;
    write_raw8(s, position);
    s << time;
  }
  void read(IStream& s) {
    std::int32_t version = 0;
    s >> version >> product >> source >> target;
    read_raw8(s, position);
    s >> time;
  }
};

inline OStream& operator<<(OStream& s, const FlyingRecord& r) { return r.write(s), s; }
inline IStream& operator>>(IStream& s, FlyingRecord& r) { return r.read(s), s; }

// A bouquet order: version 1 added the second list. Reading recomputes the
// derived count.
struct BouquetRecord {
  static inline std::int32_t written_version = 1;

  std::list<std::string> flowers;
  Point size;
  Point place;
  std::int32_t price = 0;
  bool done = false;
  std::list<std::string> ribbons;
  std::size_t parts = 0;  // derived

  void write(OStream& s) const {
    s << written_version << flowers;
    write_raw8(s, size);
    write_raw8(s, place);
    s << price << done;
    if (written_version > 0) s << ribbons;
  }
  void read(IStream& s) {
    std::int32_t version = 0;
    s >> version >> flowers;
    read_raw8(s, size);
    read_raw8(s, place);
    s >> price >> done;
    if (version > 0) s >> ribbons;
    parts = flowers.size() + ribbons.size();
  }
};

inline OStream& operator<<(OStream& s, const BouquetRecord& r) { return r.write(s), s; }
inline IStream& operator>>(IStream& s, BouquetRecord& r) { return r.read(s), s; }

// A stream written into memory with its header.
class Written {
 public:
  Written() : out_(&buf_) { out_.write_header(); }
  OStream& out() { return out_; }
  std::string bytes() const { return buf_.bytes(); }
  std::size_t size() const { return buf_.bytes().size(); }

 private:
  MemoryBuf buf_;
  OStream out_;
};

// A stream read from bytes, its header read.
class Reading {
 public:
  explicit Reading(std::string bytes, Stream::State mask = Stream::default_exceptions)
      : buf_(std::move(bytes)), in_(&buf_) {
    in_.exceptions(mask);
    in_.read_header();
  }
  IStream& in() { return in_; }
  std::size_t position() const { return buf_.position(); }
  MemoryBuf& buf() { return buf_; }

 private:
  MemoryBuf buf_;
  IStream in_;
};

}  // namespace orvan::io::refs_test
