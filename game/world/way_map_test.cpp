/*
 * Tests the walk grid through its public methods, mostly on one 33 x 41 field and by comparing the
 * full list of blocked nodes. Routes are checked twice: on small cases with the answer written
 * out, and on random grids against model_route, a slower search that shares no code with the grid.
 * Records are checked by writing a grid and reading it back, and by Record, which lays out the
 * bytes by hand so that one field at a time can be made wrong. Tests that need random numbers seed
 * the generator first, since it is shared state.
 */
#include "game/world/way_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/record_file.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

using math::Dimensions2;
using math::Point2;
using Node = WayMap::NodeIndex;
using Path = WayMap::Path;

// 800 / 25 + 1 = 33 columns and 600 / 15 + 1 = 41 rows. The larger cell side is 25, so in the
// tests below radius 10 means k = 0, 30 means k = 1 and 60 means k = 2.
WayMap field_grid() {
  WayMap grid;
  grid.resize(800, 600, 25, 15);
  return grid;
}

// A rectangle of no size lying on a node starts and ends at that node, so it adds one block there
// and nowhere else. Calling it twice stacks two.
void block(WayMap& grid, int c, int r) {
  grid.mark_rect(grid.cell_to_point(c, r), Dimensions2<int>(0, 0));
}

// Lists column by column, then by row. Expected lists have to be built in the same order, because
// the vectors are compared element by element. A node with a negative count is listed too.
std::vector<Node> blocked_nodes(const WayMap& grid) {
  std::vector<Node> out;
  for (int c = 0; c < grid.columns(); ++c)
    for (int r = 0; r < grid.rows(); ++r)
      if (!grid.is_free(c, r)) out.push_back({c, r});
  return out;
}

TEST(WayMap, FieldSizeAndCellConversions) {
  WayMap grid = field_grid();
  EXPECT_EQ(grid.columns(), 33);
  EXPECT_EQ(grid.rows(), 41);
  // 37 / 25 + 0.5 = 1.98 and 12 / 15 + 0.5 = 1.3, both truncated to 1.
  EXPECT_EQ(grid.point_to_cell(37, 12), (Node{1, 1}));
  EXPECT_EQ(grid.cell_to_point(1, 1), Point2<int>(25, 15));
  EXPECT_TRUE(blocked_nodes(grid).empty());
}

TEST(WayMap, EmptyGridDoesNothing) {
  WayMap grid;
  EXPECT_EQ(grid.add_object(Point2<int>(10, 10), 30), -1);
  EXPECT_FALSE(grid.is_area_free(0, 0, 0));
  EXPECT_FALSE(grid.is_free(0, 0));
  // Neither this nor the removal has a result to compare; they have to return without touching the
  // cells, of which there are none.
  grid.mark_rect(Point2<int>(0, 0), Dimensions2<int>(50, 50));
  grid.remove_object(0);
  Path path;
  EXPECT_FALSE(WayMap::find_path(path, grid, {0, 0}, {0, 0}));
  // With no cell size there is nothing to divide by, so any point answers the default node.
  EXPECT_EQ(grid.point_to_cell(37, 12), (Node{0, 0}));
  // Cell sizes that give no grid.
  grid.resize(800, 600, 0, 15);
  EXPECT_EQ(grid.columns(), 0);
}

