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
  EXPECT_EQ(wide_to_multibyte(L"\u00e9", n, cp_utf8), 2);
  EXPECT_EQ(to_narrow_string(L""), "");
  EXPECT_EQ(to_narrow_string(L"x\u00ffy"), "x\xffy");
  std::wstring w = L"kept";
  string_to_wide("", w);
  EXPECT_EQ(w, L"kept");
  string_to_wide("\xe9t\xe9", w);
  EXPECT_EQ(w, L"\u00e9t\u00e9");
}
