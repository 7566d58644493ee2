/*
 * Exercises the stream base under the encodings: how state bits arise, which of them stop reading
 * or writing, and when a failure is thrown. Most tests set the exception mask to 0 to inspect the
 * bits directly, while others leave it alone and catch the Failure to check its text. The last
 * test covers the registry and shared table attached to a stream and who owns them.
 */
#include "libs/io/stream.h"

#include <gtest/gtest.h>

#include <sstream>

#include "libs/io/io_test_support.h"
#include "libs/io/object_stream_test_support.h"

namespace orvan::io {
namespace {

using namespace test;
using testing_support::CaptureSink;

TEST(Stream, WithoutBufferEveryReadFails) {
  IStream in;
  EXPECT_EQ(in.rdstate(), Stream::badbit);
  EXPECT_EQ(in.exceptions(), 13u);
  EXPECT_EQ(in.flags(), Stream::bodylen);
  EXPECT_EQ(in.tell(), -1);
  std::uint32_t value = 5;
  try {
    in.read_raw4(value);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "i/o error");
  }
  EXPECT_EQ(in.rdstate(), Stream::badbit | Stream::failbit);
  EXPECT_EQ(value, 5u);
}

TEST(Stream, StateBitsAndSentries) {
  MemoryBuf buf(Bytes().u32(1).u32(2).text("abc"));
  IStream in(&buf);
  in.exceptions(0);
  in.setstate(Stream::lossbit);
  std::uint32_t value = 0;
  EXPECT_TRUE(in.read_raw4(value));
  EXPECT_EQ(value, 1u);
  {
    InputSentry sentry(in);
    EXPECT_TRUE(sentry);
  }
  // Unlike lossbit, eofbit refuses the next read, although the second number is still waiting in
  // the buffer.
  in.setstate(Stream::eofbit);
  EXPECT_FALSE(in.read_raw4(value));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(in.rdstate(), Stream::lossbit | Stream::eofbit | Stream::failbit);
  // Clearing resets the state but not the position. The refused read consumed nothing, so the next
  // one gets the 2.
  in.clear();
  EXPECT_EQ(in.rdstate(), Stream::goodbit);

  // A short raw read: 3 of 4.
  EXPECT_TRUE(in.read_raw4(value));
  EXPECT_FALSE(in.read_raw4(value));
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(in.rdstate(), Stream::eofbit | Stream::failbit);

  MemoryBuf five("12345");
  IStream some(&five);
  some.exceptions(0);
  char bytes[13];
  // A partial result is accepted here: 5 of 13 bytes sets eofbit alone. Only the next call, which
  // gets nothing, adds failbit.
  EXPECT_EQ(some.read_some(bytes, 13), 5);
  EXPECT_EQ(some.rdstate(), Stream::eofbit);
  EXPECT_EQ(some.read_some(bytes, 13), 0);
  EXPECT_EQ(some.rdstate(), Stream::eofbit | Stream::failbit);
}

TEST(Stream, OutputSentryNeedsAGoodOrLostState) {
  MemoryBuf buf;
  OStream out(&buf);
  out.exceptions(0);
  out.setstate(Stream::lossbit);
  EXPECT_TRUE(out.write_raw4(1));
  out.setstate(Stream::eofbit);
  EXPECT_FALSE(out.write_raw4(2));
  // A write refused for eofbit adds no failbit, unlike a refused read and unlike the stream
  // without a buffer below.
  EXPECT_EQ(out.rdstate(), Stream::lossbit | Stream::eofbit);
  EXPECT_EQ(buf.bytes(), Bytes().u32(1).str());

  OStream none;
  none.exceptions(0);
  EXPECT_FALSE(none.write_raw4(1));
  EXPECT_EQ(none.rdstate(), Stream::badbit | Stream::failbit);
}

TEST(Stream, MaskCoveringSetBitsThrowsAtOnce) {
  MemoryBuf buf;
  IStream in(&buf);
  in.exceptions(0);
  in.setstate(Stream::failbit);
  // The bit was set while the mask was 0, so nothing was thrown then; widening the mask reports it
  // now.
  EXPECT_THROW(in.exceptions(4), Failure);
  in.exceptions(0);
  in.setstate(Stream::eofbit);
  // The bits set so far are failbit and eofbit, and this mask names neither.
  EXPECT_NO_THROW(in.exceptions(Stream::badbit | Stream::lossbit));
}

TEST(Stream, FailureNamesTheBufferWhenTheInfoDoesNot) {
  CaptureSink sink;
  std::stringbuf plain("ab");
  IStream in(&plain);
  std::uint32_t value = 0;
  try {
    in.read_raw4(value);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    const std::string text = failure.what();
    // Just the start and a fragment are compared, because standard libraries differ in the inline
    // namespace they put in the type's name.
    EXPECT_EQ(text.rfind("i/o error ('std::", 0), 0u) << text;
    EXPECT_NE(text.find("basic_stringbuf"), std::string::npos) << text;
  }
  // One failure makes one log entry, written even though the exception is caught.
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].channel, "exception");
  EXPECT_NE(sink.entries[0].text.find("orvan::io::Stream::throw_failure_"), std::string::npos);

  // An info with a name of its own keeps it; the stream adds nothing.
  MemoryBuf buf;
  IStream named(&buf);
  const TextualErrorInfo info("broken", "thing");
  try {
    named.setstate(Stream::failbit, &info);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "broken ('thing')");
  }

  EXPECT_STREQ(Failure("").what(), "i/o error");
  EXPECT_STREQ(Failure(nullptr).what(), "i/o error");
  EXPECT_THROW(throw_text_exception("unsupported"), Exception);
}

TEST(Stream, RegistryIsMadeOnFirstNeedAndOwned) {
  MemoryBuf buf;
  OStream out(&buf);
  EXPECT_EQ(out.registry(), nullptr);
  EXPECT_NE(dynamic_cast<Registry2*>(&out.ensure_registry()), nullptr);
  Registry1 mine;
  // The registry lives on this test's stack, so the stream may use it but must not delete it. It
  // is detached again below, before it goes out of scope.
  out.set_registry(&mine);
  EXPECT_EQ(out.registry(), &mine);
  out.set_registry(nullptr);
  EXPECT_EQ(out.registry(), nullptr);

  struct Table : stream::SharedTable {
    explicit Table(bool& gone) : gone_(gone) {}
    ~Table() override { gone_ = true; }
    bool& gone_;
  };
  bool gone = false;
  out.set_shared_table(std::make_unique<Table>(gone));
  out.ensure_registry();
  // Resetting the registry also destroys the shared table, which the destructor reports through
  // the flag.
  out.reset_registry();
  EXPECT_TRUE(gone);
  EXPECT_EQ(out.shared_table(), nullptr);
}

}  // namespace
}  // namespace orvan::io