TEST(WayMap, RectanglesIncludeNodesOnTheirEdges) {
  struct Case {
    const char* what;
    Point2<int> position;
    Dimensions2<int> size;
    int c0, c1, r0, r1;  // expected blocked block; c0 > c1 when none
  };
  // In the second case the start is ceil(1 / 25) = 1 and ceil(1 / 15) = 1, the end 50 / 25 = 2 and
  // 30 / 15 = 2. In the fourth, 790 / 25 rounds up to 32 and 590 / 15 to 40, the last column and
  // row.
  const Case cases[] = {
      {"corner 50 x 50", {0, 0}, {50, 50}, 0, 2, 0, 3},
      {"start rounds up", {1, 1}, {49, 29}, 1, 2, 1, 2},
      {"negative start clipped", {-100, -100}, {110, 110}, 0, 0, 0, 0},
      {"past the far edge clipped", {790, 590}, {500, 500}, 32, 32, 40, 40},
      {"between nodes: nothing", {26, 16}, {10, 10}, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WayMap grid = field_grid();
    grid.mark_rect(c.position, c.size);
    std::vector<Node> expected;
    for (int col = c.c0; col <= c.c1; ++col)
      for (int row = c.r0; row <= c.r1; ++row) expected.push_back({col, row});
    EXPECT_EQ(blocked_nodes(grid), expected);
    // The second mark brings the counts to 2, so one unmark must leave the same nodes blocked. A
    // map of plain flags would fail here.
    grid.mark_rect(c.position, c.size);
    grid.unmark_rect(c.position, c.size);
    EXPECT_EQ(blocked_nodes(grid), expected);
    grid.unmark_rect(c.position, c.size);
    EXPECT_TRUE(blocked_nodes(grid).empty());
  }
}

TEST(WayMap, ObjectsBlockASquareUntilRemoved) {
  WayMap grid = field_grid();
  const int a = grid.add_object(Point2<int>(100, 150), 30);  // node (4, 10), k = 1
  EXPECT_EQ(a, 0);
  std::vector<Node> square;
  for (int c = 3; c <= 5; ++c)
    for (int r = 9; r <= 11; ++r) square.push_back({c, r});
  EXPECT_EQ(blocked_nodes(grid), square);
  const int b = grid.add_object(Point2<int>(100, 150), 10);  // only (4, 10)
  EXPECT_EQ(b, 1);
  grid.remove_object(a);
  // Node (4, 10) carried a block from each object and keeps one; the other eight nodes fall back
  // to 0.
  EXPECT_EQ(blocked_nodes(grid), (std::vector<Node>{{4, 10}}));
  grid.remove_object(a);  // unknown now: nothing changes
  grid.remove_object(77);
  EXPECT_EQ(grid.block_count(4, 10), 1);
  grid.remove_object(b);
  EXPECT_TRUE(blocked_nodes(grid).empty());
  // Clipped at the corner.
  grid.add_object(Point2<int>(0, 0), 60);  // k = 2
  // The 5 x 5 square around (0, 0) keeps columns 0 to 2 and rows 0 to 2, nine nodes.
  EXPECT_EQ(blocked_nodes(grid).size(), 9u);
}

TEST(WayMap, AreaFreeNeedsTheWholeSquareInsideAndFree) {
  WayMap grid = field_grid();
  // Needs columns and rows 0 to 2, which just fits. From column 0 it would need column -1, and
  // from column 32 column 33.
  EXPECT_TRUE(grid.is_area_free(1, 1, 30));
  EXPECT_FALSE(grid.is_area_free(0, 1, 30));
  EXPECT_FALSE(grid.is_area_free(32, 1, 30));
  EXPECT_TRUE(grid.is_area_free(0, 0, 10));
  block(grid, 2, 2);
  // (2, 2) is the far corner of the square around (1, 1), while the square around (4, 4) begins at
  // 3.
  EXPECT_FALSE(grid.is_area_free(1, 1, 30));
  EXPECT_TRUE(grid.is_area_free(4, 4, 30));
}

TEST(WayMap, FreeCellNearTriesBelowFirstThenOutward) {
  WayMap grid = field_grid();
  Node out;
  ASSERT_TRUE(grid.find_free_cell_near({5, 5}, 3, out));
  EXPECT_EQ(out, (Node{5, 5}));
  block(grid, 5, 5);
  ASSERT_TRUE(grid.find_free_cell_near({5, 5}, 3, out));
  // Distance 0 fails on the cell itself, and the first try at distance 1 is one row further down.
  EXPECT_EQ(out, (Node{5, 6}));
  block(grid, 5, 6);
  ASSERT_TRUE(grid.find_free_cell_near({5, 5}, 3, out));
  EXPECT_EQ(out, (Node{4, 5}));
  // Reaches both far edges, so no node of the grid stays free.
  grid.mark_rect(Point2<int>(0, 0), Dimensions2<int>(800, 600));
  EXPECT_FALSE(grid.find_free_cell_near({5, 5}, 3, out));
}

TEST(WayMap, FreeCellNearOnRingZeroIsTheCellItselfOrNone) {
  WayMap grid = field_grid();
  Node out;
  ASSERT_TRUE(grid.find_free_cell_near({7, 7}, 0, out));
  EXPECT_EQ(out, (Node{7, 7}));
  block(grid, 7, 7);
  EXPECT_FALSE(grid.find_free_cell_near({7, 7}, 0, out));
}

TEST(WayMap, FreeCellInSquareStaysInsideTheGridAndTheSquare) {
  WayMap grid = field_grid();
  platform::srand(3);
  Node out;
  // Radius 30 needs the 3 x 3 square around the cell: column and row 0 never do.
  for (int i = 0; i < 200; ++i) {
    // The point is node (0, 0) and half is 3, so columns and rows -3 to 3 are considered; only 1
    // to 3 have room for the 3 x 3 square.
    ASSERT_TRUE(find_free_cell_in_square(grid, Point2<int>(0, 0), 30, 3, out));
    EXPECT_GE(out.column, 1);
    EXPECT_GE(out.row, 1);
    EXPECT_LE(out.column, 3);
    EXPECT_LE(out.row, 3);
    EXPECT_TRUE(grid.is_area_free(out.column, out.row, 30));
  }
  // Marking every cell found leaves no room at last.
  int found = 0;
  // The point is node (16, 20), and half 1 gives nine candidates. Radius 10 takes one node, so
  // each pass uses up one candidate; without the add_object call the loop would not end.
  while (find_free_cell_in_square(grid, Point2<int>(400, 300), 10, 1, out)) {
    grid.add_object(grid.cell_to_point(out.column, out.row), 10);
    ++found;
  }
  EXPECT_EQ(found, 9);
}

TEST(WayMap, PathsOfTheDescribedCases) {
  {
    WayMap grid = field_grid();
    Path path;
    // Start and goal are the same, so the route is that one node and not an empty path.
    ASSERT_TRUE(WayMap::find_path(path, grid, {3, 4}, {3, 4}));
    EXPECT_EQ(path, (Path{{3, 4}}));
  }
  {
    WayMap grid = field_grid();
    block(grid, 3, 4);
    // Starts with a node in it, so that the check for an empty path shows find_path cleared it.
    Path path{{9, 9}};
    EXPECT_FALSE(WayMap::find_path(path, grid, {3, 4}, {6, 6}));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(WayMap::find_path(path, grid, {6, 6}, {3, 4}));
    EXPECT_FALSE(WayMap::find_path(path, grid, {6, 6}, {-1, 4}));
    EXPECT_TRUE(path.empty());
  }
  {
    // The goal (10, 10) walled in by its eight neighbours.
    WayMap grid = field_grid();
    // Diagonal steps are allowed, so the corners have to be blocked as well as the four sides.
    for (int c = 9; c <= 11; ++c)
      for (int r = 9; r <= 11; ++r)
        if (c != 10 || r != 10) block(grid, c, r);
    Path path{{1, 1}};
    EXPECT_FALSE(WayMap::find_path(path, grid, {0, 0}, {10, 10}));
    EXPECT_TRUE(path.empty());
  }
  {
    // A diagonal step between two blocked nodes.
    WayMap grid = field_grid();
    block(grid, 6, 5);
    block(grid, 5, 6);
    Path path;
    // The step needs only its two end nodes free; the nodes beside it do not matter.
    ASSERT_TRUE(WayMap::find_path(path, grid, {5, 5}, {6, 6}));
    EXPECT_EQ(path, (Path{{5, 5}, {6, 6}}));
  }
  {
    // Ties: walking back from the goal, left comes before up-left and up.
    WayMap grid = field_grid();
    Path path;
    ASSERT_TRUE(WayMap::find_path(path, grid, {0, 0}, {2, 1}));
    // From (2, 1) both (1, 1) on the left and (1, 0) up-left are one step from the start, and left
    // is tried first.
    EXPECT_EQ(path, (Path{{0, 0}, {1, 1}, {2, 1}}));
    ASSERT_TRUE(WayMap::find_path(path, grid, {2, 2}, {0, 0}));
    // Two diagonal steps are the only route this short, so the order of neighbours plays no part.
    EXPECT_EQ(path, (Path{{2, 2}, {1, 1}, {0, 0}}));
  }
}

// The route the description asks for, worked out without the grid's search:
// distances by repeated relaxation until nothing changes, then the walk back
// from the goal taking, in the order left, up-left, up, up-right, right,
// down-right, down, down-left, the first neighbour one step nearer.
Path model_route(const std::vector<std::vector<bool>>& open, Node from, Node to) {
  const int columns = static_cast<int>(open.size());
  const int rows = static_cast<int>(open[0].size());
  auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < columns && r < rows; };
  if (!inside(from.column, from.row) || !inside(to.column, to.row)) return {};
  if (!open[from.column][from.row] || !open[to.column][to.row]) return {};
  // INT_MAX stands for not reached. Such nodes are skipped as sources below, so adding 1 cannot
  // overflow.
  std::vector<std::vector<int>> steps(columns, std::vector<int>(rows, INT_MAX));
  steps[from.column][from.row] = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (int c = 0; c < columns; ++c) {
      for (int r = 0; r < rows; ++r) {
        if (!open[c][r] || steps[c][r] == INT_MAX) continue;
        for (int dc = -1; dc <= 1; ++dc) {
          for (int dr = -1; dr <= 1; ++dr) {
            const int nc = c + dc, nr = r + dr;
            if (!inside(nc, nr) || !open[nc][nr]) continue;
            // The node itself is among the nine tried, but its own count is not above itself plus
            // one, so it stays unchanged.
            if (steps[nc][nr] > steps[c][r] + 1) {
              steps[nc][nr] = steps[c][r] + 1;
              changed = true;
            }
          }
        }
      }
    }
  }
  // An empty route means there is none. A real route holds at least the goal, so the two cannot be
  // confused.
  if (steps[to.column][to.row] == INT_MAX) return {};
  // Has to match the neighbour order in find_path; otherwise routes of equal length would differ
  // and the comparison would fail.
  const Node order[8] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
  Path back{to};
  Node at = to;
  // Each turn moves one step nearer, so the walk ends at the start. Blocked nodes still hold
  // INT_MAX and cannot match. Counting from 0 here and from 1 in the grid makes no difference, as
  // only the drop by one is used.
  while (!(at == from)) {
    for (const Node& d : order) {
      const int nc = at.column + d.column, nr = at.row + d.row;
      if (inside(nc, nr) && steps[nc][nr] == steps[at.column][at.row] - 1) {
        at = {nc, nr};
        break;
      }
    }
    back.push_back(at);
  }
  return Path(back.rbegin(), back.rend());
}

