/*
 * Feeds IStream with streams made by OStream or assembled by hand, and checks the objects, state
 * bits, log lines, buffer position and number of live objects that result. Hand-made records
 * follow one pattern: a key, a class name or the id of an earlier one, a body length where the
 * stream has them, then the body. Tests that look at state bits after a failure first call
 * exceptions(0), because the default mask throws Failure; others keep the default mask to check
 * the clean-up during unwinding.
 */
#include "libs/io/istream.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "libs/core/allocator.h"
#include "libs/io/io_test_support.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ostream.h"

namespace orvan::io {
namespace {

using namespace test;
using testing_support::CapturedEntry;
using testing_support::CaptureSink;

const std::string node_name = Node::factory_name;
const std::string leaf_name = Leaf::factory_name;
const std::string bag_name = Bag::factory_name;
const std::string skewed_name = Skewed::factory_name;

// Error and warning lines of "orvan.io" and the default channel.
std::vector<std::string> messages(const CaptureSink& sink) {
  std::vector<std::string> out;
  for (const CapturedEntry& e : sink.entries) {
    // Each line becomes channel, bar, text. The default channel has an empty name, which is why
    // the length mismatch lines expected below begin with a bare bar.
    if (e.level != log_information && e.channel != "exception")
      out.push_back(e.channel + "|" + e.text);
  }
  return out;
}

// The graph of the tests: a bag of two nodes sharing one leaf, the first
// node linked to itself, a null item and the leaf once more.
struct Graph {
  Bag* bag = new Bag;
  Node* first = new Node;
  Node* second = new Node;
  Leaf* leaf = new Leaf;
  // The leaf is reachable three ways and first also from itself, so deleting along the links by
  // hand would free objects twice; free_graph takes the whole graph from its root.
  Graph() {
    leaf->text = "shared";
    first->value = 7;
    first->left = leaf;
    first->right = first;
    second->value = 9;
    second->left = leaf;
    bag->items = {first, second, nullptr, leaf};
  }
  ~Graph() { free_graph({bag}); }
};

// Compares addresses as well as values: a reader that made a second copy of the leaf would pass
// the text check but fail the pointer checks and the count of 4, which is bag, two nodes and leaf.
// A failed ASSERT leaves only this helper, and the calling test runs on.
void expect_graph(Object* root) {
  auto* bag = dynamic_cast<Bag*>(root);
  ASSERT_NE(bag, nullptr);
  ASSERT_EQ(bag->items.size(), 4u);
  auto* first = dynamic_cast<Node*>(bag->items[0]);
  auto* second = dynamic_cast<Node*>(bag->items[1]);
  auto* leaf = dynamic_cast<Leaf*>(bag->items[3]);
  ASSERT_TRUE(first && second && leaf);
  EXPECT_EQ(first->value, 7u);
  EXPECT_EQ(second->value, 9u);
  EXPECT_EQ(leaf->text, "shared");
  EXPECT_EQ(first->right, first);
  EXPECT_EQ(first->left, leaf);
  EXPECT_EQ(second->left, leaf);
  EXPECT_EQ(second->right, nullptr);
  EXPECT_EQ(bag->items[2], nullptr);
  EXPECT_EQ(reachable({root}).size(), 4u);
}

std::string written(const Object* root, bool seekable = true) {
  MemoryBuf buf;
  // A buffer that cannot seek makes the writer leave out the body lengths, which gives both forms
  // of the current stream.
  buf.seekable = seekable;
  OStream out(&buf);
  out.write_header();
  out.write_object(root, factory_name_of(root));
  EXPECT_EQ(out.rdstate(), Stream::goodbit);
  return buf.bytes();
}

TEST(IStream, GraphRoundTripKeepsSharingCyclesAndNulls) {
  const int before = live_objects();
  for (bool seekable : {true, false}) {
    SCOPED_TRACE(seekable ? "with body lengths" : "without body lengths");
    std::string bytes;
    {
      // The source graph is gone before reading starts, so the objects checked later can only come
      // from the bytes.
      Graph graph;
      bytes = written(graph.bag, seekable);
    }
    MemoryBuf buf(bytes);
    IStream in(&buf);
    in.read_header();
    EXPECT_EQ(in.flags(), seekable ? Stream::bodylen : 0u);
    EXPECT_EQ(in.base_offset(), 21);
    Object* root = in.read_object();
    EXPECT_EQ(in.rdstate(), Stream::goodbit);
    EXPECT_EQ(buf.position(), bytes.size());
    expect_graph(root);
    free_graph({root});
  }
  EXPECT_EQ(live_objects(), before);
}

// The keys are bag 2, first 3, leaf 4 and second 5. The bag holds four items: first with value 7,
// the new leaf on its left and key 3, itself, on its right; then second, whose class is given as 0
// and id 2 instead of a name, with value 9, leaf 4 and null; then a null; then leaf 4 again.
TEST(IStream, HandMadeLegacyStreamReadsTheSameGraph) {
  // Ids: Bag 1, Node 2, Leaf 3. No header, no body lengths.
  const std::string bytes = Bytes()
                                .u32(2)
                                .name1(bag_name)
                                .u32(4)
                                .u32(3)
                                .name1(node_name)
                                .u32(7)
                                .u32(4)
                                .name1(leaf_name)
                                .u32(6)
                                .text("shared")
                                .u32(3)
                                .u32(5)
                                .u32(0)
                                .u32(2)
                                .u32(9)
                                .u32(4)
                                .u32(0)
                                .u32(0)
                                .u32(4);
  MemoryBuf buf(bytes);
  IStream in(&buf);
  in.read_header();
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  EXPECT_EQ(in.flags(), 0u);
  EXPECT_EQ(in.base_offset(), 0);
  EXPECT_NE(dynamic_cast<Registry1*>(in.registry()), nullptr);
  Object* root = in.read_object();
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  expect_graph(root);
  free_graph({root});
}

// Fewer than four bytes, or four that differ, fall back to legacy without a trace, as the probe
// runs with failbit masked out. Once four bytes match, the caller's mask counts: "orva" with
// nothing behind it and a signature without its full flags word set failbit and throw. A
// full-length signature that differs later sets no bit and falls back. A current header is 17
// signature bytes and 4 flag bytes, hence position 21.
TEST(IStream, HeaderProbe) {
  struct Case {
    const char* what;
    std::string bytes;
    bool throws;          // under the default mask
    bool current;         // else legacy from byte 0
    std::uint32_t flags;  // effective flags of a current stream
  } cases[] = {
      {"empty", "", false, false, 0},
      {"three bytes", "orv", false, false, 0},
      {"other bytes", "something else entirely", false, false, 0},
      {"signature start only", "orva", true, false, 0},
      {"signature, then other bytes", "orvan::io::Strxxxxxxxx", false, false, 0},
      {"signature without flags", Bytes().text("orvan::io::Stream").text("\2\0"), true, false, 0},
      {"flags 2", Bytes().header(2), false, true, 2},
      {"flags 1", Bytes().header(1), false, true, 0},
      {"flags 3 and others", Bytes().header(0x103), false, true, 0x102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryBuf buf(c.bytes);
    IStream in(&buf);
    if (c.throws) {
      EXPECT_THROW(in.read_header(), Failure);
      continue;
    }
    in.read_header();
    EXPECT_EQ(in.rdstate(), Stream::goodbit);
    if (c.current) {
      EXPECT_EQ(in.flags(), c.flags);
      EXPECT_EQ(buf.position(), 21u);
      EXPECT_EQ(in.seek(0, 0), 21);
    } else {
      EXPECT_EQ(in.flags(), 0u);
      EXPECT_EQ(buf.position(), 0u);
    }
  }

  // Only a mask without failbit lets the short signature fall back.
  MemoryBuf buf(Bytes().text("orvan::io::Stream").text("\2"));
  IStream in(&buf);
  // The flags word is one byte long, so its read sets eofbit and failbit without throwing;
  // read_header then clears both and goes back to byte 0.
  in.exceptions(0);
  in.read_header();
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  EXPECT_EQ(in.flags(), 0u);
  EXPECT_EQ(buf.position(), 0u);
}

// The stream holds key 2 of an unknown class with a 5-byte body, a plain word, key 2 again, and
// key 3 naming the same class by id 1. The plain word shows that the skip ended exactly behind the
// body and that lossbit does not stop further reads. The missing factory is logged once, the skip
// twice.
TEST(IStream, UnknownClassIsSkippedWithTheLossBit) {
  const std::string bytes = Bytes()
                                .header()
                                .u32(2)
                                .name2("class orvan::io::test::Gone")
                                .u32(5)
                                .text("12345")
                                .u32(0xABCD)
                                .u32(2)
                                .u32(3)
                                .u32(1)
                                .u32(2)
                                .text("xy");
  {
    CaptureSink sink;
    MemoryBuf buf(bytes);
    IStream in(&buf);
    in.exceptions(0);
    in.read_header();
    EXPECT_EQ(in.read_object(), nullptr);
    EXPECT_EQ(in.rdstate(), Stream::lossbit);
    std::uint32_t value = 0;
    EXPECT_TRUE(in.read_raw4(value));
    EXPECT_EQ(value, 0xABCDu);
    // A back-reference to the skipped object reads as null; its id stays.
    EXPECT_EQ(in.read_object(), nullptr);
    EXPECT_EQ(in.read_object(), nullptr);
    EXPECT_EQ(in.rdstate(), Stream::lossbit);
    EXPECT_EQ(buf.position(), bytes.size());
    EXPECT_EQ(messages(sink), (std::vector<std::string>{
                                  "orvan.io|`class orvan::io::test::Gone' factory not found.\n",
                                  "orvan.io|Object skipped.\n",
                                  "orvan.io|Object skipped.\n",
                              }));
  }
  {
    MemoryBuf buf(bytes);
    IStream in(&buf);
    in.read_header();
    // Under the default mask lossbit alone throws, but only after the body has been passed over,
    // so neither failbit nor badbit is set.
    try {
      in.read_object();
      FAIL() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), "i/o error");
    }
    EXPECT_EQ(in.rdstate(), Stream::lossbit);
  }
}

// The first line logged is the missing factory, the second the reason the skip failed. read_object
// returns before it sets lossbit, so these cases end with failbit and no loss reported.
TEST(IStream, SkippingNeedsAKnownLength) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"unknown length", Bytes().header().u32(2).name2("class Gone").u32(0xFFFFFFFF).text("abcd"),
       "orvan.io|Data length is not available for skipping.\n"},
      {"no body lengths", Bytes().header(0).u32(2).name2("class Gone").u32(4).text("abcd"),
       "orvan.io|Failed to skip object.\n"},
      {"length past the end",
       Bytes().header().u32(2).name2("class Gone").u32(0x7FFFFFFF).text("abcd"),
       "orvan.io|Length 2147483647 exceeds the 4 bytes left in the stream.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureSink sink;
    MemoryBuf buf(c.bytes);
    IStream in(&buf);
    in.exceptions(0);
    in.read_header();
    EXPECT_EQ(in.read_object(), nullptr);
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(in.rdstate() & Stream::lossbit);
    ASSERT_EQ(messages(sink).size(), 2u);
    EXPECT_EQ(messages(sink)[1], c.line);
  }
}

