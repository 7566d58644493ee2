#include "tandel/spots/text_spot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/memory_image_draw_test_support.h"
#include "tandel/spots/spot_test_support.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using math::Rect2;

constexpr uint32_t kBackground = 0xFF203040u;
const Quib::Color kInk(255, 200, 0, 255);

class TextSpotTest : public testing::Test {
 protected:
  std::unique_ptr<Quib::MemoryImage> draw(TextSpot& spot, int w, int h) {
    auto canvas = spot_test::make_canvas(w, h, kBackground);
    Quib::Graphics g(canvas.get());
    spot.draw(g);
    return canvas;
  }
  // The alignment case applied and the spot drawn in 48 x 30: the first ink
  // of each line (the lines' bars end on the row above the baseline, 9 apart)
  // is where the case says.
  struct AlignCase {
    int align, hor, ver;
    int first_x, second_x;  // left edge of each line's first glyph
    int top;                // top row of the block
  };
  void expect_aligned(TextSpot& spot, const AlignCase& c) {
    spot.set_align(c.align);
    spot.set_rect_alignment_hor(c.hor);
    spot.set_rect_alignment_ver(c.ver);
    auto canvas = draw(spot, 48, 30);
    auto first_ink = [&](int row) {
      for (int x = 0; x < 48; ++x)
        if (canvas->GetBits()[row * 48 + x] != kBackground) return x;
      return -1;
    };
    EXPECT_EQ(first_ink(c.top + 6), c.first_x);
    EXPECT_EQ(first_ink(c.top + 15), c.second_x);
  }
  void setup(TextSpot& spot, const std::wstring& text, int width) {
    spot.set_font(font_.get());
    spot.set_color(kInk);
    spot.set_rect(Rect2(Point2<int>(2, 2), Dimensions2<int>(width, 40)));
    spot.set_text(text);
  }
  spot_test::FontApp app_;
  std::unique_ptr<Quib::ImageFont> font_ = spot_test::make_test_font(app_, "text_spot");
};

// Each wrapping case drawn, compared with its golden.
TEST_F(TextSpotTest, WrappedTextsMatchTheirGoldens) {
  struct Case {
    const char* golden;
    std::wstring text;
    int width;
    Point2<int> first_line_offset;
    bool break_words;
    int lines;
  };
  const Case cases[] = {
      {"text_one_two_three.png", L"one two three", 28, {0, 0}, true, 2},
      {"text_long_broken.png", L"abcdefghij", 17, {0, 0}, true, 3},
      {"text_long_unbroken.png", L"ab abcdefghij cd", 17, {0, 0}, false, 3},
      {"text_blank_line.png", L"a\n\nb", 40, {0, 0}, true, 3},
      {"text_first_line_offset.png", L"one two\nthree four", 30, {5, 3}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    TextSpot spot;
    spot.set_break_words(c.break_words);
    spot.set_first_line_offset(c.first_line_offset);
    setup(spot, c.text, c.width);
    EXPECT_EQ(spot.line_count(), c.lines);
    auto canvas = draw(spot, 48, 44);
    Quib::drawtest::ExpectMatchesGolden(*canvas, c.golden);
  }
}

TEST_F(TextSpotTest, ShownAndFadingCharacters) {
  TextSpot spot;
  setup(spot, L"Hello world", 60);
  spot.set_shown_chars(5);
  spot.set_fading_chars(3, 0.5f);
  auto canvas = draw(spot, 64, 12);
  Quib::drawtest::ExpectMatchesGolden(*canvas, "text_hello_fading.png");
  // "Hello" is 5 + 4 + 2 + 2 + 4 = 17 wide: its bars are full colour, the
  // next glyphs ("w", "o") half alpha, nothing from x = 17 + 3 + 6 - 1 + 4 on.
  const uint32_t* bits = canvas->GetBits();
  const uint32_t full = bits[8 * 64 + 2];  // "H" bar, row 8 = baseline - 1
  EXPECT_EQ(full >> 24, 0xFFu);
  EXPECT_NE(full, kBackground);
  const uint32_t faded = bits[8 * 64 + 2 + 20];  // "w"
  EXPECT_NE(faded, full);
  EXPECT_NE(faded, kBackground);
  for (int x = 2 + 29; x < 64; ++x) EXPECT_EQ(bits[8 * 64 + x], kBackground) << x;

  // All shown, none fading: the whole text; both 0: nothing.
  spot.set_shown_chars(11);
  spot.set_fading_chars(0, 0.5f);
  auto whole = draw(spot, 64, 12);
  EXPECT_NE(whole->GetBits()[8 * 64 + 2 + 36], kBackground);  // "d"
  spot.set_shown_chars(0);
  auto none = draw(spot, 64, 12);
  for (int i = 0; i < 64 * 12; ++i) ASSERT_EQ(none->GetBits()[i], kBackground);
}

TEST_F(TextSpotTest, SetTextReplacesEscapes) {
  struct Case {
    std::wstring given;
    std::wstring stored;
  };
  const Case cases[] = {
      {L"a\\nb", L"a\nb"},
      {L"say &quot;hi&quot;", L"say \"hi\""},
      {L"a\\tb", L"a b"},
      {L"\\\\nn", L"\\\nn"},
  };
  for (const Case& c : cases) {
    TextSpot spot;
    int called = 0;
    spot.set_on_text_changed([&] { ++called; });
    spot.set_text(c.given);
    EXPECT_EQ(spot.text(), c.stored);
    EXPECT_EQ(called, 1);
  }
  TextSpot spot;
  setup(spot, L"a\\nb", 40);
  EXPECT_EQ(spot.line_count(), 2);
  EXPECT_EQ(spot.line(1), L"b");
  EXPECT_EQ(spot.line(2), L"");
  EXPECT_EQ(spot.line_offset(-1), Point2<int>(0, 0));
}

TEST_F(TextSpotTest, AlignmentAndPlacement) {
  // Lines "one two" (28) and "three" (20) in a spot 48 wide.
  const AlignCase cases[] = {
      {0, 0, 0, 0, 0, 0},   {1, 0, 0, 10, 14, 0}, {2, 0, 0, 20, 28, 0}, {0, 1, 0, 10, 10, 0},
      {0, 2, 0, 20, 20, 0}, {0, 0, 1, 0, 0, 6},   {0, 0, 2, 0, 0, 13},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.align << c.hor << c.ver);
    TextSpot spot;
    spot.set_font(font_.get());
    spot.set_color(kInk);
    spot.set_text(L"one two three");
    spot.set_rect(Rect2(Point2<int>(0, 0), Dimensions2<int>(28, 30)));
    EXPECT_EQ(spot.line_count(), 2);
    spot.set_dimensions(Dimensions2<int>(48, 30));  // wider: the lines stay the same
    expect_aligned(spot, c);
  }
}

