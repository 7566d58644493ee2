#include "tandel/widgets/table_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "libs/core/dimensions2.h"
#include "platform/testing/captured_warnings.h"
#include "platform/testing/temp_folder.h"
#include "tandel/controls/control.h"
#include "tandel/spots/basic_spot.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;

class TableLayoutTest : public ::testing::Test {
 protected:
  // Each test writes its own file: documents are kept per file name.
  std::string layout_file(const std::string& tables) {
    static int count = 0;
    const std::string path = folder / ("layout" + std::to_string(++count) + ".xml");
    std::ofstream(path, std::ios::binary) << "<layouts>" << tables << "</layouts>";
    return path;
  }

  static std::unique_ptr<BasicSpot> spot(int width, int height) {
    auto s = std::make_unique<BasicSpot>();
    s->set_dimensions(Dimensions2<int>(width, height));
    return s;
  }

  platform::test_support::TempFolder folder;
};

TEST_F(TableLayoutTest, ARegionTooNarrowGrowsItsColumnsStepByStep) {
  // Columns of 10, 20 and 10 (a padding) under a region "a" over the first
  // two, whose item is 37 wide: 7 short over 2 columns, ceil(7 / 2) = 4.
  const std::string file = layout_file(
      "<t position=\"10 20\">"
      "<r><c cn=\"a\"/><c cn=\"a\"/><c cn=\"b\"/></r>"
      "<r><c cn=\"p\"/><c cn=\"q\"/><c cn=\"r\" padding_left=\"10\"/></r>"
      "</t>");
  TableLayout table(file, "layouts/t");
  auto a = spot(37, 6), p = spot(10, 3), q = spot(20, 3);
  table.set_spot(a.get(), "a");
  table.set_spot(p.get(), "p");
  table.set_spot(q.get(), "q");
  table.layout();
  EXPECT_EQ(table.region_rect("p"), (TableRegion{10, 26, 24, 29}));
  EXPECT_EQ(table.region_rect("q"), (TableRegion{24, 26, 48, 29}));
  // The column after the region keeps its right line: 8 narrower.
  EXPECT_EQ(table.region_rect("r"), (TableRegion{48, 26, 50, 29}));
  EXPECT_EQ(table.region_rect("a"), (TableRegion{10, 20, 48, 26}));
  EXPECT_EQ(table.region_rect("none"), TableRegion{});
  EXPECT_EQ(a->position(), Point2<int>(10, 20));
  EXPECT_EQ(q->position(), Point2<int>(24, 26));
  EXPECT_EQ(table.extent(), Point2<int>(49, 30));
}

TEST_F(TableLayoutTest, AlignmentAndPaddingOfRowsAndCells) {
  // Row "center", cell "left": left-aligned and centred vertically. "padding"
  // wins over "padding_left" whatever their order.
  const std::string file = layout_file(
      "<t>"
      "<r align=\"center\"><c cn=\"left\" align=\"left\"/><c cn=\"mid\"/><c cn=\"tall\"/></r>"
      "<r><c cn=\"pad\" padding_left=\"3\" padding=\"5\"/><c cn=\"empty\" padding=\"4\"/>"
      "<c cn=\"right\" align=\"right\"/></r>"
      "</t>");
  TableLayout table(file, "layouts/t");
  auto left = spot(4, 4), mid = spot(4, 4), tall = spot(30, 20), pad = spot(10, 2),
       right = spot(6, 2);
  table.set_spot(left.get(), "left");
  table.set_spot(mid.get(), "mid");
  table.set_spot(tall.get(), "tall");
  table.set_spot(pad.get(), "pad");
  table.set_spot(right.get(), "right");
  table.layout();
  // Column widths: 20 (pad: 10 + 5 + 5), 8 (the empty cell\"s padding), 30.
  EXPECT_EQ(left->position(), Point2<int>(0, 8));     // (20 - 0) / 2 + 0 - 4 / 2 = 8 down
  EXPECT_EQ(mid->position(), Point2<int>(22, 8));     // (28 - 20) / 2 + 20 - 2
  EXPECT_EQ(pad->position(), Point2<int>(5, 25));     // the empty cell makes the row 8 high
  EXPECT_EQ(right->position(), Point2<int>(52, 20));  // right-aligned in 28..58
  // The second row is 12 high: pad's item and its padding of 5 each way.
  EXPECT_EQ(table.region_rect("empty"), (TableRegion{20, 20, 28, 32}));
}

