/*
 * Pins down the text helpers with literal inputs and expected results, edge cases above all. The
 * integer table is written as wide text and narrowed row by row, so that both parsers meet the
 * same cases. The parser tests preset the output to a value that a failed call has to treat in a
 * fixed way: ParseInt, ParseIntW and ParseDoubleW clear it, while ParseIntInRange leaves it alone.
 */
#include "framework/util/string_utils.h"
#include "framework/util/parse_int_in_range.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace Quib {
namespace {

TEST(StringUtils, CaseConversion) {
  EXPECT_EQ(ToUpper("MiXeD 1\\a.png"), "MIXED 1\\A.PNG");
  EXPECT_EQ(ToLower("MiXeD 1\\A.PNG"), "mixed 1\\a.png");
  // Relies on the default C locale, where only ASCII letters change case.
  EXPECT_EQ(ToUpper(std::string("\xE4\xFF", 2)),
            std::string("\xE4\xFF", 2));  // bytes above 127 stay
  EXPECT_EQ(ToUpperW(L"abc"), L"ABC");
}

TEST(StringUtils, NarrowWideRoundTripOfEveryByte) {
  std::string all;
  // Starts at byte 0, so the round trip also shows that an embedded zero does not end the text.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::wstring wide = WidenString(all);
  ASSERT_EQ(wide.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(static_cast<int>(wide[b]), b);
  EXPECT_EQ(NarrowString(wide), all);
  EXPECT_EQ(DisplayStringToString(StringToDisplayString(all)), all);
  EXPECT_EQ(DisplayStringToWString(L"x\u0100"), L"x\u0100");
  // A character outside the single-byte range makes the whole conversion fail.
  EXPECT_EQ(NarrowString(L"ab\u0100c"), "");
  EXPECT_EQ(NarrowString(L""), "");
}

TEST(StringUtils, TrimSpace) {
  EXPECT_EQ(TrimSpace("  a b \t\r\n"), "a b");
  EXPECT_EQ(TrimSpace(" \t\n "), "");
  EXPECT_EQ(TrimSpace(""), "");
  EXPECT_EQ(TrimSpace("x"), "x");
}

TEST(StringUtils, ParseIntTable) {
  // 4294967297 is 2^32 + 1 and wraps to 1, and 0xFFFFFFFF sets all 32 bits, which reads as -1. "-"
  // and "0x" have no digits to add but still count as success.
  struct Case {
    const wchar_t* text;
    bool ok;
    int value;
  } cases[] = {
      {L"0x1f", true, 31},       {L"0X0A", true, 10},      {L"-12", true, -12},
      {L"-", true, 0},           {L"0", true, 0},          {L"0x", true, 0},
      {L"0xFFFFFFFF", true, -1}, {L"4294967297", true, 1},  // wraps
      {L"+5", false, 0},         {L"1.5", false, 0},       {L"-0x10", false, 0},
      {L"00x1", false, 0},       {L"", false, 0},          {L"12a", false, 0},
      {L"x1", false, 0},         {L" 1", false, 0},        {L"1-", false, 0},
      {L"0xg", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects 12345, so a parser that forgot to write its output would be caught.
    int out = 12345;
    EXPECT_EQ(ParseIntW(c.text, &out), c.ok) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
    std::string narrow;
    // The cast loses nothing, because the rows hold only ASCII characters.
    for (const wchar_t* p = c.text; *p; ++p) narrow += static_cast<char>(*p);
    out = 12345;
    EXPECT_EQ(ParseInt(narrow, &out), c.ok) << narrow;
    EXPECT_EQ(out, c.value) << narrow;
  }
}

TEST(StringUtils, ParseIntInRangeTable) {
  // Unlike ParseInt, this parser refuses hexadecimal, even "0x5" whose value would be in range,
  // and has to notice overflow instead of wrapping. 9223372036854775808 is one above the largest
  // long long.
  struct Case {
    const char* text;
    long long low, high;
    bool ok;
  } cases[] = {
      {"0", 0, 10, true},
      {"10", 0, 10, true},
      {"-3", -5, 5, true},
      {"11", 0, 10, false},
      {"-1", 0, 10, false},
      {"-2147483648", 0, 1000000, false},
      {"2147483647", 0, 1000000, false},
      {"9223372036854775807", 0, 9223372036854775807LL, true},
      {"9223372036854775808", 0, 9223372036854775807LL, false},  // past every long long
      {"99999999999999999999999", -1, 1, false},
      {"", 0, 10, false},
      {"-", 0, 10, false},
      {"+5", 0, 10, false},
      {" 5", 0, 10, false},
      {"5 ", 0, 10, false},
      {"5x", 0, 10, false},
      {"0x5", 0, 10, false},
      {"1.0", 0, 10, false},
  };
  for (const Case& c : cases) {
    long long out = 12345;
    EXPECT_EQ(ParseIntInRange(c.text, c.low, c.high, &out), c.ok) << c.text;
    // Printing the number must give back its text, so a row that succeeds has to be in plain form;
    // "007" would not fit here.
    if (c.ok)
      EXPECT_EQ(std::to_string(out), c.text);
    else
      EXPECT_EQ(out, 12345) << c.text;
  }
}

TEST(StringUtils, ParseDoubleTable) {
  // Digits may be missing on either side of the point. The "-" row yields negative zero, which
  // compares equal to 0.
  struct Case {
    const wchar_t* text;
    bool ok;
    double value;
  } cases[] = {
      {L"1.5", true, 1.5}, {L"-2.25", true, -2.25}, {L"3.", true, 3},     {L".5", true, 0.5},
      {L"-", true, 0},     {L"42", true, 42},       {L"1.2.3", false, 0}, {L"1e5", false, 0},
      {L"+1", false, 0},   {L" 1", false, 0},       {L"", false, 0},      {L"1,5", false, 0},
  };
  for (const Case& c : cases) {
    double out = 99;
    EXPECT_EQ(ParseDoubleW(c.text, &out), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(out, c.value) << c.text;
  }
}

TEST(StringUtils, FormatWithThousands) {
  EXPECT_EQ(FormatWithThousands(0), L"0");
  EXPECT_EQ(FormatWithThousands(100), L"100");
  EXPECT_EQ(FormatWithThousands(999), L"999");
  EXPECT_EQ(FormatWithThousands(1000), L"1,000");
  EXPECT_EQ(FormatWithThousands(1234567), L"1,234,567");
  // Ten digits leave a first group of one, and the largest int must come through without overflow.
  EXPECT_EQ(FormatWithThousands(INT_MAX), L"2,147,483,647");
  EXPECT_EQ(FormatWithThousands(-5), L"");
}

TEST(StringUtils, FormatGrowsPastTheStackBuffer) {
  EXPECT_EQ(Format("%d-%s", 7, "x"), "7-x");
  // 160 characters are the most the stack buffer holds and 161 the first to need the heap. 5000
  // takes five doublings: 320, 640, 1280, 2560, 5120.
  for (size_t n : {159u, 160u, 161u, 200u, 5000u}) {
    std::string text(n, 'x');
    EXPECT_EQ(Format("%s", text.c_str()), text);
    std::wstring wide(n, L'y');
    EXPECT_EQ(FormatW(L"%ls", wide.c_str()), wide);
  }
  EXPECT_EQ(FormatW(L"%d %s", 3, "narrow"), L"3 narrow");
  // Past the largest buffer the text is cut.
  EXPECT_EQ(Format("%2000000d", 1).size(), 1310720u);
}

TEST(StringUtils, DecodeXmlEntities) {
  EXPECT_EQ(DecodeXmlEntities(L"&lt;a&gt; &amp; &quot;&apos;&nbsp;&cr;"), L"<a> & \"' \n");
  EXPECT_EQ(DecodeXmlEntities(L"&copy;x"), L"&x");   // unknown name: a lone '&'
  EXPECT_EQ(DecodeXmlEntities(L"&LT;"), L"&");       // names are case sensitive
  EXPECT_EQ(DecodeXmlEntities(L"a & b"), L"a & b");  // no ';' after it
  // The name b is unknown and vanishes with its ';', while the second '&' has no ';' after it and
  // is copied as it stands.
  EXPECT_EQ(DecodeXmlEntities(L"a&b;c&d"), L"a&c&d");
  EXPECT_EQ(DecodeXmlEntities(L"x & y;"), L"x &");  // the ';' may be far away
  EXPECT_EQ(DecodeXmlEntities(L""), L"");
}

TEST(StringUtils, FindNoCase) {
  EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6);
  // The try at 0 matches one letter and then fails, so the search must start over at 1.
  EXPECT_EQ(FindNoCase("aab", "AB"), 1);
  EXPECT_EQ(FindNoCase("abc", ""), 0);
  EXPECT_EQ(FindNoCase("", ""), -1);
  // The text ends before the sought one does, which is not a match.
  EXPECT_EQ(FindNoCase("abc", "abcd"), -1);
  EXPECT_EQ(FindNoCase("abc", "x"), -1);
}

}  // namespace
}  // namespace Quib
