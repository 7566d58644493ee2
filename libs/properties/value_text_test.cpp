/*
 * Pins down the text forms of property values: the integer list scanner, the written forms, the
 * readers and the font lookup. Most cases are tables of text and expected result, and outputs are
 * filled with a marker value beforehand, so a test can tell a value that was written from one left
 * alone. The font test swaps the installed finder, which outlives a single call, and clears it
 * again at its end.
 */
#include "libs/properties/value_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "libs/properties/skin_fonts.h"

namespace orvan::properties {
namespace {

// The less obvious rows follow from the scanner's order of steps. "0x10" gives 0, spends the x as
// separator, then reads 10. "99999999999; 1" gives nothing, because a number out of range ends the
// read before the 1 is reached, while "1; 2147483648" keeps the 1 already stored.
TEST(ParseSeparatedIntList, ReadsNumbersSeparatedByOneNonBlankCharacter) {
  struct Case {
    const char* text;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"10; 20", {10, 20}},
      {"10,20", {10, 20}},
      {"  7 ;  -8 ; 9", {7, -8, 9}},
      // Blanks alone do not separate: the digit 2 is eaten as the separator.
      {"10 20", {10, 0}},
      {"1; 2; 3; 4; 5", {1, 2, 3, 4, 5}},
      {"12abc", {12}},
      {"abc", {}},
      {"", {}},
      {"5;", {5}},
      {"5;;6", {5}},
      {"99999999999; 1", {}},
      {"-2147483648;2147483647", {-2147483648, 2147483647}},
      {"1; 2147483648", {1}},
      {"+5; -0", {5, 0}},
      {"- 5", {}},
      {"0x10", {0, 10}},
      {"5\t;\n6", {5, 6}},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so a scanner that appended without clearing would fail every row, the
    // empty text included.
    std::vector<int> out{42};
    parse_separated_int_list(out, c.text);
    EXPECT_EQ(out, c.expected) << '"' << c.text << '"';
  }
  // A null text counts as an empty one, and the old contents are still cleared.
  std::vector<int> out{1};
  parse_separated_int_list(out, nullptr);
  EXPECT_TRUE(out.empty());
}

// Five is a minimum width, not a limit: 123456 keeps all its six digits.
TEST(ToPaddedString, FillsToFiveDigitsAndKeepsLongerNumbers) {
  EXPECT_EQ(to_padded_string(7), "00007");
  EXPECT_EQ(to_padded_string(0), "00000");
  EXPECT_EQ(to_padded_string(12345), "12345");
  EXPECT_EQ(to_padded_string(123456), "123456");
}

// Six significant digits are kept, so 999999.5 rounds up to a seventh digit and turns into
// "1e+06". The literal 2.5e-45 is stored as the nearest float, twice the smallest denormal, hence
// "2.8026e-45".
TEST(PropertyText, WrittenForms) {
  EXPECT_EQ(to_property_text(-12), "-12");
  EXPECT_EQ(to_property_text(0.5f), "0.5");
  EXPECT_EQ(to_property_text(1.0f / 3.0f), "0.333333");
  EXPECT_EQ(to_property_text(1234567.0f), "1.23457e+06");
  // Every float in the stream's %g form, where rounding and exponents turn.
  for (const auto& [value, text] : std::vector<std::pair<float, const char*>>{
           {100000.0f, "100000"},
           {999999.5f, "1e+06"},
           {0.0001f, "0.0001"},
           {0.00001f, "1e-05"},
           {-0.0f, "-0"},
           {0.1f, "0.1"},
           {2.5e-45f, "2.8026e-45"},
           {3.4028235e38f, "3.40282e+38"},
           {std::numeric_limits<float>::infinity(), "inf"},
           {-std::numeric_limits<float>::infinity(), "-inf"}})
    EXPECT_EQ(to_property_text(value), text);
  EXPECT_EQ(to_property_text(true), "true");
  EXPECT_EQ(to_property_text(false), "false");
  EXPECT_EQ(to_property_text(math::Point2<int>(10, 20)), "10; 20");
  EXPECT_EQ(to_property_text(math::Vector2<int>(-1, 2)), "-1; 2");
  EXPECT_EQ(to_property_text(math::Dimensions2<int>(300, 200)), "300; 200");
  EXPECT_EQ(to_property_text(Quib::Color(255, 128, 0, 255)), "255; 128; 0; 255");
}

TEST(PropertyText, ScalarReadsNeverReject) {
  int i = -1;
  EXPECT_TRUE(read_property_text("12abc", i));
  EXPECT_EQ(i, 12);
  // The value becomes 0 rather than staying 12: a text without a number is accepted as zero.
  EXPECT_TRUE(read_property_text("abc", i));
  EXPECT_EQ(i, 0);
  float f = -1;
  EXPECT_TRUE(read_property_text("2.5x", f));
  EXPECT_FLOAT_EQ(f, 2.5f);
  bool b = true;
  for (const char* text : {"True", "TRUE", "1", "yes", " true", ""}) {
    // Set back to true on each round, so the false seen below must come from the reader and not
    // from the round before.
    b = true;
    EXPECT_TRUE(read_property_text(text, b));
    EXPECT_FALSE(b) << text;
  }
  EXPECT_TRUE(read_property_text("true", b));
  EXPECT_TRUE(b);
}

TEST(PropertyText, PairsNeedExactlyTwoNumbers) {
  math::Point2<int> p(1, 1);
  EXPECT_TRUE(read_property_text("10; 20", p));
  EXPECT_EQ(p, math::Point2<int>(10, 20));
  // The blank is no separator: the digit 2 is, leaving 10 and 0.
  EXPECT_TRUE(read_property_text("10 20", p));
  EXPECT_EQ(p, math::Point2<int>(10, 0));
  // Differs from what the first numbers of the rejected texts would give, so a partial write of 5
  // or of 1 and 2 would show.
  p = math::Point2<int>(10, 20);
  EXPECT_FALSE(read_property_text("5", p));
  EXPECT_FALSE(read_property_text("1; 2; 3", p));
  EXPECT_EQ(p, math::Point2<int>(10, 20));
  math::Dimensions2<int> d(0, 0);
  EXPECT_TRUE(read_property_text("3,4", d));
  EXPECT_EQ(d, math::Dimensions2<int>(3, 4));
}

// Runs each text through both readers. Only five integers tell them apart: the strict one rejects
// them, the setter drops the fifth. "1 2 3" fails in both because the 2 is spent as separator,
// leaving just 1 and 3.
TEST(PropertyText, ColourStrictAndSetterForms) {
  struct Case {
    const char* text;
    bool value_ok;
    Quib::Color value;
    bool setter_ok;
    Quib::Color setter;
  };
  const Quib::Color unchanged(9, 9, 9, 9);
  const Case cases[] = {
      {"1; 2; 3", true, {1, 2, 3, 255}, true, {1, 2, 3, 255}},
      {"1; 2; 3; 4", true, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
      {"1; 2; 3; 4; 5", false, unchanged, true, {1, 2, 3, 4}},
      {"1; 2", false, unchanged, false, unchanged},
      {"1 2 3", false, unchanged, false, unchanged},
  };
  for (const Case& c : cases) {
    Quib::Color value = unchanged;
    EXPECT_EQ(read_property_text(c.text, value), c.value_ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    Quib::Color setter = unchanged;
    EXPECT_EQ(read_setter_text(c.text, setter), c.setter_ok) << c.text;
    EXPECT_EQ(setter, c.setter) << c.text;
  }
}

TEST(SkinFonts, LookUpGoesThroughTheInstalledFinder) {
  Quib::Font* font = nullptr;
  set_font_finder({});
  EXPECT_TRUE(read_property_text("title", font));
  EXPECT_EQ(font, nullptr);

  // An arbitrary address that is only compared, never dereferenced, so no real font is needed.
  auto* fake = reinterpret_cast<Quib::Font*>(0x1000);
  std::vector<std::string> asked;
  set_font_finder([&](const std::string& id) -> Quib::Font* {
    asked.push_back(id);
    return id == "title" ? fake : nullptr;
  });
  EXPECT_TRUE(read_property_text("title", font));
  EXPECT_EQ(font, fake);
  EXPECT_TRUE(read_property_text("missing", font));
  EXPECT_EQ(font, nullptr);
  // The first lookup is absent, as it ran before this finder was installed. The miss is listed, so
  // an unknown identifier reaches the finder and its null is handed on.
  EXPECT_EQ(asked, (std::vector<std::string>{"title", "missing"}));
  // The finder refers to the locals asked and fake, so it has to be removed before they go out of
  // scope.
  set_font_finder({});
  EXPECT_FALSE(has_font_finder());
}

}  // namespace
}  // namespace orvan::properties
