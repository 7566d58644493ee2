/*
 * Tests the texts of exceptions and error infos, the reporting that comes before a throw, and the
 * allocator stack. The print helper checks the returned length and the bytes after the buffer
 * along with the text. Log output is caught by a CaptureSink on the stack, so the entries can be
 * compared whole. The allocator tests rest on the same scoping: leaving a block takes the
 * allocator off the stack again.
 */
#include "libs/core/exception.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/core/allocator.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/core/log_channel.h"
#include "libs/core/standard_exceptions.h"
#include "libs/core/system_error_info.h"

namespace orvan {
namespace {

using testing_support::CaptureSink;

std::string print(const ErrorInfo& info, int size = 2048) {
  // Sixteen marker bytes follow the part that print is told about, so a write past `size` shows up
  // as a changed '#'.
  std::vector<char> buffer(static_cast<std::size_t>(size) + 16, '#');
  int n = info.print(buffer.data(), size);
  std::string text(buffer.data());
  EXPECT_EQ(n, static_cast<int>(text.size()));
  // Nothing is written past the buffer.
  for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], '#');
  return text;
}

TEST(Exception, WithoutTextDescribesItsTypeAndKeepsIt) {
  Exception e;
  EXPECT_STREQ(e.what(), "orvan::Exception");
  // The second call reads the text that the first one stored.
  EXPECT_STREQ(e.what(), "orvan::Exception");

  struct Derived : Exception {};
  Derived d;
  // A local type's demangled name also carries the enclosing function, so only the class name is
  // looked for.
  EXPECT_NE(std::string(d.what()).find("Derived"), std::string::npos);
}

TEST(Exception, TextIsCutAt2047Characters) {
  const std::string long_text(3000, 'x');
  Exception e(long_text);
  // The buffer has 2048 bytes, and the terminator takes the last one.
  EXPECT_EQ(std::string(e.what()), long_text.substr(0, 2047));
  Exception copy(e);
  EXPECT_EQ(std::string(copy.what()).size(), 2047u);
  // Null and empty text both leave the message empty, so what() falls back to the type name.
  EXPECT_STREQ(Exception(static_cast<const char*>(nullptr)).what(), "orvan::Exception");
  EXPECT_STREQ(Exception("").what(), "orvan::Exception");
}

TEST(ErrorInfo, ChainPrintsDetailThenName) {
  TextualErrorInfo io("i/o error");
  ErrorInfo file("path", &io);
  EXPECT_EQ(print(file), "i/o error ('path')");
  EXPECT_STREQ(Exception(file).what(), "i/o error ('path')");

  TextualErrorInfo outer("reading failed", "stream", &file);
  // The detail follows the message directly, without a separator. The inner name comes before the
  // outer one because the detail is printed whole first.
  EXPECT_EQ(print(outer), "reading failedi/o error ('path') ('stream')");

  EXPECT_EQ(print(ErrorInfo()), "");
  EXPECT_EQ(print(ErrorInfo("")), "");
  EXPECT_EQ(print(ErrorInfo("name")), " ('name')");
  char one[1] = {'#'};
  // A single byte has room for the terminator only, so the length is 0 although there is text to
  // print.
  EXPECT_EQ(file.print(one, 1), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(file.print(nullptr, 10), 0);
  EXPECT_EQ(file.print(one, 0), 0);
}

TEST(ErrorInfo, TextsAreCutToTheBuffer) {
  TextualErrorInfo textual("0123456789", "name");
  // Size 6 leaves five characters, which the message alone uses up.
  EXPECT_EQ(print(textual, 6), "01234");           // base adds nothing
  // Thirteen characters fit: the ten digits and the three of " ('".
  EXPECT_EQ(print(textual, 14), "0123456789 ('");  // base cut as well
  TextualErrorInfo inner("abc");
  ErrorInfo named("long-name", &inner);
  // The seven characters are shared out in order: three for the detail, three for the opening of
  // the name, one for the name itself.
  EXPECT_EQ(print(named, 8), "abc ('l");
  const std::string huge(5000, 'y');
  TextualErrorInfo big(huge.c_str());
  EXPECT_EQ(std::string(Exception(big).what()).size(), 2047u);
}

TEST(SystemErrorInfo, PrintsTheSystemTextWithoutLineBreak) {
  SystemErrorInfo missing(ENOENT);
  EXPECT_EQ(print(missing), "No such file or directory");
  SystemErrorInfo named(ENOENT, "save.dat");
  EXPECT_EQ(print(named), "No such file or directory ('save.dat')");
  std::ostringstream out;
  out << named;
  EXPECT_EQ(out.str(), "No such file or directory ('save.dat')");
}

TEST(SystemErrorInfo, ZeroTakesTheLastSystemError) {
  // The open must fail, because it is what sets errno to ENOENT for the next line.
  ASSERT_LT(::open("/nonexistent-folder-for-test/file", O_RDONLY), 0);
  SystemErrorInfo info(0);
  EXPECT_EQ(info.code(), static_cast<std::uint32_t>(ENOENT));
  errno = EACCES;
  // Passing 0 again reads errno afresh and does not keep the code taken at construction.
  info.set_code(0);
  EXPECT_EQ(info.code(), static_cast<std::uint32_t>(EACCES));
  info.set_code(EBADF);
  EXPECT_EQ(info.code(), static_cast<std::uint32_t>(EBADF));
}

// The line number is written only together with a file, so the second case shows no 12. Null parts
// are left out like empty ones.
TEST(SourceLocation, WritesOnlyTheGivenParts) {
  struct Case {
    SourceLocation location;
    const char* expected;
  } cases[] = {
      {{"a.cpp", 12, "orvan::f"}, "a.cpp(12) : orvan::f : "},
      {{"", 12, "orvan::f"}, "orvan::f : "},
      {{"a.cpp", 3, ""}, "a.cpp(3) : "},
      {{"", 0, ""}, ""},
      {{nullptr, 0, nullptr}, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    out << c.location;
    EXPECT_EQ(out.str(), c.expected);
  }
}

TEST(ReportFailure, LogsOneEntryOnTheExceptionChannel) {
  CaptureSink sink;
  report_failure({"x.cpp", 7, "orvan::g"}, Exception("bad thing"));
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].channel, "exception");
  EXPECT_EQ(sink.entries[0].level, log_error);
  // The location ends in " : " even with nothing after it, so its line has a trailing blank before
  // the break.
  EXPECT_EQ(sink.entries[0].text, "orvan::Exception\n    x.cpp(7) : orvan::g : \n    bad thing\n");
}