TEST(WayMap, RandomGridsMatchAnIndependentSearch) {
  // A fixed seed repeats the same grids on every run, so a failing round can be run again.
  platform::srand(20261212);
  auto random_node = [](const WayMap& g) {
    return Node{platform::rand() % g.columns(), platform::rand() % g.rows()};
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    WayMap grid = field_grid();
    std::vector<std::vector<bool>> open(grid.columns(), std::vector<bool>(grid.rows(), true));
    for (int c = 0; c < grid.columns(); ++c) {
      for (int r = 0; r < grid.rows(); ++r) {
        // Blocks about 30 nodes in 100, and keeps the model's map of open nodes in step with the
        // grid.
        if (platform::rand() % 100 < 30) {
          block(grid, c, r);
          open[c][r] = false;
        }
      }
    }
    // Free ends most of the time, so that most rounds compare real routes.
    Node from = random_node(grid), to = random_node(grid);
    // Every fifth round, 40 of the 200, leaves the ends as drawn, so blocked ends are tried as
    // well.
    if (round % 5 != 0) {
      // Takes a blocked node from 1 to 0 but an open one from 0 to -1. If both ends are the same
      // open node it drops to -2, which is why the repair below loops.
      grid.unmark_rect(grid.cell_to_point(from.column, from.row), Dimensions2<int>(0, 0));
      grid.unmark_rect(grid.cell_to_point(to.column, to.row), Dimensions2<int>(0, 0));
      if (!open[from.column][from.row]) open[from.column][from.row] = true;
      if (!open[to.column][to.row]) open[to.column][to.row] = true;
      // Unmarking an open node left it at -1: mark it back to 0.
      for (const Node& n : {from, to})
        while (grid.block_count(n.column, n.row) < 0) block(grid, n.column, n.row);
    }
    Path path;
    const bool found = WayMap::find_path(path, grid, from, to);
    const Path expected = model_route(open, from, to);
    EXPECT_EQ(found, !expected.empty());
    // Compares the whole route and not just its length, so the choice between equal routes is
    // tested too.
    EXPECT_EQ(path, expected);
  }
}

