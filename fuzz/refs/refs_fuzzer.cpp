// Reads the input as an object stream of handles, shared pointers, strings
// and containers, in an order the stream itself chooses, with and without
// exceptions. Everything read is kept until the stream is gone, then let
// go: no object may be left behind, none deleted twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/support/input_buf.h"
#include "libs/core/log_channel.h"
#include "libs/io/container_io.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace {

using orvan::RefHandle;
using orvan::io::IStream;
using orvan::io::Object;
using orvan::io::OStream;
using orvan::io::Stream;

int& alive() {
  static int count = 0;
  return count;
}

class Thing;

// What the bodies read is kept here rather than in the objects, so that no
// object owns another and nothing can stay alive in a cycle. Lists: a handle
// being read must not move while the bodies it reads add more.
struct Kept {
  std::list<RefHandle<Thing>> handles;
  std::list<RefHandle<Object>> any;
  std::list<std::shared_ptr<Thing>> shared;
};

Kept& kept() {
  static Kept k;
  return k;
}

class Thing : public Object {
 public:
  Thing() { ++alive(); }
  Thing(const Thing&) : Object() { ++alive(); }
  ~Thing() override { --alive(); }
  void write(OStream&) const override {}
  void read(IStream& s) override {
    unsigned char kind = 0;
    s >> value >> kind;
    if (s.fail()) return;
    switch (kind % 4) {
      case 1:
        kept().handles.emplace_back();
        s >> kept().handles.back();
        break;
      case 2:
        kept().shared.emplace_back();
        s >> kept().shared.back();
        break;
      case 3:
        s >> text;
        break;
      default:
        break;
    }
  }
  std::int32_t value = 0;
  std::string text;
};

class Other : public Object {
 public:
  Other() { ++alive(); }
  Other(const Other&) : Object() { ++alive(); }
  ~Other() override { --alive(); }
  void write(OStream&) const override {}
  void read(IStream& s) override { s >> value; }
  std::int32_t value = 0;
};

orvan::Factory<Thing> thing_factory("class orvan::fuzz::Thing");
orvan::Factory<Other> other_factory("class orvan::fuzz::Other");

struct Flying {
  std::shared_ptr<Thing> product, source, target;
  std::uint64_t where = 0;
  float time = 0;
};

IStream& operator>>(IStream& s, Flying& f) {
  std::int32_t version = 0;
  s >> version >> f.product >> f.source >> f.target;
  orvan::io::read_raw8(s, f.where);
  return s >> f.time;
}

using InputBuf = fuzzing::InputBuf<std::streambuf>;

class QuietSink : public orvan::LogSink {
 public:
  orvan::LogEntry open_entry(const orvan::LogChannel&, int) override { return {}; }
};

struct Values {
  std::vector<std::string> strings;
  std::list<std::wstring> wide;
  std::set<std::string> names;
  std::map<std::uint32_t, std::shared_ptr<Thing>> things;
  std::list<Flying> flying;
  std::map<std::string, int> counters;
};

void read_all(const std::uint8_t* data, std::size_t size, Stream::State mask) {
  Values values;
  {
    InputBuf buf(data, size);
    IStream in(&buf);
    in.exceptions(mask);
    try {
      in.read_header();
      for (int i = 0; i < 64 && !in.fail(); ++i) {
        unsigned char op = 0;
        in >> op;
        switch (op % 9) {
          case 0:
            kept().handles.emplace_back();
            in >> kept().handles.back();
            break;
          case 1:
            kept().any.emplace_back();
            in >> kept().any.back();
            break;
          case 2:
            kept().shared.emplace_back();
            in >> kept().shared.back();
            break;
          case 3:
            in >> values.strings;
            break;
          case 4:
            in >> values.wide;
            break;
          case 5:
            in >> values.names;
            break;
          case 6:
            in >> values.things;
            break;
          case 7:
            in >> values.flying;
            break;
          default:
            orvan::io::io_read_container(in, values.counters);
            break;
        }
        if (in.rdstate() == Stream::lossbit) in.clear();
      }
    } catch (const orvan::Exception&) {
    }
  }
  values = Values();
  kept() = Kept();
  if (alive() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietSink sink;
  static bool installed = (orvan::set_log_sink(&sink), true);
  (void)installed;
  read_all(data, size, 0);
  read_all(data, size, Stream::default_exceptions);
  return 0;
}
