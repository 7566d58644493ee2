/*
 * Tests the plain obstacle and the object that shows pictures by quest marks. The first test
 * covers drawing order, equality and the exact bytes of a record. The others share a fixture that
 * owns a walk grid, a set of marks and a location document, and they measure blocking by adding up
 * the grid's counts. No skin exists here, so pictures stay null while positions, indices and
 * blocked cells can still be checked.
 */
#include "game/world/obstacle.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/world/marks_obstacle_object.h"
#include "game/world/record_file.h"
#include "game/world/way_map.h"
#include "libs/config/xml_document.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

using math::Dimensions2;
using math::Point2;

TEST(Obstacle, DrawOrderEqualityAndRecord) {
  Obstacle ridge(Point2<int>(100, 300), Dimensions2<int>(50, 40), "ridge", Point2<int>(-5, -7));
  ridge.set_priority_offset(-10000);
  // 300 - 10000 = -9700: the offset is added to the position's y, and the rectangle's height plays
  // no part.
  EXPECT_EQ(ridge.draw_priority(), -9700);
  EXPECT_EQ(ridge.image(), nullptr);  // no skin here: not drawn

  // Another picture name and image offset, but the same rectangle and priority, which is what
  // equals compares.
  Obstacle same(Point2<int>(100, 300), Dimensions2<int>(50, 40), "fence", Point2<int>(0, 0));
  same.set_priority_offset(-10000);
  EXPECT_TRUE(ridge.equals(same));
  same.set_priority_offset(0);
  EXPECT_FALSE(ridge.equals(same));
  EXPECT_FALSE(ridge.equals(Obstacle(Point2<int>(100, 300), Dimensions2<int>(50, 41), "ridge",
                                     Point2<int>(-5, -7))));

  const std::string bytes = record_bytes([&](io::OStream& out) { ridge.write(out); });
  // Version, position, dimensions, priority offset, name and image offset, spelled out as single
  // integers to pin down the order.
  const std::string expected = record_bytes([](io::OStream& out) {
    out << std::int32_t{0} << std::int32_t{100} << std::int32_t{300} << std::int32_t{50}
        << std::int32_t{40} << std::int32_t{-10000} << std::string("ridge") << std::int32_t{-5}
        << std::int32_t{-7};
  });
  EXPECT_EQ(bytes, expected);
  Obstacle back;
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_TRUE(back.equals(ridge));
  // Checked apart from equals, which would not notice a wrong name or image offset.
  EXPECT_EQ(back.image_name(), "ridge");
  EXPECT_EQ(back.image_offset(), Point2<int>(-5, -7));
}

// Objects from make() work on the fixture's own grid, marks and document through pointers and
// captures of `this`. A test can therefore change the marks after making an object, and the next
// update sees it.
class MarksTest : public ::testing::Test {
 protected:
  // Cells are 25 wide and 15 high, so the point (100, 150) falls on node (4, 10).
  MarksTest() { grid.resize(800, 600, 25, 15); }

  MarksObstacleObject make() {
    MarksObstacleObject::Field field;
    field.grid = &grid;
    field.has_mark = [this](const std::string& m) { return marks.count(m) != 0; };
    field.location_document = [this] { return &location; };
    return MarksObstacleObject(field, "marks_obstacle");
  }

  // Adds up counts rather than cells: one cell blocked twice gives 2, so a repeated blocking shows
  // in the sum.
  int blocked() const {
    int n = 0;
    for (int c = 0; c < grid.columns(); ++c)
      for (int r = 0; r < grid.rows(); ++r) n += grid.block_count(c, r);
    return n;
  }

  WayMap grid;
  std::set<std::string> marks;
  tandel::xml::Document location;
};

TEST_F(MarksTest, LastSetMarkShowsAndEachRectangleBlocksOnce) {
  MarksObstacleObject obj = make();
  // Fills index 0, which is never shown, so that the real records start at 1.
  obj.add_record("none", Point2<int>(0, 0), Dimensions2<int>(0, 0), "");
  obj.add_record("bridge", Point2<int>(100, 150), Dimensions2<int>(0, 0), "");  // node (4, 10)
  // From x 200 to 225 at 25 a column covers columns 8 and 9; y 300 at 15 a row is row 20.
  obj.add_record("tower", Point2<int>(200, 300), Dimensions2<int>(25, 0), "");  // (8..9, 20)
  obj.update_from_marks(0.033f);
  EXPECT_EQ(obj.current(), 0);
  EXPECT_EQ(blocked(), 0);

  marks = {"bridge", "tower"};
  // In each tick the bridge is shown and then the tower, so both are shown five times. The total
  // must still be 3: one cell for the bridge and two for the tower.
  for (int tick = 0; tick < 5; ++tick) obj.update_from_marks(0.033f);
  EXPECT_EQ(obj.current(), 2);
  EXPECT_EQ(obj.current_position(), Point2<int>(200, 300));
  EXPECT_EQ(grid.block_count(4, 10), 1);
  EXPECT_EQ(grid.block_count(8, 20), 1);
  EXPECT_EQ(grid.block_count(9, 20), 1);
  EXPECT_EQ(blocked(), 3);
  obj.refresh();
  EXPECT_EQ(blocked(), 3);
  EXPECT_EQ(obj.draw_priority(), 0);  // no picture without a skin
}