TEST(ReportFailure, StandardRaisersLogThenThrowTheMessage) {
  CaptureSink sink;
  // The sink also records this failure, although the exception itself is discarded. It is the
  // first of the three entries counted below.
  EXPECT_THROW(raise_logic_error({"", 0, "f"}, "logic"), std::logic_error);
  try {
    raise_domain_error({"", 0, "f"}, "domain");
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "domain");
  }
  try {
    raise_runtime_error({"r.cpp", 1, ""}, "runtime");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "runtime");
  }
  ASSERT_EQ(sink.entries.size(), 3u);
  EXPECT_EQ(sink.entries[0].text, "std::logic_error\n    f : \n    logic\n");
  EXPECT_EQ(sink.entries[1].text, "std::domain_error\n    f : \n    domain\n");
  EXPECT_EQ(sink.entries[2].text, "std::runtime_error\n    r.cpp(1) : \n    runtime\n");

  // An empty location is allowed, and the failure is still logged as a fourth entry.
  EXPECT_THROW(raise_failure({}, Exception("x")), Exception);
  EXPECT_EQ(sink.entries.size(), 4u);
}

// Gives no memory at all, to drive the free allocate into its failure branch.
class FailingAllocator : public Allocator {
 public:
  void* allocate(std::size_t) override { return nullptr; }
};

class CountingAllocator : public Allocator {
 public:
  void* allocate(std::size_t size) override {
    ++allocations;
    // The qualified call reaches the malloc version; an unqualified one would call this override
    // again without end.
    return Allocator::allocate(size);
  }
  void free(void* block) override {
    ++frees;
    Allocator::free(block);
  }
  int allocations = 0;
  int frees = 0;
};

TEST(Allocator, ScopedAllocatorsStackAndFailureIsRaised) {
  // The bottom is whatever is current when the test starts, so the test does not depend on what
  // ran before it.
  Allocator& bottom = Allocator::current();
  {
    CountingAllocator counting;
    EXPECT_EQ(&Allocator::current(), &counting);
    EXPECT_EQ(counting.next(), &bottom);
    void* block = allocate(16);
    free_block(block);
    EXPECT_EQ(counting.allocations, 1);
    EXPECT_EQ(counting.frees, 1);
    {
      CaptureSink sink;
      // Sits on top of counting and is destroyed before the sink, at the end of this block.
      FailingAllocator failing;
      try {
        allocate(8);
        // Reached only if allocate returns, which would otherwise pass unnoticed.
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Allocator: Memory allocation failed.");
      }
      ASSERT_EQ(sink.entries.size(), 1u);
      EXPECT_NE(sink.entries[0].text.find("orvan::Allocator::allocate : "), std::string::npos);
    }
    EXPECT_EQ(&Allocator::current(), &counting);
  }
  EXPECT_EQ(&Allocator::current(), &bottom);
}

}  // namespace
}  // namespace orvan
