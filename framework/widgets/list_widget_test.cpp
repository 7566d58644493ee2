/*
 * Tests the list widget by direct calls, by mouse events sent through a WidgetManager and by
 * comparing a drawing with a stored image. The ListTest fixture links two columns that share one
 * listener, and the listener writes its calls down as text so that their order can be checked too.
 * ListMouseTest places both columns side by side in a manager whose host records the cursor ids.
 * The two tests at the end use lists without a listener.
 */
#include "framework/widgets/list_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

using widgettest::BoxFont;
using widgettest::Log;
using widgettest::Take;

// Each entry carries the list id, because both columns write to the same log.
class RecordingListListener : public ListListener {
 public:
  Log log;
  void OnListClicked(int listId, int line, int count) override {
    log.push_back("clicked " + std::to_string(listId) + " " + std::to_string(line) + " c" +
                  std::to_string(count));
  }
  void OnListRemoved(int listId) override { log.push_back("removed " + std::to_string(listId)); }
  void OnListHighlightChanged(int listId, int oldIndex, int newIndex) override {
    log.push_back("highlight " + std::to_string(listId) + " " + std::to_string(oldIndex) + " " +
                  std::to_string(newIndex));
  }
};

// Stores the requested cursors in order, so that a repeated or missing request shows up.
class CursorHost : public WidgetHost {
 public:
  std::vector<int> cursors;
  void SetCursorId(int cursorId) override { cursors.push_back(cursorId); }
};

std::vector<std::wstring> Lines(ListWidget& list) { return list.lines; }

class ListTest : public ::testing::Test {
 protected:
  ListTest() {
    // Two columns of one table; line height 20.
    names.itemHeight = 20;
    counts.itemHeight = 20;
    // Both directions are needed: calls on the second column find the first through prev, and the
    // loops then go along next.
    names.next = &counts;
    counts.prev = &names;
  }
  // Font and listener are declared before the lists because the list constructors take their
  // addresses and ask the font for its height.
  BoxFont font;
  RecordingListListener listener;
  ListWidget names{1, &font, &listener};
  ListWidget counts{2, &font, &listener};
};

TEST_F(ListTest, SortedInsertReachesTheLinkedColumn) {
  names.AddLine(L"a", false);
  names.AddLine(L"c", false);
  // The second column holds "-" in both rows until these calls replace it.
  counts.SetLine(0, L"1");
  counts.SetLine(1, L"3");
  EXPECT_EQ(names.AddLine(L"b", true), 1);
  // No text is larger than "d", so it is appended after a, b and c.
  EXPECT_EQ(names.AddLine(L"d", true), 3);
  EXPECT_EQ(names.AddLine(L"ab", true), 1);  // a prefix is the smaller
  EXPECT_EQ(Lines(names), (std::vector<std::wstring>{L"a", L"ab", L"b", L"c", L"d"}));
  EXPECT_EQ(Lines(counts), (std::vector<std::wstring>{L"1", L"-", L"-", L"3", L"-"}));
  EXPECT_EQ(counts.lineColors.size(), 5u);
  // Adding through the second column fills the first with "-".
  EXPECT_EQ(counts.AddLine(L"9", false), 5);
  EXPECT_EQ(names.GetLine(5), L"-");
}

TEST_F(ListTest, SortKeysArePaddedWithZeros) {
  // Adding through the second column leaves "-" in the first, which the next two calls overwrite.
  for (const wchar_t* count : {L"12", L"7"}) counts.AddLine(count, false);
  names.SetLine(0, L"x");
  names.SetLine(1, L"y");
  counts.sortKeyWidth = 3;
  EXPECT_EQ(counts.GetSortKey(0), L"012");
  // Compares "012" with "007", so 7 comes first.
  counts.SortLines(true);
  EXPECT_EQ(Lines(counts), (std::vector<std::wstring>{L"7", L"12"}));
  EXPECT_EQ(Lines(names), (std::vector<std::wstring>{L"y", L"x"}));  // the rows moved together
  counts.sortKeyWidth = 0;
  // Without padding the texts compare by character, and "12" comes before "7" because '1' is less
  // than '7'.
  counts.SortLines(true);
  EXPECT_EQ(Lines(counts), (std::vector<std::wstring>{L"12", L"7"}));
  // The first column's key carries the next one's: ascending by name, then count.
  names.SetLine(0, L"x");
  names.SetLine(1, L"x");
  EXPECT_EQ(names.GetSortKey(0), L"x12");
  names.nextKeyFirst = true;
  EXPECT_EQ(names.GetSortKey(1), L"7x");
  // The keys are now "12x" and "7x"; descending puts "7x" first, so the equal names follow their
  // counts.
  names.SortLines(false);
  EXPECT_EQ(Lines(counts), (std::vector<std::wstring>{L"7", L"12"}));
}

