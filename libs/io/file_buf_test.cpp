/*
 * Drives the file buffers directly and through standard streams, then compares the results with
 * the bytes left in the files. One helper file counts the calls that reach it, which shows whether
 * a seek or tell stayed in the buffer; another refuses writes to reach the failure paths. A facet
 * that changes letter case forces the conversion code to run. At the end random sequences of
 * operations are run on a FileBuf and a std::filebuf side by side, and every result must agree.
 */
#include "libs/io/file_buf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <random>

#include "libs/io/io_test_support.h"

namespace orvan::io {
namespace {

using namespace testing_support;
namespace om = open_mode;
using traits = std::char_traits<char>;

// A file that counts the calls reaching it.
class CountingFile : public AbstractFile {
 public:
  std::int32_t size() override { return inner.size(); }
  bool flush() override { return inner.flush(); }
  std::int32_t read(void* b, std::int32_t n) override {
    // Counted before the call, so a read that finds the end of the file counts too.
    ++reads;
    return inner.read(b, n);
  }
  std::int32_t write(const void* b, std::int32_t n) override {
    ++writes;
    return inner.write(b, n);
  }
  std::int32_t seek(std::int32_t o, int w) override {
    // A tell arrives here as well, as a move of 0 from the current place.
    ++seeks;
    return inner.seek(o, w);
  }
  ErrorInfo* error_info() override { return inner.error_info(); }
  int reads = 0;
  int writes = 0;
  int seeks = 0;
  // Keeps an open mode of its own beside that of the outer object. The buffer looks at the outer
  // one, while opening and closing go through both.
  File inner;

 protected:
  bool do_open(const char* p, int m) override { return inner.open(p, m); }
  bool do_close() override { return inner.close(); }
};

// A file whose writes always fail.
class FailingFile : public AbstractFile {
 public:
  std::int32_t size() override { return 0; }
  bool flush() override { return false; }
  std::int32_t read(void*, std::int32_t) override { return 0; }
  // Only the first write gets through.
  std::int32_t write(const void*, std::int32_t n) override { return writes++ == 0 ? n : 0; }
  std::int32_t seek(std::int32_t, int) override { return 0; }
  ErrorInfo* error_info() override { return &info; }
  // Setting this to 1 beforehand makes the first write fail as well.
  int writes = 0;
  int closes = 0;
  TextualErrorInfo info{"disk full"};

