// Reads the input as an object stream, current or legacy, with and without
// exceptions, through classes that nest, share and refer to each other.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/support/input_buf.h"
#include "libs/core/allocator.h"
#include "libs/core/log_channel.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"

namespace {

using orvan::io::IStream;
using orvan::io::Object;
using orvan::io::OStream;
using orvan::io::Stream;

// Every object alive, so that whatever a failed read leaves is freed.
std::set<Object*>& live() {
  static std::set<Object*> objects;
  return objects;
}

class Tracked : public Object {
 public:
  Tracked() { live().insert(this); }
  Tracked(const Tracked&) : Object() { live().insert(this); }
  ~Tracked() override { live().erase(this); }
  void write(OStream&) const override {}
};

class Node : public Tracked {
 public:
  void read(IStream& s) override {
    s.read_raw4(value);
    left = s.read_object();
    right = s.read_object();
  }
  std::uint32_t value = 0;
  Object* left = nullptr;
  Object* right = nullptr;
};

class Text : public Tracked {
 public:
  void read(IStream& s) override {
    std::uint32_t n = 0;
    if (!s.read_raw4(n) || s.refuse_excess(n)) return;
    text.assign(n, '\0');
    s.read(text.data(), n);
  }
  std::string text;
};

class List : public Tracked {
 public:
  void read(IStream& s) override {
    std::uint32_t n = 0;
    if (!s.read_raw4(n) || s.refuse_excess(std::uint64_t{n} * 4)) return;
    for (std::uint32_t i = 0; i < n && !s.fail(); ++i) items.push_back(s.read_object());
  }
  std::vector<Object*> items;
};

orvan::Factory<Node> node_factory("class orvan::fuzz::Node");
orvan::Factory<Text> text_factory("class orvan::fuzz::Text");
orvan::Factory<List> list_factory("class orvan::graphics::List");
orvan::Factory<List> folded_list_factory("class orvan::g::List");

using InputBuf = fuzzing::InputBuf<orvan::io::StreamBufEx>;

// Blocks made by this factory own nothing; they are plain 4-byte counts.
class CountFactory : public orvan::AbstractFactory {
 public:
  void* allocate() override { return nullptr; }
  void destroy(void* block) override { delete static_cast<std::int32_t*>(block); }
  void* create_obj() override { return new std::int32_t(0); }
};

// Logs are dropped: the fuzzer is about the reader, not the text.
class QuietSink : public orvan::LogSink {
 public:
  orvan::LogEntry open_entry(const orvan::LogChannel&, int) override { return {}; }
};

// Blocks come either all plain or all from the count factory: a stream's
// back-reference may name any block read before.
void read_all(const std::uint8_t* data, std::size_t size, Stream::State mask, bool counted) {
  InputBuf buf(data, size);
  IStream in(&buf);
  in.exceptions(mask);
  std::set<void*> blocks;
  CountFactory counts;
  try {
    in.read_header();
    for (int i = 0; i < 64 && !in.fail(); ++i) {
      if (i % 3 != 2) {
        in.read_object();
      } else if (void* block = in.read_shared_block(counted ? &counts : nullptr)) {
        blocks.insert(block);
      }
      if (in.rdstate() == Stream::lossbit) in.clear();
    }
  } catch (const orvan::Exception&) {
  }
  for (void* block : blocks) {
    if (counted) {
      counts.destroy(block);
    } else {
      orvan::free_block(block);
    }
  }
  while (!live().empty()) delete *live().begin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietSink sink;
  static bool installed = (orvan::set_log_sink(&sink), true);
  (void)installed;
  read_all(data, size, 0, false);
  read_all(data, size, Stream::default_exceptions, true);
  return 0;
}