TEST_F(ListTest, RemovingKeepsTheSelectionNumberAndTheBarCounts) {
  ScrollbarWidget bar(9, &names);
  names.scrollbar = &bar;
  bar.ResizeScrollbar(0, 0, 16, 200);
  // (208 - 8) / 20 gives ten rows, and Resize hands that number to the bar.
  names.Resize(0, 0, 100, 208);
  EXPECT_DOUBLE_EQ(names.pageSize, 10.0);
  EXPECT_DOUBLE_EQ(bar.pageSize, 10.0);
  for (int i = 0; i < 14; ++i) names.AddLine(L"line", false);
  EXPECT_EQ(bar.maxValue, 14);
  names.SetSelect(5);
  EXPECT_EQ(counts.selectionIndex, 5);
  names.RemoveLine(2);
  // The selection is a row number, so removing row 2 above it does not shift it.
  EXPECT_EQ(names.selectionIndex, 5);
  EXPECT_EQ(counts.GetLineCount(), 13);
  EXPECT_EQ(bar.maxValue, 13);
  names.RemoveLine(-1);  // no line: only the bar is told
  EXPECT_EQ(names.GetLineCount(), 13);
  names.SetLineColor(99, Color(1, 2, 3));  // out of range: ignored
  // All rows have the same text, so the first match, row 0, is coloured in both columns.
  names.SetLineColorByText(L"line", Color(1, 2, 3));
  EXPECT_EQ(counts.lineColors[0], Color(1, 2, 3));
  names.RemoveAll();
  EXPECT_EQ(bar.maxValue, 0);
  EXPECT_EQ(counts.selectionIndex, -1);
  EXPECT_EQ(counts.GetLineCount(), 0);
  // A list no higher than a line and its margins shows one line.
  names.Resize(0, 0, 100, 28);
  EXPECT_DOUBLE_EQ(names.pageSize, 1.0);
}

TEST_F(ListTest, TheBarScrollsTheWholeChainAndTheWheelStepsByFive) {
  ScrollbarWidget bar(9, &names);
  names.scrollbar = &bar;
  bar.ResizeScrollbar(0, 0, 16, 200);
  names.Resize(0, 0, 100, 208);
  // Thirty rows with a page of ten let the bar go up to 20, enough for the wheel step below.
  for (int i = 0; i < 30; ++i) names.AddLine(L"line", false);
  names.MouseWheel(-1);
  EXPECT_EQ(bar.value, 5);
  EXPECT_EQ(names.position, 5);
  EXPECT_EQ(counts.position, 5);
  names.MouseWheel(1);
  // The bar is already at 0, so this step would reach -5 and is clamped.
  names.MouseWheel(1);
  EXPECT_EQ(names.position, 0);
  // The second column passes the position on only to those after it.
  counts.OnScrollPosition(9, 7);
  EXPECT_EQ(names.position, 0);
  EXPECT_EQ(counts.position, 7);
}

class ListMouseTest : public ListTest {
 protected:
  // The mouse area is mapped onto itself, so the coordinates in these tests are widget
  // coordinates. The first column covers x from 0 to 99, the second from 100 to 199.
  void SetUp() override {
    manager.SetMouseRemap(Rect(0, 0, 300, 300), Rect(0, 0, 300, 300));
    names.Resize(0, 0, 100, 208);
    counts.Resize(100, 0, 100, 208);
    for (int i = 0; i < 6; ++i) names.AddLine(L"row", false);
    manager.AddWidget(&names);
    manager.AddWidget(&counts);
  }
  // The fixture owns the lists, so they are taken out of the manager while both still exist.
  void TearDown() override { manager.RemoveAllWidgets(); }
  CursorHost host;
  WidgetManager manager{&host};
};