 protected:
  // Opens without looking at the path, so a test may pass any name.
  bool do_open(const char*, int) override { return true; }
  bool do_close() override {
    ++closes;
    return true;
  }
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // The factor 7 runs through the byte values and i / 251 shifts each stretch, so pieces one
  // buffer apart differ: index 0 gives 0 and index 4096 gives 16. A block lost or written twice
  // therefore shows. Index 73 gives 0xff, which must not be mistaken for end of file.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return s;
}

TEST(FileBuf, BufferSizeFollowsThePageSize) {
  EXPECT_EQ(BasicFileBuf::default_buffer_chars(4096), 4096);
  EXPECT_EQ(BasicFileBuf::default_buffer_chars(8192), 8192);
  // Pages of 1024 are taken four at a time to reach 4096, while a single page of 65536 is already
  // enough.
  EXPECT_EQ(BasicFileBuf::default_buffer_chars(1024), 4096);
  EXPECT_EQ(BasicFileBuf::default_buffer_chars(3000), 6000);
  EXPECT_EQ(BasicFileBuf::default_buffer_chars(65536), 65536);
  EXPECT_EQ(BasicFileBuf::default_buffer_chars(0), 4096);
}

TEST(FileBuf, StreamsWriteAndReadBackTenThousandBytes) {
  TempFolder dir;
  const std::string path = dir / "data.bin";
  const std::string data = pattern(10000);
  {
    FileBuf buf;
    ASSERT_TRUE(buf.open(path.c_str(), om::out | om::trunc | om::binary));
    std::ostream out(&buf);
    // One bulk write and then single characters, so that both ways into the put area are used and
    // the text runs over the end of a 4096-character buffer.
    out.write(data.data(), 3000);
    for (std::size_t i = 3000; i < data.size(); ++i) out.put(data[i]);
    out.flush();
    EXPECT_TRUE(out.good());
    // Everything was flushed, so the position equals the number of characters written.
    EXPECT_EQ(out.tellp(), std::streampos(10000));
  }
  // The stream buffer has gone out of scope and closed the file before it is read.
  EXPECT_EQ(read_bytes(path), data);

  FileBuf buf;
  ASSERT_TRUE(buf.open(path.c_str(), om::in | om::binary));
  std::istream in(&buf);
  std::string back(10000, '\0');
  in.read(back.data(), 10000);
  EXPECT_EQ(in.gcount(), 10000);
  EXPECT_EQ(back, data);
  // The data holds 0xff bytes, so this also tells a real end of file from such a character.
  EXPECT_EQ(in.get(), traits::eof());
  EXPECT_TRUE(in.eof());
}

TEST(FileBuf, TextModeReadsLineEnds) {
  TempFolder dir;
  write_bytes(dir / "t.txt", "one\r\ntwo\r\nthree");
  FileBuf buf;
  ASSERT_TRUE(buf.open((dir / "t.txt").c_str(), om::in));
  std::istream in(&buf);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(in.tellg(), std::streampos(5)) << "each LF stood for CR LF in the file";
  std::getline(in, line);
  EXPECT_EQ(line, "two");
  // No line end follows this text; the end of the file closes the line.
  std::getline(in, line);
  EXPECT_EQ(line, "three");
}

TEST(FileBuf, SeekoffCases) {
  TempFolder dir;
  const std::string data = pattern(10000);
  write_bytes(dir / "b.bin", data);
  CountingFile file;
  ASSERT_TRUE(file.open((dir / "b.bin").c_str(), om::in | om::binary));
  BasicFileBuf buf;
  buf.attach(&file, "b.bin");
  EXPECT_STREQ(buf.name(), "b.bin");
  EXPECT_EQ(buf.error_info(), file.error_info());
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(buf.sbumpc(), static_cast<unsigned char>(data[static_cast<std::size_t>(i)]));
  // One fill of the buffer served all five characters.
  EXPECT_EQ(file.reads, 1);
  EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur), std::streampos(5));
  EXPECT_EQ(buf.pubseekoff(3, std::ios_base::cur), std::streampos(8));
  EXPECT_EQ(file.reads, 1) << "moved within the buffer";
  EXPECT_EQ(buf.sgetc(), static_cast<unsigned char>(data[8]));
  // Characters already taken stay in the get area, so going back from 8 to 2 needs no read either.
  EXPECT_EQ(buf.pubseekoff(-6, std::ios_base::cur), std::streampos(2));
  EXPECT_EQ(buf.sgetc(), static_cast<unsigned char>(data[2]));
  // The reader stands at 2, so the target is 5002, beyond the end of a 4096-character buffer.
  EXPECT_EQ(buf.pubseekoff(5000, std::ios_base::cur), std::streampos(5002)) << "outside the buffer";
  EXPECT_EQ(buf.sbumpc(), static_cast<unsigned char>(data[5002]));
  EXPECT_EQ(buf.pubseekoff(-10, std::ios_base::end), std::streampos(9990));
  EXPECT_EQ(buf.sbumpc(), static_cast<unsigned char>(data[9990]));
  // A refused seek must leave the buffer usable, as the next seek shows.
  EXPECT_EQ(buf.pubseekoff(-1, std::ios_base::beg), std::streampos(-1));
  EXPECT_EQ(buf.pubseekpos(7), std::streampos(7));
  EXPECT_EQ(buf.sbumpc(), static_cast<unsigned char>(data[7]));
  // The refill at 7 brought 4096 characters and one was taken. The number holds for a buffer of
  // 4096 characters.
  EXPECT_EQ(buf.in_avail(), 4095);

  write_bytes(dir / "t.txt", "text file\r\n");
  FileBuf text;
  ASSERT_TRUE(text.open((dir / "t.txt").c_str(), om::in));
  EXPECT_EQ(text.sbumpc(), 't');
  // Any move other than 0 is refused here, because dropped CRs make distances in characters and
  // bytes differ.
  EXPECT_EQ(text.pubseekoff(10, std::ios_base::cur), std::streampos(-1)) << "text mode";
  // The file stands at 11; the 9 untaken characters include one LF and count as 10 bytes, which
  // leaves 1.
  EXPECT_EQ(text.pubseekoff(0, std::ios_base::cur), std::streampos(1));