std::string grid_bytes(const WayMap& grid) {
  return record_bytes([&](io::OStream& out) { grid.write(out); });
}

bool read_grid(const std::string& bytes, WayMap& grid) {
  return read_record_bytes(bytes, [&](io::IStream& in) { grid.read(in); });
}

TEST(WayMap, RecordRoundTripsAndKeepsObjects) {
  WayMap grid;
  grid.resize(50, 30, 25, 15);  // 3 x 3
  grid.mark_rect(Point2<int>(0, 0), Dimensions2<int>(0, 0));
  // Node (2, 2), the last of the 3 x 3 grid, blocked by the object alone.
  const int id = grid.add_object(Point2<int>(50, 30), 10);
  const std::string bytes = grid_bytes(grid);
  WayMap back;
  ASSERT_TRUE(read_grid(bytes, back));
  // Comparing the bytes also covers what has no accessor, such as the object lists and the id
  // counter.
  EXPECT_EQ(grid_bytes(back), bytes);
  EXPECT_EQ(back.columns(), 3);
  EXPECT_FALSE(back.is_free(2, 2));
  // Works only if the object's nodes came back with the record, not just the block counts.
  back.remove_object(id);
  EXPECT_TRUE(back.is_free(2, 2));
  // The id counter continues from the record instead of starting again at 0.
  EXPECT_EQ(back.add_object(Point2<int>(0, 0), 0), id + 1);
}