TEST_F(TableLayoutTest, MergedRowsAndControls) {
  const std::string file = layout_file(
      "<t><r><c cn=\"tall\" align=\"bottom\"/><c cn=\"x\"/></r><r><c cn=\"tall\"/><c "
      "cn=\"y\"/></r></t>");
  TableLayout table(file, "layouts/t");
  Control tall;
  tall.set_dimensions(Dimensions2<int>(5, 25));
  auto x = spot(5, 10), y = spot(5, 10);
  table.set_control(&tall, "tall");
  table.set_spot(x.get(), "x");
  table.set_spot(y.get(), "y");
  table.layout();
  // Rows of 10 and 10 are 5 short of 25: ceil(5 / 2) = 3, so the first row's
  // bottom line moves 3 and the second's 6.
  EXPECT_EQ(table.region_rect("tall"), (TableRegion{0, 0, 5, 26}));
  EXPECT_EQ(tall.position(), Point2<int>(0, 1));
  EXPECT_EQ(y->position(), Point2<int>(5, 13));
}

TEST_F(TableLayoutTest, EmptyMissingAndMalformedTables) {
  platform::test_support::CapturedWarnings warnings;
  const std::string file = layout_file(
      "<empty/>"
      "<long><r><c cn=\"a\"/></r><r><c cn=\"b\"/><c cn=\"c\"/><c cn=\"d\"/></r></long>");
  auto s = spot(3, 3);
  for (const char* path : {"layouts/empty", "layouts/missing"}) {
    TableLayout table(file, path);
    table.set_spot(s.get(), "a");
    table.layout();
    EXPECT_EQ(table.extent(), Point2<int>(0, 0)) << path;
  }
  EXPECT_TRUE(warnings.Texts().empty());
  // A row longer than the one above: the extra cells are left out, with a
  // warning, instead of linking to cells that do not exist.
  TableLayout table(file, "layouts/long");
  EXPECT_TRUE(warnings.Contains("more cells"));
  table.set_spot(s.get(), "c");
  table.layout();
  EXPECT_EQ(table.region_rect("c"), TableRegion{});
  table.set_spot(s.get(), "b");
  table.layout();
  EXPECT_EQ(table.extent(), Point2<int>(4, 4));
}

TEST_F(TableLayoutTest, ATableLetGoLaysItselfOut) {
  const std::string file =
      layout_file("<t position=\"7 9\"><r><c cn=\"a\" padding=\"2\"/></r></t>");
  auto s = spot(3, 3);
  s->set_position(Point2<int>(100, 100));
  {
    TableLayout table(file, "layouts/t");
    table.set_spot(s.get(), "a");
  }
  EXPECT_EQ(s->position(), Point2<int>(9, 11));
}

// A screen whose table outlives its items (declared before them) lets the
// table go last: it places only what is still there.
TEST_F(TableLayoutTest, ItemsThatWentBeforeTheTableAreLeftOut) {
  const std::string file = layout_file("<t><r><c cn=\"a\"/><c cn=\"b\"/><c cn=\"c\"/></r></t>");
  auto kept = spot(3, 3);
  kept->set_position(Point2<int>(100, 100));
  {
    TableLayout table(file, "layouts/t");
    {
      Control gone_control;
      gone_control.set_dimensions({50, 50});
      auto gone_spot = spot(40, 40);
      table.set_control(&gone_control, "a");
      table.set_spot(gone_spot.get(), "b");
      table.set_spot(kept.get(), "c");
    }
  }
  EXPECT_EQ(kept->position(), Point2<int>(0, 0));
  // A null item empties its cell.
  TableLayout table(file, "layouts/t");
  table.set_spot(kept.get(), "a");
  table.set_control(nullptr, "a");
  table.set_spot(kept.get(), "c");
  table.layout();
  EXPECT_EQ(table.extent(), Point2<int>(4, 4));  // only the spot in "c" counts
}

}  // namespace
}  // namespace orvan::tandel