  // A file is attached but not open, so both kinds of seek are refused.
  FileBuf closed;
  EXPECT_EQ(closed.pubseekoff(0, std::ios_base::beg), std::streampos(-1));
  EXPECT_EQ(closed.pubseekpos(0), std::streampos(-1));
}

TEST(FileBuf, EightPutbacksAtTheStart) {
  TempFolder dir;
  write_bytes(dir / "p.bin", "xyz");
  FileBuf buf;
  ASSERT_TRUE(buf.open((dir / "p.bin").c_str(), om::in | om::binary));
  EXPECT_EQ(buf.sgetc(), 'x');
  // Nine letters, one more than the putback area holds.
  const std::string put = "abcdefghi";
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(buf.sputbackc(put[static_cast<std::size_t>(i)]), put[static_cast<std::size_t>(i)]);
  EXPECT_EQ(buf.sputbackc(put[8]), traits::eof());
  // Still full, so this character is refused like the one before.
  EXPECT_EQ(buf.sputbackc(static_cast<char>(0xff)), traits::eof());
  EXPECT_EQ(buf.in_avail(), 8);
  std::string got;
  for (int c; (c = buf.sbumpc()) != traits::eof();) got += static_cast<char>(c);
  // The last character put back comes out first, and after the eight the saved get area continues
  // with the file's own text.
  EXPECT_EQ(got, "hgfedcbaxyz");

  // Within the get area a putback replaces the character there.
  EXPECT_EQ(buf.pubseekpos(0), std::streampos(0));
  EXPECT_EQ(buf.sbumpc(), 'x');
  // 'Q' is not the character that was read, so the buffer replaces it in memory; the file was
  // opened for reading only.
  EXPECT_EQ(buf.sputbackc('Q'), 'Q');
  EXPECT_EQ(buf.sbumpc(), 'Q');
  EXPECT_EQ(buf.sungetc(), 'Q');
}

TEST(FileBuf, UnbufferedReadsOneCharacterAtATime) {
  TempFolder dir;
  write_bytes(dir / "u.bin", "abcd");
  CountingFile file;
  ASSERT_TRUE(file.open((dir / "u.bin").c_str(), om::in | om::binary));
  BasicFileBuf buf;
  // Accepted before a file is attached, since the request concerns only the buffers.
  buf.pubsetbuf(nullptr, 0);
  buf.attach(&file);
  std::string got;
  for (int c; (c = buf.sbumpc()) != traits::eof();) got += static_cast<char>(c);
  EXPECT_EQ(got, "abcd");
  // One read for each of the four characters and one that finds the end.
  EXPECT_EQ(file.reads, 5);
}

TEST(FileBuf, ModesThatCannotBeEntered) {
  TempFolder dir;
  CaptureSink sink;
  FileBuf out_only;
  ASSERT_TRUE(out_only.open((dir / "o.bin").c_str(), om::out | om::binary));
  // Drops whatever opening may have logged, so the check below sees only the attempt to read.
  sink.entries.clear();
  // The mode alone refuses this, before the file is asked to read and could log a failure.
  EXPECT_EQ(out_only.sgetc(), traits::eof());
  EXPECT_TRUE(sink.entries.empty());

  write_bytes(dir / "i.bin", "in");
  FileBuf in_only;
  ASSERT_TRUE(in_only.open((dir / "i.bin").c_str(), om::in | om::binary));
  EXPECT_EQ(in_only.sputc('x'), traits::eof());

  FileBuf both;
  ASSERT_TRUE(both.open((dir / "i.bin").c_str(), om::in | om::out | om::binary));
  EXPECT_EQ(both.sgetc(), 'i');
  EXPECT_EQ(both.sputc('x'), traits::eof()) << "a seek is needed to switch";
  EXPECT_EQ(both.pubseekpos(1), std::streampos(1));
  // Writing starts at 1, where the seek put the file, and replaces 'n'. Without the trunc bit the
  // 'i' before it survives.
  EXPECT_EQ(both.sputc('X'), 'X');
  EXPECT_NE(both.close(), nullptr);
  EXPECT_EQ(read_bytes(dir / "i.bin"), "iX");
  EXPECT_EQ(both.close(), nullptr) << "nothing open";
  // Here not even a file object is attached.
  BasicFileBuf detached;
  EXPECT_EQ(detached.close(), nullptr);
}

