#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"

namespace Quib {
namespace {

struct DrawCall {
  std::wstring text;
  int x;
  int y;
  Color color;
};

// Every character 10 pixels wide; ascent 8, height 10. Records what it draws.
class FixedFont : public Font {
 public:
  FixedFont() {
    ascent = 8;
    height = 10;
  }
  std::vector<DrawCall> calls;
  int StringWidth(const std::wstring& text) override { return static_cast<int>(text.size()) * 10; }
  void DrawString(Graphics*, int x, int y, const std::wstring& text, const Color& color,
                  const Rect&) override {
    if (!text.empty()) calls.push_back({text, x, y, color});
  }
  Font* Clone() override { return new FixedFont(*this); }
};

class GraphicsTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target.width = 400;
    target.height = 400;
    g = std::make_unique<Graphics>(&target);
    g->SetFont(&font);
    g->SetColor(Color(10, 20, 30, 200));
  }
  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> out;
    for (const DrawCall& c : font.calls) out.push_back(c.text);
    return out;
  }
  Image target;
  FixedFont font;
  std::unique_ptr<Graphics> g;
};

TEST_F(GraphicsTextTest, LineColourCodes) {
  EXPECT_EQ(g->DrawTextLine(L"a^^b", 0, 0, 0, -1, true, 0, -1, -1), 30);
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"a^b"});

  font.calls.clear();
  EXPECT_EQ(g->DrawTextLine(L"a^FF0000^b", 5, 7, 0, -1, true, 0, -1, -1), 20);
  ASSERT_EQ(font.calls.size(), 2u);
  EXPECT_EQ(font.calls[0].color, Color(10, 20, 30, 200));
  EXPECT_EQ(font.calls[1].color, Color(255, 0, 0, 200));
  EXPECT_EQ(font.calls[1].x, 15);
  EXPECT_EQ(font.calls[1].y, 7);
  // The last code's colour stays on the context.
  EXPECT_EQ(g->GetColor(), Color(255, 0, 0, 200));

  font.calls.clear();
  EXPECT_EQ(g->DrawTextLine(L"ab^12ff", 0, 0, 0, -1, true, 0, -1, -1), 20);
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"ab"});

  // "oldclr" is the colour argument; another word after "o" is black; bad digits count 0.
  font.calls.clear();
  g->DrawTextLine(L"^oldclr^x^oddity^y^zz00fF^w", 0, 0, 0, -1, true, 0, -1, 0x00AABBCC);
  ASSERT_EQ(font.calls.size(), 3u);
  EXPECT_EQ(font.calls[0].color, Color(0xAA, 0xBB, 0xCC, 200));
  EXPECT_EQ(font.calls[1].color, Color(0, 0, 0, 200));
  EXPECT_EQ(font.calls[2].color, Color(0, 0, 0xFF, 200));

  // Without colour codes the text is drawn as it is.
  font.calls.clear();
  g->colorCodes = false;
  EXPECT_EQ(g->DrawTextLine(L"a^^b", 0, 0, 0, -1, true, 0, -1, -1), 40);
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"a^^b"});
}

TEST_F(GraphicsTextTest, LineJustificationAndRange) {
  g->DrawTextLine(L"abc", 100, 0, 51, 0, true, 0, -1, -1);
  g->DrawTextLine(L"abc", 100, 0, 51, 1, true, 0, -1, -1);
  g->DrawTextLine(L"abcdef", 100, 0, 51, 2, true, 2, 3, -1);
  ASSERT_EQ(font.calls.size(), 3u);
  EXPECT_EQ(font.calls[0].x, 110);
  EXPECT_EQ(font.calls[1].x, 121);
  EXPECT_EQ(font.calls[2].x, 100);
  EXPECT_EQ(font.calls[2].text, L"cde");
  // Measuring draws nothing.
  EXPECT_EQ(g->DrawTextLine(L"abcdef", 0, 0, 0, 0, false, 4, 10, -1), 20);
  EXPECT_EQ(font.calls.size(), 3u);
}

TEST_F(GraphicsTextTest, ClippedLineStopsAtMaxChars) {
  EXPECT_EQ(g->DrawTextLineClipped(L"abcdefghij", 0, 0, 0, -1, true, 3, 4, -1, 5), 20);
  EXPECT_EQ(Texts(), std::vector<std::wstring>{L"de"});
  EXPECT_EQ(g->DrawTextLineClipped(L"abcdefghij", 0, 0, 0, -1, true, 3, 4, -1, 3), -1);
  EXPECT_EQ(font.calls.size(), 1u);
}

TEST_F(GraphicsTextTest, WordWrapBreaksAtSpacesAndInsideLongWords) {
  int maxWidth = -1;
  const int h =
      g->DrawWordWrapped(Rect(20, 30, 55, 0), L"aaa bb  ccccccc d", -1, -1, &maxWidth, -1, nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"aaa", L"bb ", L"ccccc", L"cc d"}));
  std::vector<int> ys;
  for (const DrawCall& c : font.calls) ys.push_back(c.y);
  EXPECT_EQ(ys, (std::vector<int>{38, 48, 58, 68}));
  EXPECT_EQ(font.calls[0].x, 20);
  EXPECT_EQ(h, 2 + 68 - 30);  // descent + offset of the last line
  // The widest line drawn: "aaa" 30, "bb " 30, "ccccc" 50, "cc d" 40.
  EXPECT_EQ(maxWidth, 50);
}