// The record of a 2 x 1 grid with one object, field by field.
struct Record {
  // The sizes of the stored cells are kept apart from columns and rows below, so that a case can
  // make the two disagree.
  std::int32_t columns_in_cells = 2;
  std::int32_t rows_in_cells = 1;
  // Each of the three flags puts a -2 in front of the count it names.
  bool announce_cells = false;
  bool announce_rows = false;
  std::int32_t columns = 2, rows = 1, cell_width = 25, cell_height = 15;
  // Used both for the column that holds node_count and for the object's node. With 5 no stored
  // column matches, so all counts are 0 and the object lies outside.
  std::int32_t node_column = 1;
  std::int32_t node_count = 1;
  bool announce_nodes = false;
  std::int32_t next_object_id = 1;

  // Follows the field order of WayMap::write and has to change along with it.
  std::string bytes() const {
    return record_bytes([&](io::OStream& out) {
      out << std::int32_t{0};
      if (announce_cells) out << std::int32_t{-2};
      out << columns_in_cells;
      for (int c = 0; c < columns_in_cells; ++c) {
        if (announce_rows) out << std::int32_t{-2};
        out << rows_in_cells;
        for (int r = 0; r < rows_in_cells; ++r) out << (c == node_column ? node_count : std::int32_t{0});
      }
      out << next_object_id << cell_width << cell_height << columns << rows;
      // One object, with id 0.
      out << std::int32_t{1} << std::int32_t{0};
      if (announce_nodes) out << std::int32_t{-2};
      out << std::int32_t{1} << node_column << std::int32_t{0};
    });
  }
};