TEST(FileBuf, WriteAfterASeekWithinTheBufferLandsWhereTheReaderStands) {
  TempFolder dir;
  write_bytes(dir / "w.bin", "0123456789");
  FileBuf buf;
  ASSERT_TRUE(buf.open((dir / "w.bin").c_str(), om::in | om::out | om::binary));
  EXPECT_EQ(buf.sbumpc(), '0');
  // The reader goes from 1 to 4 inside the buffer while the file itself stands at 10, after the
  // bytes already read. Without correcting that, "ab" would be appended instead of replacing "45".
  EXPECT_EQ(buf.pubseekoff(3, std::ios_base::cur), std::streampos(4));
  EXPECT_EQ(buf.sputn("ab", 2), 2);
  // The text is still in the put area: 4 where writing began, plus 2.
  EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur), std::streampos(6));
  EXPECT_NE(buf.close(), nullptr);
  EXPECT_EQ(read_bytes(dir / "w.bin"), "0123ab6789");
}

// Writing a length placeholder, the body, then going back to patch the
// length and on to the end, as object streams do for every object.
std::string write_patched(std::ostream& out, int objects) {
  std::string expected;
  for (int i = 0; i < objects; ++i) {
    // Remembered before the placeholder is written, so it is where the length goes later.
    const std::streampos placeholder = out.tellp();
    out.write("????", 4);
    const std::string body = "body " + std::to_string(i) + ";";
    out << body;
    const std::streampos end = out.tellp();
    // Four digits and the terminating zero.
    char length[5];
    // The length leaves out the placeholder itself: "body 0;" gives 0007.
    std::snprintf(length, sizeof length, "%04d", static_cast<int>(end - placeholder - 4));
    out.seekp(placeholder);
    out.write(length, 4);
    // Without returning to the end, the next object would overwrite this body.
    out.seekp(end);
    expected += length + body;
  }
  return expected;
}

TEST(FileBuf, SeeksWithinTheWrittenTextNeedNoFileCalls) {
  TempFolder dir;
  const std::string path = dir / "patched.bin";
  CountingFile file;
  ASSERT_TRUE(file.open(path.c_str(), om::out | om::trunc | om::binary));
  BasicFileBuf buf;
  buf.attach(&file);
  std::ostream out(&buf);
  std::string expected = write_patched(out, 100);
  EXPECT_TRUE(out.good());
  // The 100 objects make 1190 characters, which fit in a buffer of 4096, so nothing has gone to
  // the file yet.
  EXPECT_EQ(file.writes, 0);
  // The first tell, before writing starts; the buffer knows the place of
  // the put area from it.
  EXPECT_EQ(file.seeks, 1);
  // Past the buffer, placeholders lie in text already written out.
  expected += write_patched(out, 2000);
  // These 2000 objects make 26890 characters. Some placeholders now lie before pbase, where the
  // buffer must write its text out and seek in the file, and the stream must stay good through
  // that.
  EXPECT_TRUE(out.good());
  EXPECT_NE(buf.close(), nullptr);
  // Checks the patches made in the put area and those made through the file alike.
  EXPECT_EQ(read_bytes(path), expected);
}

TEST(FileBuf, TellsWhileReadingABinaryFileNeedNoFileCalls) {
  TempFolder dir;
  const std::string path = dir / "read.bin";
  std::string text;
  // In binary mode CR and LF are ordinary bytes, so positions count both.
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
  write_bytes(path, text);
  CountingFile file;
  ASSERT_TRUE(file.open(path.c_str(), om::in | om::binary));
  BasicFileBuf buf;
  buf.attach(&file);
  // 7 does not divide 4096, so pieces also span refills and tells fall at changing places in the
  // buffer.
  char piece[7];
  std::streamoff at = 0;
  while (buf.sgetn(piece, sizeof piece) == sizeof piece) {
    at += sizeof piece;
    ASSERT_EQ(buf.pubseekoff(0, std::ios_base::cur), std::streampos(at));
  }
  // The first tell asks the file; after that each read moves the known position by the bytes it
  // brought.
  EXPECT_EQ(file.seeks, 1);
  // A seek elsewhere and back keeps the positions right.
  EXPECT_EQ(buf.pubseekpos(5), std::streampos(5));
  // "line " takes places 0 to 4, so place 5 holds the digit of the first line.
  EXPECT_EQ(buf.sbumpc(), '0');
  EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur), std::streampos(6));
  EXPECT_EQ(buf.pubseekoff(-2, std::ios_base::end),
            std::streampos(static_cast<std::streamoff>(text.size()) - 2));
  // The last two bytes are CR and LF.
  EXPECT_EQ(buf.sbumpc(), '\r');
  EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur),
            std::streampos(static_cast<std::streamoff>(text.size()) - 1));
}

