#include "tandel/spots/word_wrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/random.h"
#include "tandel/spots/spot_test_support.h"
#include "tandel/spots/text_spot.h"

namespace orvan::tandel {
namespace {

using math::Point2;

struct WrapCase {
  const char* name;
  std::wstring text;
  int width;
  Point2<int> first_line_offset;
  bool break_words;
  std::vector<std::wstring> lines;
  std::vector<Point2<int>> offsets;
};

// Widths with the test font: "one two" 28 (kerning "wo" -1), "three" 20,
// "abcd" 16, "m" 6.
const std::vector<WrapCase>& wrap_cases() {
  static const std::vector<WrapCase> cases = {
      {"one_two_three",
       L"one two three",
       28,
       {0, 0},
       true,
       {L"one two", L"three"},
       {{0, 0}, {0, 0}}},
      {"long_broken", L"abcdefghij", 17, {0, 0}, true, {L"abcd", L"efgh", L"ij"}, {}},
      {"long_unbroken", L"ab abcdefghij cd", 17, {0, 0}, false, {L"ab", L"abcdefghij", L"cd"}, {}},
      {"blank_line", L"a\n\nb", 40, {0, 0}, true, {L"a", L"", L"b"}, {}},
      {"first_line_offset",
       L"one two\nthree four",
       30,
       {5, 3},
       true,
       {L"one", L"two", L"three", L"four"},
       {{5, 0}, {0, 0}, {5, 3}, {0, 0}}},
      {"wider_char", L"mm", 5, {0, 0}, true, {L"", L"m", L"m"}, {}},
      {"trailing_feed", L"ab\n", 40, {0, 0}, true, {L"ab"}, {}},
      // The word carried past a space is measured again on its new line.
      {"carried_word", L"i mmmmm", 23, {0, 0}, true, {L"i", L"mmm", L"mm"}, {}},
      {"carried_word_unbroken", L"i mmmmm", 23, {0, 0}, false, {L"i", L"mmmmm"}, {}},
  };
  return cases;
}

class WordWrapTest : public testing::Test {
 protected:
  spot_test::FontApp app_;
  std::unique_ptr<Quib::ImageFont> font_ = spot_test::make_test_font(app_, "word_wrap");
};

TEST_F(WordWrapTest, TableOfCases) {
  ASSERT_EQ(font_->StringWidth(L"one two"), 28);
  for (const WrapCase& c : wrap_cases()) {
    SCOPED_TRACE(c.name);
    const WrappedText wrapped =
        wrap_text(font_.get(), c.text, c.width, c.first_line_offset, c.break_words);
    std::vector<std::wstring> lines;
    for (const WrappedLine& line : wrapped.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines);
    for (std::size_t i = 0; i < c.offsets.size() && i < wrapped.lines.size(); ++i)
      EXPECT_EQ(wrapped.lines[i].offset, c.offsets[i]) << i;
  }
}

// Joining the lines with the characters dropped between them gives the text
// back: a dropped character is one space or one line feed, and a line broken
// inside a word drops nothing. No line is wider than the limit unless it
// cannot be broken.
TEST_F(WordWrapTest, LinesAndDroppedSeparatorsRebuildTheText) {
  std::vector<WrapCase> cases = wrap_cases();
  const std::wstring prose =
      L"the farm wakes at dawn when the hens call and the old mill turns\n"
      L"water runs  under the bridge\n\nmmmmmmmmmmmmmmmm and a longwordthatneverends here";
  for (int width : {1, 7, 20, 33, 60, 200})
    for (bool breaking : {true, false})
      cases.push_back({"prose", prose, width, {4, 2}, breaking, {}, {}});
  // Random texts of short and long words, narrow and wide letters.
  platform::srand(85);
  const wchar_t letters[] = L"immmaw  \n";
  for (int k = 0; k < 200; ++k) {
    std::wstring text;
    const int length = platform::rand() % 40;
    for (int j = 0; j < length; ++j) text += letters[platform::rand() % 9];
    cases.push_back({"random",
                     text,
                     5 + platform::rand() % 40,
                     {platform::rand() % 8, 0},
                     platform::rand() % 2 == 0,
                     {},
                     {}});
  }
  for (const WrapCase& c : cases)
    for (const bool balanced : {false, true}) {
    SCOPED_TRACE(std::string(c.name) + " \"" + std::string(c.text.begin(), c.text.end()) +
                 "\" width " + std::to_string(c.width) + (c.break_words ? " breaking" : "") +
                 (balanced ? " balanced" : ""));
    const WrappedText wrapped =
        wrap_text(font_.get(), c.text, c.width, c.first_line_offset, c.break_words, balanced);
    // Evening the lines out never adds one.
    EXPECT_EQ(wrapped.lines.size(),
              wrap_text(font_.get(), c.text, c.width, c.first_line_offset, c.break_words).lines.size());
    std::wstring rebuilt;
    for (const WrappedLine& line : wrapped.lines) {
      const int gap = line.start - static_cast<int>(rebuilt.size());
      ASSERT_TRUE(gap == 0 || gap == 1) << gap;
      if (gap == 1) {
        const wchar_t dropped = c.text[rebuilt.size()];
        ASSERT_TRUE(dropped == L' ' || dropped == L'\n');
        rebuilt += dropped;
      }
      rebuilt += line.text;
      const int right = line.offset.x() + font_->StringWidth(line.text);
      if (right > c.width) {
        const bool unbreakable =
            c.break_words ? line.text.size() <= 1 : line.text.find(L' ') == std::wstring::npos;
        EXPECT_TRUE(unbreakable) << "line too wide: "
                                 << std::string(line.text.begin(), line.text.end());
      }
    }
    if (rebuilt.size() + 1 == c.text.size()) rebuilt += c.text.back();  // a final line feed
    EXPECT_EQ(rebuilt, c.text);
    }
}

// Balanced breaks, with the test font: "aa bb cc dd ee" 52 wide, "aa bb cc"
// 30, "a b" 11, "cccccccc" 32, "b cccccccc" 39.
TEST_F(WordWrapTest, BalancedBreaksAvoidALoneLastWord) {
  const std::vector<WrapCase> cases = {
      {"lone_word_evened", L"aa bb cc dd ee", 45, {0, 0}, true, {L"aa bb cc", L"dd ee"}, {}},
      {"one_line_kept", L"aa bb cc dd ee", 52, {0, 0}, true, {L"aa bb cc dd ee"}, {}},
      {"short_kept", L"one two", 200, {0, 0}, true, {L"one two"}, {}},
      // The narrowest width for two lines still ends on a long word: the
      // word before it goes down when both fit the width.
      {"word_moved_down", L"a b cccccccc", 40, {0, 0}, true, {L"a", L"b cccccccc"}, {}},
      {"no_room_to_move", L"a b cccccccc", 38, {0, 0}, true, {L"a b", L"cccccccc"}, {}},
      {"long_unbroken", L"ab abcdefghij cd", 17, {0, 0}, false, {L"ab", L"abcdefghij", L"cd"}, {}},
      // "i" is narrow: three lines of at most 14.
      {"long_broken", L"abcdefghij", 17, {0, 0}, true, {L"abc", L"def", L"ghij"}, {}},
      // The first line's offset counts in its width.
      {"feeds_kept",
       L"aa bb cc dd ee\naa bb cc dd ee",
       50,
       {5, 3},
       true,
       {L"aa bb", L"cc dd ee", L"aa bb", L"cc dd ee"},
       {{5, 0}, {0, 0}, {5, 3}, {0, 0}}},
      {"blank_line", L"a\n\nb", 40, {0, 0}, true, {L"a", L"", L"b"}, {}},
      {"trailing_feed", L"aa bb cc dd ee\n", 45, {0, 0}, true, {L"aa bb cc", L"dd ee"}, {}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WrappedText wrapped = wrap_text(font_.get(), c.text, c.width, c.first_line_offset, c.break_words, true);
    std::vector<std::wstring> lines;
    for (const WrappedLine& line : wrapped.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines);
    for (std::size_t i = 0; i < c.offsets.size() && i < wrapped.lines.size(); ++i)
      EXPECT_EQ(wrapped.lines[i].offset, c.offsets[i]) << i;
    int widest = 0;
    for (const WrappedLine& line : wrapped.lines)
      widest = std::max(widest, line.offset.x() + font_->StringWidth(line.text));
    EXPECT_EQ(wrapped.size.width(), widest);
  }
}

TEST_F(WordWrapTest, BlockSizeCountsOffsetsAndSpacing) {
  // Lines "one" at (5, 0), "two", "three" at (5, 3), "four"; height 8, spacing 1.
  const WrappedText wrapped = wrap_text(font_.get(), L"one two\nthree four", 30, {5, 3}, true);
  EXPECT_EQ(wrapped.size.width(), 25);
  EXPECT_EQ(wrapped.size.height(), 4 * 9 - 1 + 3);
  EXPECT_TRUE(wrap_text(nullptr, L"abc", 30, {0, 0}, true).lines.empty());
  const WrappedText empty = wrap_text(font_.get(), L"", 30, {0, 0}, true);
  EXPECT_TRUE(empty.lines.empty());
  EXPECT_EQ(empty.size.height(), 0);
}

}  // namespace
}  // namespace orvan::tandel