TEST(IStream, BodyLengthMismatchIsReported) {
  struct Case {
    int written_skew;
    int read_skew;
    const char* line;
  } cases[] = {
      {3, 0, "|Object: class orvan::io::test::Skewed - loaded less than must\n"},
      {0, -3, "|Object: class orvan::io::test::Skewed - loaded more than must\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Skewed::skew = c.written_skew;
    std::string bytes;
    {
      Skewed object;
      MemoryBuf buf;
      OStream out(&buf);
      out.write_header();
      out.write_object(&object, Skewed::factory_name);
      // This word gives the overlong read something to run into. At the end of the stream the read
      // itself would fail, tell would answer -1, and the length check would stay silent instead of
      // logging "more".
      out.write_raw4(0x0BADF00D);
      bytes = buf.bytes();
    }
    Skewed::skew = c.read_skew;
    const int before = live_objects();
    {
      CaptureSink sink;
      MemoryBuf buf(bytes);
      IStream in(&buf);
      in.exceptions(0);
      in.read_header();
      Object* object = in.read_object();
      // Without exceptions the mismatched object is still handed out, so the test has to delete
      // it.
      EXPECT_NE(object, nullptr);
      EXPECT_EQ(in.rdstate() & (Stream::failbit | Stream::badbit),
                Stream::failbit | Stream::badbit);
      EXPECT_EQ(messages(sink), std::vector<std::string>{c.line});
      delete object;
    }
    {
      // Under the default mask the object goes, and its key with it.
      MemoryBuf buf(bytes);
      IStream in(&buf);
      in.read_header();
      EXPECT_THROW(in.read_object(), Failure);
      EXPECT_EQ(live_objects(), before);
      // Its key names nothing now: a later back-reference to it is taken
      // for a new record (whose factory reference is missing here), never
      // answered with the disposed object.
      MemoryBuf more(Bytes().u32(2));
      IStream again(&more, in.registry());
      again.exceptions(0);
      EXPECT_EQ(again.read_object(), nullptr);
      EXPECT_TRUE(again.fail());
    }
  }
  // The skew is static and shared by every Skewed object, so it goes back to 0 for the tests that
  // follow.
  Skewed::skew = 0;
}

// An unknown length is neither held against the bytes left nor verified after the read. The last
// word is key 2 again and must answer the same leaf.
TEST(IStream, UnknownBodyLengthIsReadWhenTheFactoryIsKnown) {
  const std::string bytes =
      Bytes().header().u32(2).name2(leaf_name).u32(0xFFFFFFFF).u32(2).text("ok").u32(2);
  MemoryBuf buf(bytes);
  IStream in(&buf);
  in.read_header();
  Object* object = in.read_object();
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  ASSERT_NE(dynamic_cast<Leaf*>(object), nullptr);
  EXPECT_EQ(static_cast<Leaf*>(object)->text, "ok");
  EXPECT_EQ(in.read_object(), object);
  delete object;
}

// The 6-byte body is a text length of 2 and "hi" behind it, which the given leaf factory can read
// although the named class has none. The unknown name still takes id 1, or the second record could
// not refer to it.
TEST(IStream, CallersFactoryReplacesTheNamedOneButTheNameKeepsItsId) {
  const std::string bytes = Bytes()
                                .header()
                                .u32(2)
                                .name2("class Gone")
                                .u32(6)
                                .u32(2)
                                .text("hi")
                                .u32(3)
                                .u32(1)
                                .u32(2)
                                .text("zz");
  CaptureSink sink;
  MemoryBuf buf(bytes);
  IStream in(&buf);
  in.exceptions(0);
  in.read_header();
  Object* object = in.read_object(&leaf_factory);
  ASSERT_NE(dynamic_cast<Leaf*>(object), nullptr);
  EXPECT_EQ(static_cast<Leaf*>(object)->text, "hi");
  EXPECT_TRUE(messages(sink).empty());
  // The second record names the same unknown class by id: skipped.
  EXPECT_EQ(in.read_object(), nullptr);
  EXPECT_EQ(in.rdstate(), Stream::lossbit);
  EXPECT_EQ(messages(sink), std::vector<std::string>{"orvan.io|Object skipped.\n"});
  delete object;
}

// The first case has 4 + 2 = 6 bytes behind a stated length of 1000 and is refused before an
// object is made. In the second the body length of 8 fits, and the false text length is caught
// while the leaf reads itself. In the third, key 2 belongs to an object and is then asked for as a
// block.
TEST(IStream, RefusesRecordsThatCannotBeTrusted) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"body length past the end",
       Bytes().header().u32(2).name2(leaf_name).u32(1000).u32(2).text("ab"),
       "orvan.io|Length 1000 exceeds the 6 bytes left in the stream.\n"},
      {"text length past the end",
       Bytes().header().u32(2).name2(leaf_name).u32(8).u32(0xFFFFFFF0).text("abcd"),
       "orvan.io|Length 4294967280 exceeds the 4 bytes left in the stream.\n"},
      {"object key used as a block",
       Bytes().header().u32(2).name2(leaf_name).u32(6).u32(2).text("ab").u32(2),
       "orvan.io|Back-reference (2) names a record of another kind.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureSink sink;
    MemoryBuf buf(c.bytes);
    IStream in(&buf);
    in.exceptions(0);
    in.read_header();
    Object* object = in.read_object();
    // The case is picked by its description, so the text here and in the table must change
    // together.
    if (std::string(c.what) == "object key used as a block") {
      EXPECT_NE(object, nullptr);
      EXPECT_EQ(in.read_shared_block(), nullptr);
    }
    EXPECT_TRUE(in.fail());
    ASSERT_FALSE(messages(sink).empty());
    EXPECT_EQ(messages(sink)[0], c.line);
    // Null in the first case, where delete does nothing; the others hand out a leaf even though
    // the stream has failed.
    delete object;
  }
}