// Evened lines keep the alignment and placement: in 48, "one two three"
// ends on "three" alone, so "two" goes down: "one" (12) over "two three" (36).
TEST_F(TextSpotTest, BalancedLinesKeepAlignmentAndPlacement) {
  const AlignCase cases[] = {
      {0, 0, 0, 0, 0, 0},   {1, 0, 0, 18, 6, 0}, {2, 0, 0, 36, 12, 0}, {0, 1, 0, 6, 6, 0},
      {0, 2, 0, 12, 12, 0}, {0, 0, 1, 0, 0, 6},  {0, 0, 2, 0, 0, 13},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.align << c.hor << c.ver);
    TextSpot spot;
    spot.set_balanced_lines(true);
    spot.set_font(font_.get());
    spot.set_color(kInk);
    spot.set_text(L"one two three");
    spot.set_rect(Rect2(Point2<int>(0, 0), Dimensions2<int>(48, 30)));
    ASSERT_EQ(spot.line_count(), 2);
    EXPECT_EQ(spot.line(0), L"one");
    EXPECT_EQ(spot.line(1), L"two three");
    expect_aligned(spot, c);
  }
}

TEST_F(TextSpotTest, UpdateLayoutTakesTheTextBlockSize) {
  TextSpot spot;
  setup(spot, L"one two", 200);
  spot.update_layout();
  EXPECT_EQ(spot.dimensions(), Dimensions2<int>(28, 8));
  EXPECT_EQ(spot.line_count(), 1);
  EXPECT_EQ(spot.text_size(), Dimensions2<int>(28, 8));

  // The first-line offset's y counts only after a line feed.
  spot.set_first_line_offset(Point2<int>(4, 6));
  spot.set_text(L"one\ntwo");
  spot.update_layout();
  EXPECT_EQ(spot.dimensions(), Dimensions2<int>(4 + 13, 8 + 1 + 6 + 8));
  EXPECT_EQ(spot.line_offset(0), Point2<int>(4, 0));
  EXPECT_EQ(spot.line_offset(1), Point2<int>(4, 6));
}

TEST_F(TextSpotTest, UpdateLayoutDrawsTheLayoutItMeasured) {
  TextSpot spot;
  setup(spot, L"abcdefghij ab cd", 17);
  spot.set_break_words(false);
  spot.update_layout();
  EXPECT_EQ(spot.dimensions(), Dimensions2<int>(font_->StringWidth(L"abcdefghij"), 3 * 8 + 2));
  EXPECT_EQ(spot.text_size(), spot.dimensions());
  auto canvas = draw(spot, 50, 40);
  ASSERT_EQ(spot.line_count(), 3);
  EXPECT_EQ(spot.line(1), L"ab");
  EXPECT_EQ(spot.line(2), L"cd");
  // The third line is drawn: ink below the second line's rows.
  bool third_drawn = false;
  for (int y = 2 + 2 * 9; y < 2 + 3 * 9 && !third_drawn; ++y)
    for (int x = 0; x < 50; ++x) third_drawn |= canvas->GetBits()[y * 50 + x] != kBackground;
  EXPECT_TRUE(third_drawn);
}

TEST_F(TextSpotTest, NothingWithoutFontOrText) {
  TextSpot spot;
  spot.set_rect(Rect2(Point2<int>(0, 0), Dimensions2<int>(30, 10)));
  spot.set_text(L"abc");
  EXPECT_EQ(spot.line_count(), 0);
  auto canvas = draw(spot, 30, 10);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(canvas->GetBits()[i], kBackground);
}

}  // namespace
}  // namespace orvan::tandel
