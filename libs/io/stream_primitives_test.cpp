/*
 * Checks the primitive encodings from both sides: the bytes written are compared with a layout
 * spelled out by hand, then read back and compared with the original values. Further tests feed
 * hand-made bytes that are too short, carry the empty marker or announce more text than follows,
 * and look at both the stream's state and the destination. The last ones use a buffer that cannot
 * seek and one with a write limit.
 */
#include "libs/io/stream_primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "libs/io/refs_test_support.h"
#include "platform/code_page.h"

namespace orvan::io::refs_test {
namespace {

// The negative enumerator shows that the sign survives being stored as an unsigned word.
enum class Weather : std::int32_t { sunny = 1, rain = -3 };

TEST(StreamPrimitives, EncodingsByteForByte) {
  Written w;
  OStream& out = w.out();
  out << true << 'x' << std::int32_t{-2} << std::uint32_t{0x01020304} << 1.5f << Weather::rain;
  write_raw8(out, Point{3, -1});
  out << std::string("ab") << std::wstring(L"\u00e9\uffffz") << "" << std::string();
  // Signed values appear as their two's complement words: -2 is 0xFFFFFFFE, rain (-3) is
  // 0xFFFFFFFD, and the point is the words 3 and 0xFFFFFFFF. The wide text counts 3 units but
  // takes 6 bytes. Its bytes include zeros, so the literal needs an explicit length.
  const std::string expected = Bytes()
                                   .header()
                                   .text(std::string("\x01x", 2))
                                   .u32(0xFFFFFFFE)
                                   .u32(0x01020304)
                                   .u32(0x3FC00000)
                                   .u32(0xFFFFFFFD)
                                   .u32(3)
                                   .u32(0xFFFFFFFF)
                                   .u32(2)
                                   .text("ab")
                                   .u32(3)
                                   .text(std::string("\xe9\x00\xff\xff\x7a\x00", 6))
                                   .u32(0)
                                   .u32(0);
  EXPECT_EQ(w.bytes(), expected);

  Reading r(w.bytes());
  bool flag = false;
  char c = 0;
  std::int32_t i = 0;
  std::uint32_t u = 0;
  float f = 0;
  Weather weather = Weather::sunny;
  Point p;
  // The strings start out filled, so a reader that skipped clearing on a zero length would be
  // noticed.
  std::string narrow = "old", empty1 = "x", empty2 = "y";
  std::wstring wide;
  r.in() >> flag >> c >> i >> u >> f >> weather;
  read_raw8(r.in(), p);
  r.in() >> narrow >> wide >> empty1 >> empty2;
  EXPECT_TRUE(stream_ok(r.in()));
  EXPECT_TRUE(flag);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(i, -2);
  EXPECT_EQ(u, 0x01020304u);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(weather, Weather::rain);
  EXPECT_EQ(p, (Point{3, -1}));
  EXPECT_EQ(narrow, "ab");
  EXPECT_EQ(wide, std::wstring(L"\u00e9\uffffz"));
  EXPECT_EQ(empty1, "");
  EXPECT_EQ(empty2, "");
  // The reads together consume exactly what was written, with no byte left over.
  EXPECT_EQ(r.position(), w.size());
}

TEST(StreamPrimitives, CharactersAboveTheBasicPlaneTravelAsSurrogatePairs) {
  // A player's name made from UTF-8 holds the pair; a wide literal holds the
  // whole character in one wchar_t. Both are written as the same units.
  std::wstring from_utf8;
  // The four bytes F0 9F 90 84 are the UTF-8 form of U+1F404.
  ASSERT_TRUE(platform::MultiByteToWide(platform::Utf8CodePage, "Mo \xF0\x9F\x90\x84!", from_utf8));
  const std::wstring pair = std::wstring(L"Mo ") + wchar_t{0xD83D} + wchar_t{0xDC04} + L"!";
  ASSERT_EQ(from_utf8, pair);
  std::wstring whole = L"Mo ";
  // This text has five elements where the pair form has six, yet both must be stored with a count
  // of 6.
  whole += static_cast<wchar_t>(0x1F404);
  whole += L"!";

  Written w;
  // 0x110000 is the first value past the Unicode range, so it is replaced by the single unit
  // 0xFFFD.
  w.out() << from_utf8 << whole << std::wstring(1, static_cast<wchar_t>(0x110000));
  const std::string units =
      Bytes().u32(6).text(std::string("M\0o\0 \0\x3D\xD8\x04\xDC!\0", 12)).str();
  EXPECT_EQ(w.bytes(), Bytes().header().text(units).text(units).u32(1).text("\xFD\xFF").str());

  Reading r(w.bytes());
  std::wstring first, second, third;
  r.in() >> first >> second >> third;
  EXPECT_TRUE(stream_ok(r.in()));
  EXPECT_EQ(first, pair);
  // Reading does not restore the single wchar_t: the whole character comes back as its two halves.
  EXPECT_EQ(second, pair);
  EXPECT_EQ(third, std::wstring(1, wchar_t{0xFFFD}));
}

TEST(StreamPrimitives, EmptyMarkerTakesOnlyItsLengthWord) {
  // The 17 directly behind the two markers would be misread if either string took any bytes beyond
  // its length word.
  const std::string bytes = Bytes().header().u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(17).str();
  Reading r(bytes);
  std::string narrow = "keep?";
  std::wstring wide = L"keep?";
  std::int32_t after = 0;
  r.in() >> narrow >> wide >> after;
  EXPECT_EQ(narrow, "");
  EXPECT_EQ(wide, L"");
  EXPECT_EQ(after, 17);
  EXPECT_EQ(r.in().rdstate(), Stream::goodbit);
}

TEST(StreamPrimitives, LossAloneDoesNotStopReadingButEndOfFileDoes) {
  Reading r(Bytes().header().u32(5).u32(6).str(), 0);
  std::int32_t value = 0;
  r.in().setstate(Stream::lossbit);
  r.in() >> value;
  EXPECT_EQ(value, 5);
  EXPECT_EQ(r.in().rdstate(), Stream::lossbit);
  // setstate adds bits to those already set, so lossbit has to be cleared before end of file is
  // tried alone.
  r.in().clear();
  r.in().setstate(Stream::eofbit);
  value = 99;
  r.in() >> value;
  // The 6 is still unread in the buffer, so it is the state that stops this read and not a lack of
  // data.
  EXPECT_EQ(value, 99);
  EXPECT_EQ(r.in().rdstate(), Stream::eofbit | Stream::failbit);
  EXPECT_EQ(stream_ok(r.in()), nullptr);
}

TEST(StreamPrimitives, ShortReadsLeaveTheValueAndFail) {
  struct Case {
    const char* name;
    std::string tail;
  };
  // Each tail is too short for its type: 3 bytes of 4, 5 of 8, and none of 1.
  const Case cases[] = {{"int32", "\1\2\3"}, {"raw8", "\1\2\3\4\5"}, {"bool", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading r(Bytes().header().text(c.tail).str(), 0);
    // Held as a std::string so that the comparisons below look at the text and not at pointers.
    const std::string which = c.name;
    if (which == "int32") {
      std::int32_t v = 7;
      r.in() >> v;
      EXPECT_EQ(v, 7);
    } else if (which == "raw8") {
      Point p{1, 2};
      read_raw8(r.in(), p);
      EXPECT_EQ(p, (Point{1, 2}));
    } else {
      bool b = true;
      r.in() >> b;
      EXPECT_TRUE(b);
    }
    EXPECT_EQ(r.in().rdstate(), Stream::eofbit | Stream::failbit);
  }
}

TEST(StreamPrimitives, LengthsLargerThanTheRestAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    bool wide;
  };
  // 0xFFFFFFFE is the largest length that is not the empty marker. In the third case the cut at 9
  // leaves 5 text bytes where 3 units need 6. In the last, a count doubled in 32 bits would wrap
  // to 2 and be satisfied by "ab".
  const Case cases[] = {
      {"narrow, 4 GB", Bytes().u32(0xFFFFFFFE).text("abc"), false},
      {"narrow, one too many", Bytes().u32(4).text("abc"), false},
      {"wide, twice the bytes", Bytes().u32(3).text("abcdef").str().substr(0, 9), true},
      {"wide, count beyond 2 GB", Bytes().u32(0x80000001).text("ab"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading r(Bytes().header().text(c.bytes).str(), 0);
    std::string narrow = "x";
    std::wstring wide = L"x";
    if (c.wide) {
      r.in() >> wide;
    } else {
      r.in() >> narrow;
    }
    EXPECT_TRUE(r.in().fail());
    // The string being read was emptied before its length was looked at, while the other keeps its
    // "x".
    EXPECT_EQ(narrow, c.wide ? "x" : "");
    EXPECT_EQ(wide, c.wide ? L"" : L"x");
  }
}

TEST(StreamPrimitives, StreamThatCannotTellItsEndReadsStringsInPieces) {
  std::string text(200000, 'q');
  // One odd character deep in the text reveals pieces put back in the wrong order, which a uniform
  // text would hide.
  text[150000] = 'Z';
  const std::string stored =
      Bytes().header(0).u32(static_cast<std::uint32_t>(text.size())).text(text).str();
  {
    MemoryBuf buf(stored);
    buf.seekable = false;
    IStream in(&buf);
    in.read_header();
    std::string back;
    in >> back;
    EXPECT_EQ(back, text);
    EXPECT_EQ(in.rdstate(), Stream::goodbit);
  }
  {
    // A length far beyond the data fails when the data runs out.
    MemoryBuf buf(Bytes().header(0).u32(0xFFFFFF00).text("abc"));
    buf.seekable = false;
    IStream in(&buf);
    in.exceptions(0);
    in.read_header();
    std::string back = "x";
    in >> back;
    // The rest cannot be measured in advance here, so the failure comes from running out of bytes,
    // and the three that were there must not reach the caller.
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(back, "");
  }
}

TEST(StreamPrimitives, WritesStopOnceTheStreamFailed) {
  MemoryBuf buf;
  // Past the header there is room for the 4-byte length word and 2 of the 6 characters, so the
  // failure falls inside the text.
  buf.write_limit = Stream::header_size + 6;
  OStream out(&buf);
  out.exceptions(0);
  out.write_header();
  out << std::string("abcdef");
  EXPECT_EQ(out.rdstate(), Stream::eofbit | Stream::failbit);
  // Taken after the failure, so the comparison below covers just the three later writes.
  const std::size_t size = buf.bytes().size();
  out << std::int32_t{1} << true << std::wstring(L"zz");
  EXPECT_EQ(buf.bytes().size(), size);
}

}  // namespace
}  // namespace orvan::io::refs_test