// Nodes nested through their left links, `depth` deep, without body lengths.
std::string nested_nodes(int depth) {
  Bytes bytes;
  bytes.header(0);
  // For a depth of 2 this gives key 2 with the class name and value 0, then key 3 with class id 1
  // and value 1. Then come a null for the inner node's left link and one null right link per node,
  // innermost first.
  for (int i = 0; i < depth; ++i) {
    bytes.u32(2 + i);
    if (i == 0) {
      bytes.name2(node_name);
    } else {
      bytes.u32(1);
    }
    bytes.u32(i);
  }
  bytes.u32(0);
  for (int i = 0; i < depth; ++i) bytes.u32(0);
  return bytes;
}

// A chain of exactly max_depth nodes must load, and one more must throw. The exception passes
// through 1000 unfinished nodes, each destroyed by the call that made it, so the live count has to
// return to its start.
TEST(IStream, NestingIsBounded) {
  const int before = live_objects();
  {
    MemoryBuf buf(nested_nodes(IStream::max_depth));
    IStream in(&buf);
    in.read_header();
    Object* root = in.read_object();
    EXPECT_EQ(in.rdstate(), Stream::goodbit);
    EXPECT_EQ(reachable({root}).size(), static_cast<std::size_t>(IStream::max_depth));
    free_graph({root});
  }
  {
    MemoryBuf buf(nested_nodes(IStream::max_depth + 1));
    IStream in(&buf);
    in.read_header();
    EXPECT_THROW(in.read_object(), Failure);
  }
  EXPECT_EQ(live_objects(), before);
}