TEST(WayMap, DamagedRecordsFailAndLeaveAnEmptyGrid) {
  struct Case {
    const char* what;
    Record record;
    bool ok;
  };
  Record announced;
  announced.announce_cells = announced.announce_rows = announced.announce_nodes = true;
  Record too_many_columns;
  // The cells still hold two columns, so the sizes disagree.
  too_many_columns.columns = 3;
  Record short_column;
  short_column.rows = 2;
  Record object_outside;
  object_outside.node_column = 5;
  Record zero_cell;
  // The grid divides by the cell sizes, so a record with a zero must be refused.
  zero_cell.cell_width = 0;
  Record counter_behind;
  counter_behind.next_object_id = 0;  // the object's id 0 is not below it
  Record counter_full;
  counter_full.next_object_id = 2147483647;
  Record pile_beyond;
  // One more than the largest count a record may hold; the bound itself is accepted, as the last
  // test shows.
  pile_beyond.node_count = (1 << 20) + 1;
  const Case cases[] = {
      {"plain", Record{}, true},
      {"counts announced by -2", announced, true},
      {"more columns than cells", too_many_columns, false},
      {"rows longer than a column", short_column, false},
      {"object node outside", object_outside, false},
      {"zero cell width", zero_cell, false},
      {"object id not below the id counter", counter_behind, false},
      {"id counter with no room left", counter_full, false},
      {"more blocks on a node than a field can pile up", pile_beyond, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a full field, so that 0 columns afterwards proves the failed read emptied it.
    WayMap grid = field_grid();
    EXPECT_EQ(read_grid(c.record.bytes(), grid), c.ok);
    if (c.ok) {
      EXPECT_EQ(grid.columns(), 2);
      EXPECT_FALSE(grid.is_free(1, 0));
      EXPECT_TRUE(grid.is_free(0, 0));
    } else {
      EXPECT_EQ(grid.columns(), 0);
    }
  }
  // Every cut of a good record fails cleanly.
  const std::string whole = Record{}.bytes();
  // Runs from no bytes at all up to all but the last one, so the record breaks off once inside or
  // before each field.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    WayMap grid = field_grid();
    EXPECT_FALSE(read_grid(whole.substr(0, n), grid)) << n;
    EXPECT_EQ(grid.columns(), 0) << n;
  }
}

TEST(WayMap, MarksOnANodeAtTheBoundLeaveAMapItsReaderTakes) {
  Record piled;
  piled.node_count = 1 << 20;
  WayMap grid = field_grid();
  ASSERT_TRUE(read_grid(piled.bytes(), grid));
  // This mark and the object below both land on a node already at the bound, so the count stays at
  // 1 << 20.
  block(grid, 1, 0);
  const int id = grid.add_object(grid.cell_to_point(1, 0), 0);
  WayMap back = field_grid();
  ASSERT_TRUE(read_grid(grid_bytes(grid), back));
  EXPECT_EQ(back.block_count(1, 0), 1 << 20);
  // Taking marks off counts down from the bound.
  back.remove_object(id);
  // The object's own block was swallowed by the bound, yet removing it still takes one off.
  EXPECT_EQ(back.block_count(1, 0), (1 << 20) - 1);
}

}  // namespace
}  // namespace orvan::velmora
