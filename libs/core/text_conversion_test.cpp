/*
 * Checks returned counts, and that empty or unconvertible text leaves the destination with its
 * earlier content.
 */
#include "libs/core/text_conversion.h"

#include <gtest/gtest.h>

using namespace orvan;

TEST(TextConversion, EmptyAndFailuresLeaveDestination) {
  std::string n = "old";
  EXPECT_EQ(to_narrow(L"", n, cp_ansi), -1);
  EXPECT_EQ(n, "old");
  EXPECT_EQ(to_narrow(L"abc", 3, n, cp_ansi), 3);
  EXPECT_EQ(n, "abc");
  EXPECT_EQ(wide_to_multibyte(L"", n, cp_utf8), -1);
  EXPECT_EQ(n, "abc");
  // The count is in bytes, not characters: U+00E9 takes two in UTF-8.
  EXPECT_EQ(wide_to_multibyte(L"\u00e9", n, cp_utf8), 2);
  EXPECT_EQ(to_narrow_string(L""), "");
  EXPECT_EQ(to_narrow_string(L"x\u00ffy"), "x\xffy");
  std::wstring w = L"kept";
  string_to_wide("", w);
  EXPECT_EQ(w, L"kept");
  string_to_wide("\xe9t\xe9", w);
  EXPECT_EQ(w, L"\u00e9t\u00e9");
}

TEST(TextConversion, Utf8OfNonLatinTextAndAllBytesThroughAnsi) {
  std::string out;
  // The first character takes two bytes and the second three, which makes 5.
  EXPECT_EQ(wide_to_multibyte(L"\u0416\u4E2D", out, cp_utf8), 5);
  EXPECT_EQ(out, "\xD0\x96\xE4\xB8\xAD");
  EXPECT_EQ(to_narrow(L"x", 1, out, 12345), -1);  // unknown code page
  EXPECT_EQ(out, "\xD0\x96\xE4\xB8\xAD");

  std::string bytes;
  // Bytes 1 to 255 each map to one wide character and back, so both directions must answer 255 and
  // nothing may be lost.
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  std::wstring wide;
  ASSERT_EQ(to_wide(bytes.data(), static_cast<int>(bytes.size()), wide), 255);
  std::string back;
  ASSERT_EQ(to_narrow(wide.data(), static_cast<int>(wide.size()), back, cp_ansi), 255);
  EXPECT_EQ(back, bytes);
}