// Makes 4-byte blocks that own the object read before them, as counted
// handles' blocks do.
class OwningBlockFactory : public AbstractFactory {
 public:
  explicit OwningBlockFactory(Object* bound) : bound_(bound) {}
  void* allocate() override { return nullptr; }
  // Frees the bound object together with the block, so a test must not touch or delete that object
  // after a failed read.
  void destroy(void* block) override {
    delete static_cast<std::int32_t*>(block);
    delete bound_;
  }
  void* create_obj() override { return new std::int32_t(0); }
  void* bound_object() const override { return bound_; }

 private:
  Object* bound_;
};

// Key 2 is a 4-byte block holding 5, then key 2 again must give the same address. Key 3 goes
// through the caller's factory and holds 0xFFFFFFFF, which reads as -1. The last key, 0, answers
// null without setting a failure bit.
TEST(IStream, SharedBlocks) {
  const std::string bytes = Bytes()
                                .header()
                                .u32(2)
                                .name2("long")
                                .u32(4)
                                .u32(5)
                                .u32(2)
                                .u32(3)
                                .u32(1)
                                .u32(4)
                                .u32(0xFFFFFFFF)
                                .u32(0);
  MemoryBuf buf(bytes);
  IStream in(&buf);
  in.read_header();
  void* first = in.read_shared_block();
  ASSERT_NE(first, nullptr);
  std::int32_t value = 0;
  std::memcpy(&value, first, 4);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(in.read_shared_block(), first);
  OwningBlockFactory factory(nullptr);
  auto* own = static_cast<std::int32_t*>(in.read_shared_block(&factory));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(*own, -1);
  EXPECT_EQ(in.read_shared_block(), nullptr);
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
  // Each block goes back the way it was made: the plain one came from orvan::allocate, the
  // factory's from new.
  orvan::free_block(first);
  delete own;
}