TEST(FileBuf, AfterASeekWithinThePutAreaTheBufferIsIdle) {
  TempFolder dir;
  const std::string path = dir / "idle.bin";
  FileBuf buf;
  ASSERT_TRUE(buf.open(path.c_str(), om::in | om::out | om::trunc | om::binary));
  EXPECT_EQ(buf.sputn("0123456789", 10), 10);
  // Stays in the put area: pptr goes back to 3 and the end of the text at 10 is remembered.
  EXPECT_EQ(buf.pubseekpos(3), std::streampos(3));
  // Asking for available characters settles the put area: all 10 are written, the file steps back
  // to 3, and 10 - 3 = 7 remain.
  EXPECT_EQ(buf.in_avail(), 7) << "the text is in the file";
  EXPECT_EQ(buf.sbumpc(), '3') << "reading needs no further seek";

  // The buffer is reading now, so this seek goes through the file and makes writing possible
  // again.
  EXPECT_EQ(buf.pubseekpos(10), std::streampos(10));
  EXPECT_EQ(buf.sputn("ab", 2), 2);
  // Writing began at 10 and stands at 12, so the target 6 lies before the put area; "ab" is
  // written out and the file itself moves.
  EXPECT_EQ(buf.pubseekoff(-6, std::ios_base::cur), std::streampos(6));
  EXPECT_EQ(buf.pubsync(), 0);
  EXPECT_EQ(buf.sgetc(), '6') << "a flush keeps the buffer idle";

  EXPECT_EQ(buf.pubseekpos(12), std::streampos(12));
  EXPECT_EQ(buf.sputn("cd", 2), 2);
  // Inside the put area, which begins at 12, so "cd" is still pending and 'X' replaces the 'd'.
  EXPECT_EQ(buf.pubseekpos(13), std::streampos(13));
  EXPECT_EQ(buf.sputc('X'), 'X');
  // Writing 'X' moved pptr away from where the seek left it, so the buffer no longer counts as
  // idle.
  EXPECT_EQ(buf.sgetc(), traits::eof()) << "written since the seek";
  // Writes "cX" out first, which makes the file 14 long.
  EXPECT_EQ(buf.pubseekoff(0, std::ios_base::end), std::streampos(14));
  EXPECT_EQ(buf.sputc('!'), '!');
  EXPECT_NE(buf.close(), nullptr);
  EXPECT_EQ(read_bytes(path), "0123456789abcX!");
}

TEST(FileBuf, CloseWithUnwritableOutputStillClosesTheFile) {
  FailingFile file;
  // The write counter starts past the one write that would succeed.
  file.writes = 1;  // none gets through
  ASSERT_TRUE(file.open("anything", om::out | om::binary));
  BasicFileBuf buf;
  buf.attach(&file, "failing");
  // The text only waits in the put area, so the failure cannot show before close.
  EXPECT_EQ(buf.sputn("pending", 7), 7);
  EXPECT_EQ(buf.close(), nullptr);
  EXPECT_EQ(file.closes, 1);
  EXPECT_FALSE(file.is_open());

  FailingFile unbuffered;
  ASSERT_TRUE(unbuffered.open("anything", om::out | om::binary));
  BasicFileBuf direct;
  // With no put area each character is written at once, so the stream learns of a failure on the
  // character that caused it.
  direct.pubsetbuf(nullptr, 0);
  direct.attach(&unbuffered);
  std::ostream out(&direct);
  out << 'x';
  EXPECT_TRUE(out.good());
  // The second write is refused; the short count makes the stream set its bad bit.
  out << 'y';
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(direct.sputc('y'), traits::eof()) << "failed until a seek";
}