TEST_F(MarksTest, ReadTakesRecordsFromTheLocationAgain) {
  // A null argument leaves that attribute out, which is how an incomplete child is made.
  auto add = [&](const std::string& child, const wchar_t* mark, const wchar_t* position,
                 const wchar_t* dimensions) {
    const std::string path = "farm/marks_obstacle/" + child;
    if (mark) location.set_attribute(path, "mark", mark);
    if (position) location.set_attribute(path, "position", position);
    if (dimensions) location.set_attribute(path, "dimensions", dimensions);
    location.set_attribute(path, "image", L"images/bridge.png");
  };
  add("a", L"start", L"0 0", L"0 0");
  add("b", L"bridge", L"100 150", L"0 0");
  add("c", nullptr, L"1 1", L"1 1");      // no mark: skipped
  add("d", L"gate", L"5", L"1 1");        // one number: skipped
  // The last of five children but the third accepted, so its index is 2.
  add("e", L"tower", L"200 300", L"25 0");

  // The walk grid's own record holds the cells of the records blocked when
  // the game was saved: reading never blocks them a second time. A record
  // of version 0 kept no list; its shown record is the one blocked.
  struct Case {
    std::int32_t version;
    std::int32_t current;
    std::vector<std::int32_t> marked;
    int shown;
    int blocked;  // by the read itself
    bool readable;
  };
  const Case cases[] = {
      {0, 0, {}, 0, 0, true},
      {0, 1, {}, 1, 0, true},
      {0, 2, {}, 2, 0, true},
      {0, 999, {}, 0, 0, true},
      {1, 2, {1, 2}, 2, 0, true},
      {1, 0, {2}, 0, 0, true},
      // Shown but not listed as blocked: its cell is blocked now, once.
      {1, 1, {}, 1, 1, true},
      {0, -4, {}, 0, 0, false},
      {1, 1, {0}, 0, 0, false},
      {2, 1, {}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " current " << c.current);
    // The expected counts start from an empty grid, so the blocking of an earlier case must not
    // carry over.
    grid.resize(800, 600, 25, 15);
    MarksObstacleObject obj = make();
    const std::string bytes = record_bytes([&](io::OStream& out) {
      out << c.version << c.current;
      if (c.version > 0) {
        out << static_cast<std::int32_t>(c.marked.size());
        for (std::int32_t index : c.marked) out << index;
      }
    });
    ASSERT_EQ(read_record_bytes(bytes, [&](io::IStream& in) { obj.read(in); }), c.readable);
    if (!c.readable) continue;
    ASSERT_EQ(obj.records().size(), 3u);
    EXPECT_EQ(obj.records()[2].mark, "tower");
    EXPECT_EQ(obj.records()[1].image, "images/bridge.png");
    // A current index of 999 has no record, so it reads successfully but ends as 0, nothing shown.
    EXPECT_EQ(obj.current(), c.shown);
    EXPECT_EQ(blocked(), c.blocked);
    obj.refresh();
    // Refreshing shows the current record again; its flag is set by now, so the count stays the
    // same.
    EXPECT_EQ(blocked(), c.blocked);
    // Written again: the shown record and the blocked ones, as version 1.
    const std::string written = record_bytes([&](io::OStream& out) { obj.write(out); });
    MarksObstacleObject copy = make();
    ASSERT_TRUE(read_record_bytes(written, [&](io::IStream& in) { copy.read(in); }));
    EXPECT_EQ(copy.current(), c.shown);
    // Writing the copy must give the same bytes, so nothing is lost or added by a load and a save.
    EXPECT_TRUE(record_bytes([&](io::OStream& out) { copy.write(out); }) == written);
    for (int index = 1; index < 3; ++index) EXPECT_EQ(copy.is_marked(index), obj.is_marked(index));
  }
  // A mark earned after the load blocks its record's cells once.
  grid.resize(800, 600, 25, 15);
  MarksObstacleObject obj = make();
  ASSERT_TRUE(read_record_bytes(record_bytes([](io::OStream& out) {
                                  // Version 1, current record 1, a list of one index, and that
                                  // index: the bridge is shown and already blocked.
                                  out << std::int32_t{1} << std::int32_t{1} << std::int32_t{1}
                                      << std::int32_t{1};
                                }),
                                [&](io::IStream& in) { obj.read(in); }));
  marks = {"bridge", "tower"};
  // The bridge is shown again in each tick, but the flag from the record keeps it off this empty
  // grid. The tower has no flag and adds its two cells in the first tick only.
  for (int tick = 0; tick < 3; ++tick) obj.update_from_marks(0.033f);
  EXPECT_EQ(obj.current(), 2);
  EXPECT_EQ(blocked(), 2) << "the tower's two cells; the bridge was blocked before";
}

TEST_F(MarksTest, ClearForgetsRecordsAndPicture) {
  MarksObstacleObject obj = make();
  // Two records are needed, because index 0 can't be shown and show(1) must find one.
  obj.add_record("m", Point2<int>(0, 0), Dimensions2<int>(0, 0), "");
  obj.add_record("m", Point2<int>(25, 15), Dimensions2<int>(0, 0), "");
  obj.show(1);
  EXPECT_TRUE(obj.is_marked(1));
  obj.clear();
  EXPECT_TRUE(obj.records().empty());
  EXPECT_EQ(obj.current(), 0);
  // The list of flags is empty now, so index 1 is out of range and counts as not marked.
  EXPECT_FALSE(obj.is_marked(1));
  obj.refresh();  // no records: nothing
  EXPECT_EQ(obj.current(), 0);
}

}  // namespace
}  // namespace orvan::velmora