// The block promises 4 bytes but only 2 follow, so it is disposed of, and the leaf it owns goes
// too; the live count shows that.
TEST(IStream, FailedBlockForgetsTheObjectItOwned) {
  // A leaf, then its block cut short.
  const std::string bytes = Bytes()
                                .header()
                                .u32(2)
                                .name2(leaf_name)
                                .u32(6)
                                .u32(2)
                                .text("ab")
                                .u32(3)
                                .name2("long")
                                .u32(4)
                                .text(std::string(2, '\1'));
  const int before = live_objects();
  MemoryBuf buf(bytes);
  IStream in(&buf);
  in.exceptions(0);
  in.read_header();
  Object* leaf = in.read_object();
  ASSERT_NE(leaf, nullptr);
  OwningBlockFactory factory(leaf);
  EXPECT_EQ(in.read_shared_block(&factory), nullptr);
  EXPECT_EQ(live_objects(), before);
  EXPECT_TRUE(in.fail());
  // A later back-reference to the leaf must not hand out the disposed
  // object: its key is unknown now.
  MemoryBuf more(Bytes().u32(2).u32(1).u32(6).u32(2).text("cd"));
  IStream again(&more, in.registry());
  again.set_flags(Stream::bodylen);
  Object* fresh = again.read_object();
  ASSERT_NE(dynamic_cast<Leaf*>(fresh), nullptr);
  EXPECT_EQ(static_cast<Leaf*>(fresh)->text, "cd");
  delete fresh;
}