// Upper-cases when reading and lower-cases when writing, so that the
// buffer's conversion paths run.
class CaseFacet : public std::codecvt<char, char, std::mbstate_t> {
 protected:
  result do_in(state_type&, const char* from, const char* from_end, const char*& from_next,
               char* to, char* to_end, char*& to_next) const override {
    while (from < from_end && to < to_end)
      *to++ = static_cast<char>(std::toupper(static_cast<unsigned char>(*from++)));
    from_next = from;
    to_next = to;
    // partial tells the caller that input is left because the output range is full.
    return from == from_end ? ok : partial;
  }
  result do_out(state_type&, const char* from, const char* from_end, const char*& from_next,
                char* to, char* to_end, char*& to_next) const override {
    while (from < from_end && to < to_end)
      *to++ = static_cast<char>(std::tolower(static_cast<unsigned char>(*from++)));
    from_next = from;
    to_next = to;
    return from == from_end ? ok : partial;
  }
  // Tells callers that a conversion does take place, unlike the standard char to char facet.
  bool do_always_noconv() const noexcept override { return false; }
  // One byte per character, so the buffer treats the width as fixed and seeks by any offset stay
  // allowed.
  int do_encoding() const noexcept override { return 1; }
};

TEST(FileBuf, ConvertsThroughTheLocaleFacet) {
  TempFolder dir;
  const std::string path = dir / "c.txt";
  // The locale takes over the facet and deletes it, so the test does not.
  const std::locale converting(std::locale::classic(), new CaseFacet);
  std::string text;
  // Mixed case gives both directions something to change, and the text of 16890 characters fills a
  // 4096-character buffer several times.
  for (int i = 0; i < 1000; ++i) text += "Line " + std::to_string(i) + " OF TEXT\n";
  {
    FileBuf buf;
    // Set before the first read or write, while the buffer can still change its facet.
    buf.pubimbue(converting);
    ASSERT_TRUE(buf.open(path.c_str(), om::out | om::trunc | om::binary));
    std::ostream out(&buf);
    out << text;
  }
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The file's bytes are read without the facet, so they show what the writing side produced.
  EXPECT_EQ(read_bytes(path), lower);

  FileBuf buf;
  buf.pubimbue(converting);
  ASSERT_TRUE(buf.open(path.c_str(), om::in | om::binary));
  std::istream in(&buf);
  std::string first;
  in >> first;
  EXPECT_EQ(first, "LINE");
  // The blank after the word was seen but not taken.
  EXPECT_EQ(in.tellg(), std::streampos(4));
  // A byte offset and a character offset are the same here, because the facet keeps one byte per
  // character.
  in.seekg(5000);
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string rest(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(rest, upper.substr(5000));
}

// Runs the same random operations on a FileBuf and a std::filebuf and
// compares every result and the files at the end. Switching between reading
// and writing always goes through a seek, as both buffers require.
void run_differential(unsigned seed, int small_buffer) {
  // Names the run in every failure message, so that it can be repeated with the same seed.
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " buffer " << small_buffer);
  TempFolder dir;
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::string initial = pattern(static_cast<std::size_t>(pick(0, 6000)));
  write_bytes(dir / "ours.bin", initial);
  write_bytes(dir / "theirs.bin", initial);

  // Declared before the two buffers, so that the arrays outlive them.
  char our_chars[16], their_chars[16];
  FileBuf ours;
  std::filebuf theirs;
  // 0 leaves both with their default buffers; other values must not exceed the 16 characters of
  // the arrays.
  if (small_buffer) {
    ours.pubsetbuf(our_chars, small_buffer);
    theirs.pubsetbuf(their_chars, small_buffer);
  }
  ASSERT_NE(ours.open((dir / "ours.bin").c_str(), om::in | om::out | om::binary), nullptr);
  ASSERT_NE(theirs.open(dir / "theirs.bin",
                        std::ios_base::in | std::ios_base::out | std::ios_base::binary),
            nullptr);

  // What both buffers were last doing. The steps below use it to pick only operations that are
  // allowed without a seek.
  enum { idle, reading, writing } state = idle;
  // An upper limit for the file's size: it grows with every write, even one that overwrites, so
  // seeks may also land past the end.
  int bound = static_cast<int>(initial.size());
  bool last_bumped = false;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const int op = pick(0, 9);
    bool bumped = false;
    if (op <= 1 && state != reading) {
      std::string s = pattern(static_cast<std::size_t>(pick(1, 700)));
      // A random tail of the pattern, at least one character long, so that writes do not all begin
      // with the same bytes.
      s = s.substr(static_cast<std::size_t>(pick(0, static_cast<int>(s.size()) - 1)));
      ASSERT_EQ(ours.sputn(s.data(), static_cast<std::streamsize>(s.size())),
                theirs.sputn(s.data(), static_cast<std::streamsize>(s.size())));
      bound += static_cast<int>(s.size());
      state = writing;
    } else if (op == 2 && state != reading) {
      const char c = static_cast<char>(pick(0, 255));
      ASSERT_EQ(ours.sputc(c), theirs.sputc(c));
      bound += 1;
      state = writing;
    } else if (op == 3 && state != writing) {
      // Up to 5000 characters, so a single read can be longer than a 4096-character buffer.
      const int n = pick(1, 5000);
      std::string a(static_cast<std::size_t>(n), '\0'), b(static_cast<std::size_t>(n), '\0');
      const auto got = ours.sgetn(a.data(), n);
      ASSERT_EQ(got, theirs.sgetn(b.data(), n));
      ASSERT_EQ(a, b);
      state = reading;
    } else if (op == 4 && state != writing) {
      // Peeking first keeps the bumped character in the get area, where
      // both buffers can unget it; at the start of a refilled area ours
      // gives end of file while the standard one reads the file again.
      ASSERT_EQ(ours.sgetc(), theirs.sgetc());
      const int a = ours.sbumpc();
      ASSERT_EQ(a, theirs.sbumpc());
      // At the end of the file no character was taken, so there is nothing to unget.
      bumped = a != traits::eof();
      state = reading;
    } else if (op == 5 && last_bumped) {
      ASSERT_EQ(ours.sungetc(), theirs.sungetc());
    } else if (op == 6) {
      // This also seeks while text is pending, which takes the path inside the put area whenever
      // the target lies there.
      const int target = pick(0, bound);
      ASSERT_EQ(ours.pubseekpos(target), theirs.pubseekpos(target));
      state = idle;
    } else if (op == 7) {
      ASSERT_EQ(ours.pubseekoff(0, std::ios_base::cur), theirs.pubseekoff(0, std::ios_base::cur));
    } else if (op == 8) {
      const int way = pick(0, 2);
      int off;
      std::ios_base::seekdir dir_way;
      if (way == 0) {
        // Reaches slightly below 0, so that refused seeks are compared too. The range from the end
        // below does the same.
        off = pick(-5, bound);
        dir_way = std::ios_base::beg;
      } else if (way == 1) {
        off = pick(-200, 200);
        dir_way = std::ios_base::cur;
      } else {
        off = pick(-bound - 5, 0);
        dir_way = std::ios_base::end;
      }
      const auto a = ours.pubseekoff(off, dir_way);
      ASSERT_EQ(a, theirs.pubseekoff(off, dir_way)) << off << " way " << way;
      // A zero move from the current place only tells where the reader
      // stands; ours goes on reading and still needs a seek to write.
      const bool only_told = way == 1 && off == 0 && state == reading;
      // After a refused seek the old state is kept, so the steps that follow do not switch
      // direction.
      if (a != std::streampos(-1) && !only_told) state = idle;
    } else if (op == 9 && state != reading) {
      ASSERT_EQ(ours.pubsync(), theirs.pubsync());
    }
    // An unget is allowed only straight after a bump, so two never follow each other.
    last_bumped = bumped;
  }
  // Both must be closed before the comparison, as text may still be waiting in their put areas.
  ASSERT_NE(ours.close(), nullptr);
  ASSERT_NE(theirs.close(), nullptr);
  EXPECT_EQ(read_bytes(dir / "ours.bin"), read_bytes(dir / "theirs.bin"));
}

TEST(FileBuf, BehavesLikeTheStandardFileBuffer) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    run_differential(seed, 0);
    // With 7 characters nearly every operation crosses the end of the buffer.
    run_differential(seed, 7);
    // A failed ASSERT leaves only run_differential, so the loop has to stop by itself.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace orvan::io
