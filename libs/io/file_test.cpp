/*
 * Checks the reading, writing, seeking, logging and descriptor handling of File against real files
 * and a pipe. The tests put raw bytes on disk with the standard streams, then open the same path
 * through File, so line-end and Ctrl-Z translation is compared with known contents. Tables of
 * cases cover text reads, open modes and seeks. Where log entries are checked, the sink must exist
 * before the calls it observes, and its entries accumulate over the test.
 */
#include "libs/io/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "libs/io/io_test_support.h"

namespace orvan {
namespace {

using namespace testing_support;
namespace om = open_mode;

// Collects reads of at most `chunk` bytes until one returns 0 or less, so an error ends the result
// just as the end of the file does. `chunk` must be positive: it sizes the buffer and is the count
// passed to each read.
std::string read_all(File& f, int chunk) {
  std::string out;
  std::vector<char> buffer(static_cast<std::size_t>(chunk));
  for (;;) {
    int n = f.read(buffer.data(), chunk);
    if (n <= 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return out;
}

// Small chunks put a CR on the edge of a read. With chunk 3, "ab\r\ncd" fills the first read up to
// the CR, and only the next byte tells whether it stays: before LF it is dropped, before 'x' it is
// kept.
TEST(File, TextModeReads) {
  TempFolder dir;
  struct Case {
    const char* name;
    std::string bytes;
    int mode;
    int chunk;
    std::string expected;
  } cases[] = {
      {"crlf text", "a\r\nb\r\n", om::in, 64, "a\nb\n"},
      {"crlf binary", "a\r\nb\r\n", om::in | om::binary, 64, "a\r\nb\r\n"},
      {"lone cr stays", "a\rb\r", om::in, 64, "a\rb\r"},
      {"ctrl-z ends",
       std::string("ab\x1a"
                   "cd",
                   5),
       om::in, 64, "ab"},
      {"ctrl-z binary",
       std::string("ab\x1a"
                   "cd",
                   5),
       om::in | om::binary, 64,
       std::string("ab\x1a"
                   "cd",
                   5)},
      {"cr at chunk end before lf", "ab\r\ncd", om::in, 3, "ab\ncd"},
      {"cr at chunk end before other", "ab\rxcd", om::in, 3, "ab\rxcd"},
      {"one byte reads", "a\r\n\r\nb", om::in, 1, "a\n\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / "t.txt", c.bytes);
    File f;
    ASSERT_TRUE(f.open((dir / "t.txt").c_str(), c.mode));
    EXPECT_EQ(read_all(f, c.chunk), c.expected);
  }
}

TEST(File, CarriageReturnLookAheadKeepsThePosition) {
  TempFolder dir;
  write_bytes(dir / "t.txt", "ab\r\ncd\rx");
  File f;
  ASSERT_TRUE(f.open((dir / "t.txt").c_str(), om::in));
  char buffer[8];
  ASSERT_EQ(f.read(buffer, 3), 2);  // "ab", CR dropped before LF
  // Two characters came back, but three bytes were consumed: 'a', 'b' and the dropped CR. The LF
  // that was looked at must not count, or the next read would lose it.
  EXPECT_EQ(f.seek(0, 1), 3);
  ASSERT_EQ(f.read(buffer, 4), 4);  // "\ncd\r", CR kept before x
  EXPECT_EQ(std::string(buffer, 4), "\ncd\r");
  // 3 + 4 = 7, the offset of 'x', which was looked at to decide about the CR but is still unread.
  EXPECT_EQ(f.seek(0, 1), 7);
  ASSERT_EQ(f.read(buffer, 8), 1);
  EXPECT_EQ(buffer[0], 'x');

  write_bytes(dir / "end.txt", "a\r");
  File g;
  ASSERT_TRUE(g.open((dir / "end.txt").c_str(), om::in));
  EXPECT_EQ(g.read(buffer, 8), 2);  // a CR at the end of the file stays
  EXPECT_EQ(buffer[1], '\r');
}

TEST(File, CtrlZIsFoundAgainByLaterReads) {
  TempFolder dir;
  // The literal is split because a hex escape takes in all hex digits that follow, and 'c' and 'd'
  // are hex digits.
  write_bytes(dir / "z.txt", std::string("ab\x1a"
                                         "cd",
                                         5));
  File f;
  ASSERT_TRUE(f.open((dir / "z.txt").c_str(), om::in));
  char buffer[8];
  EXPECT_EQ(f.read(buffer, 8), 2);
  // The position stays on the Ctrl-Z at offset 2 instead of moving past it. That is why later
  // reads meet it again and return 0 rather than "cd".
  EXPECT_EQ(f.seek(0, 1), 2);
  EXPECT_EQ(f.read(buffer, 8), 0);
  EXPECT_EQ(f.read(buffer, 8), 0);
}

// Plain `out` keeps existing contents and overwrites from the start, giving "XYZ3456789"; `trunc`
// empties the file first, while `app` and `ate` write at the end. `app` or `trunc` without `out`,
// both together, and mode 0 are refused.
TEST(File, OpenModeTable) {
  TempFolder dir;
  const std::string path = dir / "m.dat";
  struct Case {
    int mode;
    bool existing;
    bool opens;
    std::string after_write;  // contents after writing "XYZ" (empty: no write)
  } cases[] = {
      {om::in, false, false, ""},
      {om::in, true, true, ""},
      {om::out, false, true, "XYZ"},
      {om::out, true, true, "XYZ3456789"},
      {om::out | om::app, true, true, "0123456789XYZ"},
      {om::in | om::out, true, true, "XYZ3456789"},
      {om::out | om::trunc, true, true, "XYZ"},
      {om::in | om::out | om::trunc, true, true, "XYZ"},
      {om::out | om::binary | om::ate, true, true, "0123456789XYZ"},
      {om::in | om::app, true, false, ""},
      {om::app, true, false, ""},
      {om::trunc, true, false, ""},
      {om::in | om::trunc, true, false, ""},
      {om::out | om::app | om::trunc, true, false, ""},
      {0, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each row starts from a known state, since an earlier row may have created or changed the
    // file.
    std::filesystem::remove(path);
    if (c.existing) write_bytes(path, "0123456789");
    CaptureSink sink;
    File f;
    EXPECT_EQ(f.open(path.c_str(), c.mode), c.opens);
    EXPECT_EQ(f.mode(), c.opens ? c.mode : 0);
    // Only rows with an existing file are checked for silence: a valid mode on a missing file is a
    // failed open, not a refused mode.
    if (!c.opens && c.existing) {
      EXPECT_TRUE(sink.entries.empty()) << "refused modes log nothing";
    }
    if (c.opens && (c.mode & om::out)) {
      EXPECT_EQ(f.write("XYZ", 3), 3);
      EXPECT_TRUE(f.close());
      EXPECT_EQ(read_bytes(path), c.after_write);
    }
  }
}

// The level of a failed open depends on the mode: a missing file is a warning when reading and an
// error when writing. One File serves throughout, so a failed open must leave it usable for the
// next.
TEST(File, OpenLogsSuccessAndFailure) {
  TempFolder dir;
  const std::string missing = dir / "missing.txt";
  CaptureSink sink;
  File f;
  EXPECT_FALSE(f.open(missing.c_str(), om::in));
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].channel, "orvan.io");
  EXPECT_EQ(sink.entries[0].level, log_warning);
  EXPECT_EQ(sink.entries[0].value, 1);
  EXPECT_EQ(sink.entries[0].text, "'" + missing + "' open failed: No such file or directory\n");

  const std::string nowhere = dir / "no/such/folder.txt";
  EXPECT_FALSE(f.open(nowhere.c_str(), om::out));
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[1].level, log_error);
  EXPECT_EQ(sink.entries[1].text, "'" + nowhere + "' open failed: No such file or directory\n");

  EXPECT_TRUE(f.open(missing.c_str(), om::out));
  ASSERT_EQ(sink.entries.size(), 3u);
  EXPECT_EQ(sink.entries[2].level, log_information);
  EXPECT_EQ(sink.entries[2].value, 5);
  EXPECT_EQ(sink.entries[2].text, "'" + missing + "' file opened.\n");
  EXPECT_FALSE(f.open(missing.c_str(), om::out)) << "an open file is not opened again";
  EXPECT_EQ(sink.entries.size(), 3u);

  // POSIX open accepts a folder for reading, so the refusal cannot be left to that call.
  EXPECT_FALSE(File().open(dir.Path().c_str(), om::in)) << "a folder is not a file";
}

TEST(File, SeekRules) {
  TempFolder dir;
  write_bytes(dir / "s.dat", "0123456789");
  File f;
  EXPECT_EQ(f.seek(0, 0), -1) << "closed";
  ASSERT_TRUE(f.open((dir / "s.dat").c_str(), om::in | om::binary));
  EXPECT_EQ(f.size(), 10);
  EXPECT_EQ(f.seek(4, 0), 4);
  // Origins 0, 1 and 2 count from the start, the current position and the end. Rows depend on
  // their order, each starting where the last one ended, at first 4. For example {-11, 2} aims at
  // 10 - 11 = -1, so it is refused and the position stays 4, while {20, 0} may pass the end of the
  // 10 bytes.
  struct Case {
    int offset, origin, expected, position_after;
  } cases[] = {
      {-1, 0, -1, 4}, {-11, 2, -1, 4}, {0, 2, 10, 10},  {-10, 2, 0, 0},
      {3, 1, 3, 3},   {-1, 1, 2, 2},   {20, 0, 20, 20}, {0, 3, -1, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << "," << c.origin);
    EXPECT_EQ(f.seek(c.offset, c.origin), c.expected);
    // Seeking by 0 from the current position reports it without moving, which shows that a refused
    // seek changed nothing.
    EXPECT_EQ(f.seek(0, 1), c.position_after);
  }
  char b;
  EXPECT_EQ(f.read(&b, 1), 0) << "past the end";
}

// A File takes one descriptor at a time and refuses a negative one. Closing it succeeds once and
// only detaches, so the descriptor remains the caller's to close.
TEST(File, AttachDoesNotOwnTheDescriptor) {
  TempFolder dir;
  write_bytes(dir / "a.txt", "abc");
  int fd = ::open((dir / "a.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    File f;
    EXPECT_FALSE(f.attach(-1, om::in));
    ASSERT_TRUE(f.attach(fd, om::in | om::binary));
    EXPECT_FALSE(f.attach(fd, om::in));
    char b[3];
    EXPECT_EQ(f.read(b, 3), 3);
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.close());
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0) << "descriptor still open";
  ::close(fd);
}

TEST(File, FailuresAreLoggedWithTheSystemText) {
  CaptureSink sink;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  File f;
  ASSERT_TRUE(f.attach(fds[0], om::out | om::binary));  // the read end cannot be written
  // A failed write reports 0 bytes written, not -1; the reason is found in the log and in
  // error_info().
  EXPECT_EQ(f.write("x", 1), 0);
  EXPECT_FALSE(f.flush());
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].level, log_error);
  // rfind with position 0 matches only at the start, which leaves the system's own wording after
  // the prefix open.
  EXPECT_EQ(sink.entries[0].text.rfind("writing failed: ", 0), 0u);
  EXPECT_EQ(sink.entries[1].text.rfind("flush failed: ", 0), 0u);
  EXPECT_NE(static_cast<SystemErrorInfo*>(f.error_info())->code(), 0u);
  f.close();
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(File, OpenModeConversions) {
  // The range below 0x40 covers every combination of six mode bits, including those that open()
  // refuses, because the conversion itself must lose nothing.
  for (int mode = 0; mode < 0x40; ++mode) EXPECT_EQ(to_open_mode(to_ios_openmode(mode)), mode);
  EXPECT_GE(system_page_size(), 1);
}

}  // namespace
}  // namespace orvan