// The stated size is 2147483632 bytes, of which 4 exist. read_counted tries a first piece of 65536
// bytes in a std::string, which Watch does not see, and gives up when it comes up short.
// orvan::allocate is called only after a full read, so the largest request stays 0.
TEST(IStream, PlainBlockOfAFalseSizeTakesNoMemoryUpFront) {
  // Remembers the largest block asked of it.
  struct Watch : Allocator {
    std::size_t largest = 0;
    void* allocate(std::size_t size) override {
      largest = std::max(largest, size);
      return Allocator::allocate(size);
    }
  };
  // A buffer that cannot tell its end: the size cannot be checked up front.
  MemoryBuf buf(Bytes().u32(2).name2("long").u32(0x7FFFFFF0).text("abcd"));
  buf.seekable = false;
  IStream in(&buf);
  in.exceptions(0);
  Watch watch;
  EXPECT_EQ(in.read_shared_block(), nullptr);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(watch.largest, 0u);
}

// The room is the default 4 and the stored size 8. The sizes are compared before the factory makes
// a block, so nothing is written past its memory and nothing is left to free.
TEST(IStream, BlockLargerThanItsRoomIsRefused) {
  const std::string bytes = Bytes().header().u32(2).name2("long").u32(8).u32(1).u32(2);
  CaptureSink sink;
  MemoryBuf buf(bytes);
  IStream in(&buf);
  in.exceptions(0);
  in.read_header();
  OwningBlockFactory factory(nullptr);
  EXPECT_EQ(in.read_shared_block(&factory), nullptr);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(messages(sink), std::vector<std::string>{
                                "orvan.io|Shared block of 8 bytes does not fit its room of 4.\n"});
}

}  // namespace
}  // namespace orvan::io