TEST_F(GraphicsTextTest, WordWrapNewlinesIndentAndLastLineWidth) {
  int last = 25;
  int maxWidth = 0;
  const int h = g->DrawWordWrapped(Rect(0, 0, 100, 0), L"ab\ncd\n", 12, -1, &maxWidth, -1, &last);
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"ab", L"cd"}));
  EXPECT_EQ(font.calls[0].x, 25);  // the first line is indented
  EXPECT_EQ(font.calls[1].x, 0);
  EXPECT_EQ(font.calls[1].y, 8 + 12);
  // The trailing newline counts one more line and leaves a last line of width 0.
  EXPECT_EQ(h, 2 + 8 + 3 * 12 - 12);
  EXPECT_EQ(last, 0);
}

TEST_F(GraphicsTextTest, WordWrapMaxCharsDrawsOnlyThePrefix) {
  int maxWidth = 0;
  const int h =
      g->DrawWordWrapped(Rect(0, 0, 35, 0), L"aaa bbb ccc", -1, -1, &maxWidth, 5, nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"aaa", L"b"}));
  // Lines broken at spaces still count; the last line starting past the limit does not.
  EXPECT_EQ(h, 2 + 8 + 10);
  // A line without a break position that starts past the limit ends the scan.
  font.calls.clear();
  g->DrawWordWrapped(Rect(0, 0, 25, 0), L"abcdefgh", -1, -1, &maxWidth, 3, nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"ab", L"c"}));
}

TEST_F(GraphicsTextTest, WordWrapColourCodesHaveNoWidthAndColourIsRestored) {
  const Color entry = g->GetColor();
  g->DrawWordWrapped(Rect(0, 0, 40, 0), L"^00FF00^ab^^c ^oldclr^de", -1, -1, nullptr, -1, nullptr);
  ASSERT_EQ(font.calls.size(), 2u);
  EXPECT_EQ(font.calls[0].text, L"ab^c");
  EXPECT_EQ(font.calls[0].color, Color(0, 255, 0, 200));
  EXPECT_EQ(font.calls[1].text, L"de");
  EXPECT_EQ(font.calls[1].color, Color(10, 20, 30, 200));
  EXPECT_EQ(g->GetColor(), entry);
}

TEST_F(GraphicsTextTest, WrappedHeightBreaksBetweenCharacters) {
  int maxWidth = 0;
  EXPECT_EQ(g->GetWordWrappedHeight(25, L"abcdefgh", -1, &maxWidth), 2 + 8 + 30);
  EXPECT_EQ(maxWidth, 20);
  // Narrower than one character: one character per line.
  EXPECT_EQ(g->GetWordWrappedHeight(5, L"abc", -1, &maxWidth), 2 + 8 + 20);
  EXPECT_EQ(g->GetWordWrappedHeight(100, L"", -1, &maxWidth), 2 + 8 - 10);
}

TEST_F(GraphicsTextTest, WrappedWidthIsTheWidestLineDrawn) {
  struct Case {
    const wchar_t* text;
    int indent;  // the last line width passed in, -1 for none
    int expected;
  } cases[] = {
      {L"ab\ncd", -1, 20},         {L"abc\nd", -1, 30}, {L"ab cd", -1, 50},  // fits on one line
      {L"abcdefgh ab", -1, 80},                                              // broken at the space
      {L"ab\ncd", 25, 45},          // the indent counted once
      {L"abcdef ghijklm", 25, 85},  // broken at the space after an indent
  };
  for (const Case& c : cases) {
    int maxWidth = -1;
    int last = c.indent;
    g->DrawWordWrapped(Rect(0, 0, 100, 0), c.text, -1, -1, &maxWidth, -1,
                       c.indent < 0 ? nullptr : &last);
    EXPECT_EQ(maxWidth, c.expected) << c.text << " indent " << c.indent;
  }
  int maxWidth = -1;
  g->GetWordWrappedHeight(100, L"ab\ncd", -1, &maxWidth);
  EXPECT_EQ(maxWidth, 20);
}

TEST_F(GraphicsTextTest, ExtremeArgumentsStayInRange) {
  // Limits whose differences overflow int: a limit below the start draws nothing.
  EXPECT_EQ(g->DrawTextLineClipped(L"abc", 0, 0, 0, -1, true, 1, 2, -1, INT_MIN), -1);
  EXPECT_TRUE(font.calls.empty());
  // A width far below the text's pushes the line to the smallest x.
  g->DrawTextLine(L"abc", 0, 0, INT_MIN, 1, true, 0, -1, -1);
  g->DrawTextLine(L"abc", -10, 0, INT_MIN, 0, true, 0, -1, -1);
  ASSERT_EQ(font.calls.size(), 2u);
  EXPECT_EQ(font.calls[0].x, INT_MIN);
  EXPECT_EQ(font.calls[1].x, -10 + (INT_MIN - 30LL) / 2);
}

TEST_F(GraphicsTextTest, NoFontDrawsNothing) {
  g->SetFont(nullptr);
  g->DrawString(L"abc", 0, 0);
  EXPECT_EQ(g->DrawTextLine(L"abc", 0, 0, 0, -1, true, 0, -1, -1), 0);
  EXPECT_EQ(g->GetWordWrappedHeight(100, L"abc", -1, nullptr), 0);
}

}  // namespace
}  // namespace Quib
