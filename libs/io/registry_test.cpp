/*
 * Checks both registry encodings against byte strings built by hand, through in-memory buffers.
 * The tests cover factory references in both directions, the log lines and exceptions of malformed
 * input, the printing of the two error infos, and the life of an object key from first sight to
 * being forgotten. Cases that must work for either encoding go through a BasicRegistry reference,
 * so virtual dispatch picks the layout.
 */
#include "libs/io/registry.h"

#include <gtest/gtest.h>

#include "libs/io/io_test_support.h"
#include "libs/io/object_stream_test_support.h"

namespace orvan::io {
namespace {

using namespace test;
using testing_support::CaptureSink;

const std::string a_name = Leaf::factory_name;
const std::string b_name = Node::factory_name;

// Writes A, B, A and compares the bytes, then reads from the expected bytes rather than the
// written ones, so an error made alike in both directions cannot cancel out.
template <class R>
void check_references_a_b_a(const std::string& expected) {
  R registry;
  MemoryBuf buf;
  OStream out(&buf, &registry);
  EXPECT_TRUE(registry.write_factory(out, a_name.c_str()));
  EXPECT_TRUE(registry.write_factory(out, b_name.c_str()));
  EXPECT_TRUE(registry.write_factory(out, a_name.c_str()));
  EXPECT_EQ(buf.bytes(), expected);
  EXPECT_EQ(registry.factories_written(), 2u);

  // A fresh registry, so that its ids can come only from the bytes it reads.
  R reader;
  MemoryBuf in_buf(expected);
  IStream in(&in_buf, &reader);
  EXPECT_EQ(reader.read_factory(in, true), &leaf_factory);
  EXPECT_EQ(reader.read_factory(in, true), &node_factory);
  EXPECT_EQ(reader.read_factory(in, true), &leaf_factory);
  EXPECT_EQ(reader.factories_read(), 2u);
  EXPECT_EQ(in.rdstate(), Stream::goodbit);
}

TEST(Registry, FactoryReferencesOfABAInBothEncodings) {
  // The third reference is the single word 1, because A was the first name introduced. The legacy
  // form below puts 0 in front of that 1 and leaves out the 0 before each new name.
  check_references_a_b_a<Registry2>(
      Bytes().u32(0).u32(27).text(a_name).u32(0).u32(27).text(b_name).u32(1));
  check_references_a_b_a<Registry1>(
      Bytes().u32(27).text(a_name).u32(27).text(b_name).u32(0).u32(1));
}

// Four names introduced, so that ids 1 to 4 are valid.
std::string four_names_current() {
  return Bytes().name2("class One").name2("class Two").name2("class Three").name2("class Four");
}

// The log line says "at the time" and the exception text "at this time"; the two wordings are
// checked separately and must not be merged.
TEST(Registry, InvalidIdsAndNameLengths) {
  struct Case {
    const char* what;
    bool legacy;
    std::string bytes;
    int reads;  // factory references read before the bad one
    std::string line;
    std::string failure;
  } cases[] = {
      {"id 5 of 4", false, four_names_current() + Bytes().u32(5).str(), 4,
       "Invalid factory id (5) while loading object. There are 4 factories loaded at the time.\n",
       "Invalid factory id (5) while loading object. There are 4 factories loaded at this time."},
      {"legacy id 0", true, Bytes().u32(0).u32(0), 0,
       "Invalid factory id (0) while loading object. There are 0 factories loaded at the time.\n",
       "Invalid factory id (0) while loading object. There are 0 factories loaded at this time."},
      {"legacy id 2 of 1", true, Bytes().name1("class One").u32(0).u32(2), 1,
       "Invalid factory id (2) while loading object. There are 1 factories loaded at the time.\n",
       "Invalid factory id (2) while loading object. There are 1 factories loaded at this time."},
      {"name length 4097", false, Bytes().u32(0).u32(4097), 0,
       "Invalid factory name length (4097).\n", "Invalid factory name length (4097)."},
      {"name length 0", false, Bytes().u32(0).u32(0), 0, "Invalid factory name length (0).\n",
       "Invalid factory name length (0)."},
      {"legacy name length 4097", true, Bytes().u32(4097), 0,
       "Invalid factory name length (4097).\n", "Invalid factory name length (4097)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs twice: with mask 0 the bad read returns null, with the default mask the same
    // setstate call throws.
    for (Stream::State mask : {Stream::State{0}, Stream::default_exceptions}) {
      CaptureSink sink;
      Registry2 current;
      Registry1 legacy;
      BasicRegistry& registry = c.legacy ? static_cast<BasicRegistry&>(legacy) : current;
      MemoryBuf buf(c.bytes);
      IStream in(&buf, &registry);
      in.exceptions(mask);
      // The names in these cases belong to no known factory. Passing false keeps warnings out of
      // the sink, so that entries[0] below is the error line.
      for (int i = 0; i < c.reads; ++i) registry.read_factory(in, false);
      ASSERT_EQ(in.rdstate(), Stream::goodbit);
      if (mask) {
        try {
          registry.read_factory(in, true);
          FAIL() << "no failure";
        } catch (const Failure& failure) {
          EXPECT_EQ(failure.what(), c.failure);
        }
      } else {
        EXPECT_EQ(registry.read_factory(in, true), nullptr);
      }
      // Holds after a throw as well, since setstate stores the bits before it consults the mask.
      EXPECT_EQ(in.rdstate(), Stream::failbit);
      ASSERT_FALSE(sink.entries.empty());
      EXPECT_EQ(sink.entries[0].channel, "orvan.io");
      EXPECT_EQ(sink.entries[0].level, log_error);
      EXPECT_EQ(sink.entries[0].text, c.line);
    }
  }
}

TEST(Registry, ErrorInfosPrintTheirTexts) {
  char text[200];
  InvalidFactoryIdError id(5, 4);
  id.set_name("file");
  id.print(text, sizeof text);
  EXPECT_STREQ(text,
               "Invalid factory id (5) while loading object. There are 4 factories loaded at this "
               "time. ('file')");
  // The length is kept as a signed int, so -1 is accepted. With size 20 the buffer holds 19
  // characters and the terminator, which cuts the text after "nam".
  InvalidFactoryNameLengthError length(-1);
  length.print(text, 20);
  EXPECT_STREQ(text, "Invalid factory nam");
}

// Each input ends inside the part that its message names: the length word, the name (9 bytes
// promised, 5 present) and the legacy id word.
TEST(Registry, FailedReadsOfTheReferenceAreLogged) {
  struct Case {
    bool legacy;
    std::string bytes;
    const char* line;
  } cases[] = {
      {false, Bytes().u32(0).text("\1"), "Failed to read factory name length.\n"},
      {false, Bytes().u32(0).u32(9).text("class"), "Reading factory name failed.\n"},
      {true, Bytes().u32(0).text("\1\0"), "Failed to read factory id.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CaptureSink sink;
    Registry2 current;
    Registry1 legacy;
    BasicRegistry& registry = c.legacy ? static_cast<BasicRegistry&>(legacy) : current;
    MemoryBuf buf(c.bytes);
    IStream in(&buf, &registry);
    // With the mask off, the failing read returns null instead of throwing, and the registry's own
    // line is the only entry.
    in.exceptions(0);
    EXPECT_EQ(registry.read_factory(in, true), nullptr);
    EXPECT_TRUE(in.fail());
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].text, c.line);
  }
}

TEST(Registry, ReferencesKeysAndSkipping) {
  Registry2 registry;
  // Five references in a row: key 2 with a new name, key 2 again, key 1 with factory id 1, null,
  // and key 7 with a name that has no factory.
  MemoryBuf buf(
      Bytes().u32(2).name2(a_name).u32(2).u32(1).u32(1).u32(0).u32(7).name2("class Gone"));
  IStream in(&buf, &registry);
  Registry::Token token;
  Registry::ReadAnswer answer;
  EXPECT_TRUE(registry.read_reference(in, answer, token));
  EXPECT_EQ(token.key, 2u);
  EXPECT_EQ(answer.factory, &leaf_factory);
  int object = 0;
  registry.remember_id(&object, token);

  // Cleared before each read because read_reference takes a factory left in the answer for the
  // caller's own and would not replace it.
  answer = {};
  EXPECT_FALSE(registry.read_reference(in, answer, token));
  EXPECT_EQ(answer.object, &object);

  // Key 1 is anonymous: never remembered, never found.
  answer = {};
  EXPECT_TRUE(registry.read_reference(in, answer, token));
  EXPECT_EQ(token.key, 1u);
  EXPECT_EQ(answer.factory, &leaf_factory);
  registry.remember_id(&object, token);

  answer = {};
  EXPECT_FALSE(registry.read_reference(in, answer, token));
  EXPECT_EQ(token.key, 0u);
  EXPECT_EQ(answer.object, nullptr);

  // A new key with an unknown name: skipped reference, name gets id 2.
  EXPECT_TRUE(registry.skip_reference(in));
  // The count includes names without a factory, here "class Gone" beside the leaf's name.
  EXPECT_EQ(registry.factories_read(), 2u);
  EXPECT_EQ(in.rdstate(), Stream::goodbit);

  // Once forgotten, key 2 counts as new, so a factory reference is expected after it. That
  // reference is id 1, which still resolves because forgetting a key leaves the names alone.
  token.key = 2;
  registry.forget_id(token);
  MemoryBuf again(Bytes().u32(2).u32(1));
  IStream in2(&again, &registry);
  answer = {};
  EXPECT_TRUE(registry.read_reference(in2, answer, token));
  EXPECT_EQ(answer.factory, &leaf_factory);

  registry.reset();
  EXPECT_EQ(registry.factories_read(), 0u);
}

}  // namespace
}  // namespace orvan::io
