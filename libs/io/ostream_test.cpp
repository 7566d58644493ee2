/*
 * Pins down the bytes, state bits and trace entries an OStream produces. The layout tests write
 * into a MemoryBuf and compare its content with bytes put together by hand, so a change in the
 * order or width of a field shows as a mismatch. The switches of MemoryBuf bring on the failures:
 * no positions, positions that cannot be set, or a limit on the bytes taken. The trace tests read
 * the log entries caught by a CaptureSink instead.
 */
#include "libs/io/ostream.h"

#include <gtest/gtest.h>

#include <sstream>

#include "libs/io/io_test_support.h"
#include "libs/io/object_stream_test_support.h"

namespace orvan::io {
namespace {

using namespace test;
using testing_support::CaptureSink;

std::vector<std::string> trace(const CaptureSink& sink) {
  std::vector<std::string> lines;
  for (const auto& e : sink.entries) {
    if (e.level == log_information) lines.push_back(e.text);
  }
  return lines;
}

TEST(OStream, OneObjectStreamHasTheDocumentedLayout) {
  Leaf leaf;
  leaf.text = "ab";  // a body of 6 bytes
  MemoryBuf buf;
  OStream out(&buf);
  out.write_header();
  out.write_object(&leaf, Leaf::factory_name);
  out.write_object(&leaf, Leaf::factory_name);
  EXPECT_EQ(out.rdstate(), Stream::goodbit);
  const std::string name = Leaf::factory_name;
  const std::string expected = Bytes()
                                   .text("orvan::io::Stream")
                                   .u32(2)
                                   .u32(2)  // the first key
                                   .u32(0)
                                   .u32(static_cast<std::uint32_t>(name.size()))
                                   .text(name)
                                   .u32(6)
                                   .u32(2)
                                   .text("ab")
                                   .u32(2);
  EXPECT_EQ(buf.bytes(), expected);
  // 47 is everything but the name: 17 signature bytes, five u32 fields (flags, key, the 0 before a
  // new name, name length, body length), 6 body bytes and the 4 of the back-reference.
  EXPECT_EQ(buf.bytes().size(), 47 + name.size());
}

TEST(OStream, KeysCountFromTwoAndIdsFromOne) {
  Leaf a, b, c;
  Node node;
  MemoryBuf buf;
  OStream out(&buf);
  out.write_object(&a, Leaf::factory_name);
  out.write_object(nullptr, Leaf::factory_name);
  out.write_object(&node, Node::factory_name);
  out.write_object(&b, Leaf::factory_name);
  out.write_object(&a, Leaf::factory_name);
  out.write_object(&c, Leaf::factory_name, true);
  out.write_object(&c, Leaf::factory_name, true);
  // No header is written, so the bytes begin with the first key. 0 stands for null and 1 for an
  // anonymous object, and neither uses up a key: a, node and b get 2, 3 and 4. The first object of
  // a class spells out the name after a 0, later ones give only the id, so b is 4, id 1, body
  // length 4 and an empty text. The 12 for node is its value and two null links.
  const std::string expected = Bytes()
                                   .u32(2)
                                   .name2(Leaf::factory_name)
                                   .u32(4)
                                   .u32(0)
                                   .u32(0)
                                   .u32(3)
                                   .name2(Node::factory_name)
                                   .u32(12)
                                   .u32(0)
                                   .u32(0)
                                   .u32(0)
                                   .u32(4)
                                   .u32(1)
                                   .u32(4)
                                   .u32(0)
                                   .u32(2)
                                   .u32(1)
                                   .u32(1)
                                   .u32(4)
                                   .u32(0)
                                   .u32(1)
                                   .u32(1)
                                   .u32(4)
                                   .u32(0);
  EXPECT_EQ(buf.bytes(), expected);
}

// Gives the trace's stream somewhere to write while it lives: without one
// the trace channel is off and its entries never reach a sink.
class TraceKept {
 public:
  TraceKept() : previous_(stream_trace_channel.stream()->rdbuf(&kept_)) {}
  // The old buffer goes back before kept_ is destroyed. Otherwise the channel would hold a
  // dangling pointer, and the test that expects it to write nowhere would depend on the test
  // order.
  ~TraceKept() { stream_trace_channel.stream()->rdbuf(previous_); }