TEST_F(ListMouseTest, HighlightFollowsTheMouseThroughTheChain) {
  // The 4 is the top margin. Offsets 5, 25 and 30 divided by 20 fall in rows 0, 1 and 1.
  manager.MouseMove(10, 4 + 5);
  manager.MouseMove(10, 4 + 25);
  manager.MouseMove(10, 4 + 30);  // the same line: nothing
  manager.MouseMove(150, 250);    // off both lists
  EXPECT_EQ(Take(listener.log), (Log{"highlight 1 -1 0", "highlight 2 -1 0", "highlight 1 0 1",
                                     "highlight 2 0 1", "highlight 1 1 -1", "highlight 2 1 -1"}));
  // One cursor request for each change of row, not one for each column: hand, hand, then arrow on
  // leaving.
  EXPECT_EQ(host.cursors, (std::vector<int>{1, 1, 0}));
  // Below the last line: no highlight.
  manager.MouseMove(10, 4 + 6 * 20 + 1);
  EXPECT_EQ(names.highlightIndex, -1);
  // The top margin is line 0: the position is truncated toward zero after the sum.
  for (int y : {0, 3}) {
    // Clears the highlight first, so that each y has to set row 0 by itself.
    manager.MouseMove(10, 4 + 6 * 20 + 1);
    // For y = 0 the sum is (0 - 4) / 20 = -0.2, which truncates to 0.
    manager.MouseMove(10, y);
    EXPECT_EQ(names.highlightIndex, 0) << y;
  }
}

TEST_F(ListMouseTest, ClicksReportTheHighlightedLine) {
  manager.MouseMove(10, 4 + 4 * 20 + 3);
  Take(listener.log);
  manager.MouseDown(10, 4 + 4 * 20 + 3, 1);
  manager.MouseUp(10, 4 + 4 * 20 + 3, 1);
  manager.MouseDown(10, 4 + 4 * 20 + 3, 2);
  manager.MouseUp(10, 4 + 4 * 20 + 3, 2);
  manager.MouseMove(10, 200);  // below the lines
  // Drops the earlier clicks and the lost highlight, leaving only what the next press would add.
  Take(listener.log);
  manager.MouseDown(10, 200, 1);
  manager.MouseUp(10, 200, 1);
  EXPECT_EQ(Take(listener.log), Log{});
  EXPECT_EQ(names.selectionIndex, -1);  // the owner selects
  manager.RemoveWidget(&counts);
  EXPECT_EQ(Take(listener.log), (Log{"removed 2"}));
}

TEST_F(ListMouseTest, ClickCountsReachTheListener) {
  manager.MouseMove(10, 4 + 4 * 20 + 3);
  Take(listener.log);
  manager.MouseDown(10, 4 + 4 * 20 + 3, 2);
  manager.MouseUp(10, 4 + 4 * 20 + 3, 2);
  // A count of -1 given to the manager reaches the listener as one click.
  manager.MouseDown(10, 4 + 4 * 20 + 3, -1);
  manager.MouseUp(10, 4 + 4 * 20 + 3, -1);
  EXPECT_EQ(Take(listener.log), (Log{"clicked 1 4 c2", "clicked 1 4 c1"}));
}

// Covers the choices Draw makes. In the left list row 0 has its own colour, row 1 is selected and
// row 2 is highlighted without a bar. The right list is right-aligned, has a highlight bar and no
// outline.
TEST(ListLook, LinesSelectionHighlightAndJustification) {
  BoxFont font;
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 140, 80, 0xFF000000);
  ListWidget list(1, &font, nullptr);
  list.itemHeight = 14;
  list.Resize(0, 0, 60, 70);
  for (const wchar_t* line : {L"one", L"two", L"three", L"four", L"five", L"six"})
    list.AddLine(line, false);
  list.SetLineColor(0, Color(200, 0, 0));
  list.SetSelect(1);
  list.SetHighlight(2, false);
  // With 14 pixel rows this moves the text up by 7 pixels, so row 0 is partly clipped.
  list.position = 0.5;  // half a line scrolled
  Graphics g(&screen);
  g.Translate(2, 2);
  list.Draw(&g);
  ListWidget right(2, &font, nullptr);
  right.itemHeight = 14;
  right.justification = 2;
  right.highlightBar = true;
  right.drawOutline = false;
  right.Resize(0, 0, 60, 40);
  right.AddLine(L"ab", false);
  right.AddLine(L"abcd", false);
  right.SetHighlight(1, false);
  Graphics g2(&screen);
  g2.Translate(70, 2);
  right.Draw(&g2);
  drawtest::ExpectMatchesGolden(screen, "list.png");
}

TEST(ListAlone, OptimalSizeAndFindLine) {
  BoxFont font;
  ListWidget list(1, &font, nullptr);  // the font's height: 10
  EXPECT_EQ(list.itemHeight, 10);
  list.AddLine(L"abc", false);
  list.AddLine(L"abcdef", false);
  // The six letters of the longest line measure 36 in this font.
  EXPECT_EQ(list.GetOptimalWidth(), 36 + 16);
  EXPECT_EQ(list.GetOptimalHeight(), 28);
  EXPECT_EQ(list.FindLine(L"abcdef"), 1);
  EXPECT_EQ(list.FindLine(L"ABC"), -1);
}

}  // namespace
}  // namespace Quib