 private:
  std::stringbuf kept_;
  std::streambuf* previous_;
};

TEST(OStream, TraceIsOffWhileItsStreamWritesNowhere) {
  CaptureSink sink;
  Node node;
  MemoryBuf buf;
  OStream out(&buf);
  out.write_object(&node, Node::factory_name);
  out.write_object(nullptr, "");
  EXPECT_TRUE(stream_trace_channel.writes_nowhere());
  EXPECT_TRUE(trace(sink).empty());
}

TEST(OStream, TraceShowsObjectsAndReferences) {
  CaptureSink sink;
  TraceKept kept;
  Node node;
  // This link is met while the node's own body is being written, so its key must be registered
  // before the body starts; otherwise the write would recurse without end.
  node.left = &node;
  MemoryBuf buf;
  OStream out(&buf);
  out.write_header();
  out.write_object(&node, "class a::B<c<d>>");
  out.write_object(&node, "class a::B<c<d>>");
  out.write_object(nullptr, "");
  EXPECT_EQ(trace(sink), (std::vector<std::string>{
                             "<object tag=\"class a::B&lt;c&lt;d&gt;&gt;\">\n",
                             "<reference/>\n",  // the body's link to itself
                             "<reference/>\n",  // its null right link
                             "</object>\n",
                             "<reference/>\n",
                             "<reference/>\n",
                         }));
}

TEST(OStream, WithoutPositionsNoBodyLengthsAreWritten) {
  Leaf leaf;
  leaf.text = "x";
  MemoryBuf buf;
  // With tell answering -1, write_header drops bodylen from the flags, and write_object then puts
  // the body straight after the name.
  buf.seekable = false;
  OStream out(&buf);
  out.write_header();
  out.write_object(&leaf, Leaf::factory_name);
  EXPECT_EQ(out.rdstate(), Stream::goodbit);
  EXPECT_EQ(out.flags(), 0u);
  EXPECT_EQ(buf.bytes(), Bytes().header(0).u32(2).name2(Leaf::factory_name).u32(1).text("x").str());
}

TEST(OStream, LengthThatCannotBePatchedLeavesThePlaceholder) {
  Leaf leaf;
  leaf.text = "x";
  MemoryBuf buf;
  // Positions can still be told, so the header keeps bodylen. The failure comes only when
  // write_object goes back to patch in the length, which would be 5 here.
  buf.seek_back = false;
  OStream out(&buf);
  out.exceptions(0);
  out.write_header();
  EXPECT_EQ(out.flags(), Stream::bodylen);
  out.write_object(&leaf, Leaf::factory_name);
  EXPECT_EQ(out.rdstate(), Stream::lossbit);
  // lossbit alone does not stop writing.
  EXPECT_TRUE(out.write_raw4(7));
  const std::string expected =
      Bytes().header().u32(2).name2(Leaf::factory_name).u32(0xFFFFFFFF).u32(1).text("x").u32(7);
  EXPECT_EQ(buf.bytes(), expected);

  // Under the default mask the loss throws once the body is complete.
  MemoryBuf again;
  again.seek_back = false;
  OStream strict(&again);
  strict.write_header();
  EXPECT_THROW(strict.write_object(&leaf, Leaf::factory_name), Failure);
  // The 4 bytes cut off are the extra 7 that only the first stream wrote.
  EXPECT_EQ(again.bytes(), expected.substr(0, expected.size() - 4));
}

TEST(OStream, ShortWriteFails) {
  Leaf leaf;
  leaf.text = "abcdef";
  MemoryBuf buf;
  // The limit falls inside the name's length field: 21 header bytes, the key and the 0 make 29, so
  // one byte of the length still fits.
  buf.write_limit = 30;
  OStream out(&buf);
  out.write_header();
  EXPECT_THROW(out.write_object(&leaf, Leaf::factory_name), Failure);
  EXPECT_EQ(out.rdstate() & (Stream::eofbit | Stream::failbit), Stream::eofbit | Stream::failbit);

  MemoryBuf quiet;
  quiet.write_limit = 30;
  OStream relaxed(&quiet);
  relaxed.exceptions(0);
  relaxed.write_header();
  relaxed.write_object(&leaf, Leaf::factory_name);
  EXPECT_TRUE(relaxed.fail());
  EXPECT_FALSE(relaxed.write_raw4(1));
  EXPECT_EQ(quiet.bytes().size(), 30u);
}

TEST(OStream, SharedBlocksAreWrittenOnce) {
  const std::int32_t count = 3;
  MemoryBuf buf;
  OStream out(&buf);
  out.write_shared_block(&count, 4, "long");
  out.write_shared_block(&count, 4, "long");
  out.write_shared_block(nullptr, 4, "long");
  // The block is copied as it lies in memory, so u32(3) matches count on a little-endian machine.
  // The repeated call adds only key 2, the null one only 0.
  EXPECT_EQ(buf.bytes(), Bytes().u32(2).name2("long").u32(4).u32(3).u32(2).u32(0).str());
}

TEST(OStream, EmptyFactoryNameThrowsAfterTheKey) {
  Leaf leaf;
  {
    MemoryBuf buf;
    OStream out(&buf);
    try {
      out.write_object(&leaf, "");
      FAIL() << "no exception";
    } catch (const Failure&) {
      FAIL() << "the current encoding throws a plain exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid attempt to store empty factory name.");
    }
    // The key went out before the name was checked, so catching the exception leaves a key with no
    // object behind it.
    EXPECT_EQ(buf.bytes(), Bytes().u32(2).str());
  }
  {
    MemoryBuf buf;
    // Declared before the stream so that it outlives it. With this registry a null name is refused
    // like an empty one, but as a Failure.
    Registry1 legacy;
    OStream out(&buf, &legacy);
    try {
      out.write_object(&leaf, nullptr);
      FAIL() << "no exception";
    } catch (const Failure& e) {
      EXPECT_STREQ(e.what(), "Invalid attempt to store empty factory name.");
    }
    EXPECT_EQ(buf.bytes(), Bytes().u32(2).str());
  }
}

}  // namespace
}  // namespace orvan::io
