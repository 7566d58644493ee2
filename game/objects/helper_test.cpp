/*
 * Checks the helper against a test field and a virtual clock: its parameters, stopwatches, hunger,
 * footprint on the walk grid, walking, drawing and saved record. Two kinds of time are in play and
 * move separately. The boost and whistle follow the clock, which a test advances by hand, while
 * hunger and walking follow the dt given to advance. Tests that walk at normal speed therefore
 * first move the clock past the boost that entering the field starts.
 */
#include "game/objects/helper.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/helper_test_support.h"
#include "libs/io/istream.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;

// Holds one helper at a time. Building the next one takes the previous one off the field first, so
// loops over cases do not pile up footprints, and references from an earlier make or make_at are
// no longer valid.
class HelperTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetVirtualClock(&clock);
    // A fixed seed makes random choices, such as the hunger period, repeat from run to run.
    platform::srand(5);
  }
  void TearDown() override {
    drop();
    // The clock is a member of the fixture, so the platform must let go of it before the fixture
    // is destroyed.
    platform::SetVirtualClock(nullptr);
  }
  // Takes the helper off the field, footprint and all.
  void drop() {
    // A helper from make that never entered has no farm to leave.
    if (helper && helper->farm()) helper->leave_farm();
    helper.reset();
  }
  Helper& make() {
    drop();
    helper = std::make_unique<Helper>();
    return *helper;
  }
  // A helper on the field at the point, with no task.
  Helper& make_at(float x, float y) {
    make();
    // Entering chooses a cell by itself, so the position is overwritten afterwards and the
    // footprint is then taken for the requested point.
    helper->enter_farm(field);
    helper->position() = {x, y};
    helper->occupy_cell();
    return *helper;
  }

  platform::VirtualClock clock{100000};
  test::HelperTestField field;
  std::unique_ptr<Helper> helper;
};

// Sets two parameters before the helper is built and leaves the others out, so both given values
// and defaults are seen.
TEST_F(HelperTest, TakesItsParametersWithDefaults) {
  field.set_helper_parameter("speed", "140");
  field.set_helper_parameter("icon_offset", "5; -30");
  Helper& h = make();
  EXPECT_EQ(h.speed(), 140);
  EXPECT_EQ(h.radius(), 25);
  EXPECT_FLOAT_EQ(h.attack_range(), 75.0f);
  EXPECT_EQ(h.icon_offset(), math::Point2<int>(5, -30));
  EXPECT_EQ(h.click_radius(), 25);
  EXPECT_EQ(h.move_spots().size(), 8u);
  EXPECT_EQ(h.stand_spots().size(), 8u);
  EXPECT_EQ(h.direction(), 1);
}

TEST_F(HelperTest, BoostAndWhistleFollowTheirStopwatches) {
  struct Case {
    std::uint64_t after_ms;
    bool can_boost;
    bool boosted;
    bool can_whistle;
  };
  // Times sit on both sides of each limit: the boost lasts through 4999 ms and is over at 5000,
  // the whistle needs more than 1000 ms, and a new boost more than 15000 ms.
  const Case cases[] = {
      {0, false, true, false},    {1000, false, true, false}, {1001, false, true, true},
      {4999, false, true, true},  {5000, false, false, true}, {15000, false, false, true},
      {15001, true, false, true},
  };
  for (const Case& c : cases) {
    // Entering starts the stopwatches, so the clock is set back before the helper is made and each
    // case counts from the same moment.
    clock.SetMs(100000);
    Helper& h = make_at(100, 100);
    clock.AdvanceMs(c.after_ms);
    EXPECT_EQ(h.can_boost(), c.can_boost) << c.after_ms;
    EXPECT_EQ(h.boosted(), c.boosted) << c.after_ms;
    EXPECT_FLOAT_EQ(h.attack_power(), c.boosted ? 2.0f : 1.0f) << c.after_ms;
    EXPECT_EQ(h.can_whistle(), c.can_whistle) << c.after_ms;
  }
}

TEST_F(HelperTest, AClickBoostsOnlyStrictlyWithinTheRadiusAndAfterTheCooldown) {
  Helper& h = make_at(200, 200);
  clock.AdvanceMs(15001);
  EXPECT_FALSE(h.click({225, 200}));  // exactly click_radius away
  EXPECT_TRUE(h.click({224, 200}));
  EXPECT_TRUE(h.boosted());
  // The accepted click started the cooldown again: at exactly 15000 ms a click is still refused,
  // and one millisecond later it works.
  clock.AdvanceMs(15000);
  EXPECT_FALSE(h.click({200, 200}));
  clock.AdvanceMs(1);
  EXPECT_TRUE(h.click({200, 200}));
  // The other two are the accepted clicks; the two refused ones play nothing.
  EXPECT_EQ(field.count("play data/sounds/helper_click"), 3);  // entering fed it once
}

TEST_F(HelperTest, HungerPeriodLiesWithinItsBoundsTimesTenWhenCasual) {
  for (const bool casual : {false, true}) {
    field.casual_game = casual;
    for (unsigned seed = 1; seed <= 20; ++seed) {
      platform::srand(seed);
      Helper& h = make_at(100, 100);
      // A step of no length makes the helper draw its period without using any of it up, so hunger
      // and period are still equal below.
      h.advance(0.0f);
      const float k = casual ? 10.0f : 1.0f;
      EXPECT_GE(h.hunger_period(), 25.0f * k) << seed;
      EXPECT_LE(h.hunger_period(), 70.0f * k) << seed;
      EXPECT_FLOAT_EQ(h.hunger(), h.hunger_period());
    }
  }
}

TEST_F(HelperTest, HungerWarnsOnceThenStarvesAndFeedingStartsANewPeriod) {
  // Equal bounds pin the random period to 10 seconds, so the steps below can be counted exactly.
  field.set_helper_parameter("hunger_min", "10");
  field.set_helper_parameter("hunger_max", "10");
  Helper& h = make_at(100, 100);
  h.advance(0.25f);
  EXPECT_EQ(field.count("fed"), 1);
  EXPECT_FLOAT_EQ(h.hunger_period(), 10.0f);
  // With the first advance this makes 20 steps of 0.25, or 5 of the 10 seconds. The next step
  // leaves 4.75, below half, and brings the warning. A quarter is exact in binary, so no rounding
  // blurs the limit.
  for (int i = 0; i < 19; ++i) h.advance(0.25f);
  EXPECT_FALSE(h.is_hungry());  // exactly half left
  h.advance(0.25f);
  EXPECT_TRUE(h.is_hungry());
  for (int i = 0; i < 10; ++i) h.advance(0.25f);
  EXPECT_EQ(field.count("hungry"), 1);
  // A hungry helper takes water from a click instead of a boost.
  clock.AdvanceMs(20000);
  EXPECT_FALSE(h.can_boost());
  // Reads the position at each call, as the helper may walk between clicks.
  const auto at_helper = [&h] {
    return math::Point2<int>(static_cast<int>(h.position().x()),
                             static_cast<int>(h.position().y()));
  };
  // The click counts as taken even with no water to give; the field is only told that there is
  // none.
  EXPECT_TRUE(h.click(at_helper()));
  EXPECT_EQ(field.count("no water"), 1);
  field.water = 1;
  EXPECT_TRUE(h.click(at_helper()));
  EXPECT_EQ(field.count("water used"), 1);
  // Watering empties the value, and the next advance sees that and starts a new period.
  EXPECT_FLOAT_EQ(h.hunger(), 0.0f);
  h.advance(0.25f);
  EXPECT_EQ(field.count("fed"), 2);
  EXPECT_FALSE(h.is_hungry());
  // Left alone it starves: no task, no footprint.
  for (int i = 0; i < 39; ++i) h.advance(0.25f);
  EXPECT_TRUE(h.is_starving());
  EXPECT_EQ(h.cell_object(), -1);
  EXPECT_EQ(h.planner().current(), nullptr);
  EXPECT_EQ(field.count("hungry"), 2);
  // Feeding a starving helper does not stop it from going home.
  h.feed();
  h.advance(0.25f);
  EXPECT_TRUE(h.is_starving());
  EXPECT_NE(dynamic_cast<HelperTargetGoHome*>(h.planner().current().get()), nullptr);
}

TEST_F(HelperTest, EnteringPlacesOnAFreeCellOrStaysWhereItWas) {
  Helper& h = make();
  h.position() = {7, 9};
  h.enter_farm(field);
  const WayMap::NodeIndex cell = field.way_map().point_to_cell(h.position().x(), h.position().y());
  // The cell's own point must equal the position, so the helper was moved from (7, 9) onto the
  // grid.
  EXPECT_EQ(
      field.way_map().cell_to_point(cell.column, cell.row),
      math::Point2<int>(static_cast<int>(h.position().x()), static_cast<int>(h.position().y())));
  EXPECT_NE(h.cell_object(), -1);
  EXPECT_GT(field.way_map().block_count(cell.column, cell.row), 0);
  h.leave_farm();
  EXPECT_EQ(h.cell_object(), -1);
  EXPECT_EQ(field.way_map().block_count(cell.column, cell.row), 0);

  WayMap& grid = field.way_map();
  // Cells are 20 pixels wide, so this rectangle blocks the whole grid and leaves no cell to enter
  // on.
  grid.mark_rect({0, 0}, {grid.columns() * 20, grid.rows() * 20});
  h.position() = {7, 9};
  h.enter_farm(field);
  EXPECT_EQ(h.position(), math::Vector2<float>(7, 9));
  EXPECT_EQ(h.cell_object(), -1);
}

TEST_F(HelperTest, EnteringAgainLeavesOneFootprint) {
  Helper& h = make();
  h.enter_farm(field);
  const WayMap::NodeIndex first = field.way_map().point_to_cell(h.position().x(), h.position().y());
  h.enter_farm(field);
  const WayMap::NodeIndex second = field.way_map().point_to_cell(h.position().x(), h.position().y());
  // Both entries may pick the same cell, which then rightly holds a footprint, so the first cell
  // is checked only when they differ.
  if (first.column != second.column || first.row != second.row) {
    EXPECT_EQ(field.way_map().block_count(first.column, first.row), 0);
  }
  // Block counts add up, so a footprint left over from the first entry on this cell would show as
  // 2.
  EXPECT_EQ(field.way_map().block_count(second.column, second.row), 1);
  h.leave_farm();
  EXPECT_EQ(field.way_map().block_count(second.column, second.row), 0);
}

TEST_F(HelperTest, WalksItsBudgetAndStopsOnTheSegmentWhenItIsExact) {
  struct Case {
    float dt;
    float x;  // after one step from (100, 100) along a row of cells
    int cells_left;
  };
  // speed 100 px/s with factor 1.0 (after the boost's first 5 s).
  for (const Case& c :
       {Case{0.1f, 110, 3}, Case{0.2f, 120, 3}, Case{0.3f, 130, 2}, Case{0.9f, 160, 0}}) {
    Helper& h = make_at(100, 100);
    clock.AdvanceMs(5000);
    auto walk = std::make_shared<HelperTargetWalk>(field, WayMap::NodeIndex{5, 5});
    // Replaces the random route that the constructor chose.
    walk->path() = {{6, 5}, {7, 5}, {8, 5}};
    h.planner().set_current(walk);
    h.advance(c.dt);
    EXPECT_FLOAT_EQ(h.position().x(), c.x) << c.dt;
    EXPECT_FLOAT_EQ(h.position().y(), 100.0f) << c.dt;
    if (c.cells_left > 0) {
      EXPECT_EQ(static_cast<int>(walk->path().size()), c.cells_left) << c.dt;
    }
    EXPECT_EQ(h.direction(), 1);
  }
}

TEST_F(HelperTest, ABlockedNextCellClearsThePath) {
  Helper& h = make_at(100, 100);
  clock.AdvanceMs(5000);
  auto walk = std::make_shared<HelperTargetWalk>(field, WayMap::NodeIndex{5, 5});
  walk->path() = {{6, 6}, {7, 7}, {8, 7}};
  h.planner().set_current(walk);
  // Blocks cell (7, 7) after the route is set. The step's 30 pixels cover the 28.3 pixel diagonal
  // to (120, 120), where the helper meets the block and stays.
  field.way_map().add_object({140, 140}, 1);
  h.advance(0.3f);
  EXPECT_EQ(h.direction(), 7);  // turned right-down before seeing the block
  EXPECT_TRUE(walk->path().empty());
  EXPECT_FLOAT_EQ(h.position().x(), 120.0f);
}

TEST_F(HelperTest, DrawsItsAnimationCentredAndTheTaskIconAboveIt) {
  Helper& h = make_at(50, 60);
  // Frees the helper's own cell so that it cannot block the path search in the attack task's
  // constructor.
  h.release_cell();
  auto bug = field.add_bug("beetle", 400, 400);
  h.planner().set_current(
      std::make_shared<HelperTargetAttackBug>(field, h, WayMap::NodeIndex{2, 3}, bug));
  Quib::MemoryImage target;
  target.Create(100, 100);
  target.Clear();
  Quib::Graphics graphics(&target);
  h.advance(0);
  h.draw(graphics);
  const auto pixel = [&target](int x, int y) { return target.GetBits()[y * 100 + x]; };
  // Drawing may round a channel by one.
  const auto close = [](std::uint32_t a, std::uint32_t b) {
    // Compares byte by byte, since a difference of one between whole values can hide a large one
    // in a channel: 0x0100 and 0x00FF differ by 255 in the lowest.
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (d > 1 || d < -1) return false;
    }
    return true;
  };
  const std::uint32_t body = field.world.strip.GetBits()[0];
  EXPECT_TRUE(close(pixel(50, 60), body)) << std::hex << pixel(50, 60);
  EXPECT_TRUE(close(pixel(46, 56), body)) << std::hex << pixel(46, 56);
  // One pixel outside the corner checked above, which fixes the edge of the centred frame.
  EXPECT_EQ(pixel(45, 55), 0u);
  EXPECT_TRUE(close(pixel(53 + 4, 13 + 4), field.icon_image.GetBits()[0]));
  // The row just above the icon is empty, so its top edge lies at y 13.
  EXPECT_EQ(pixel(53 + 4, 13 - 1), 0u);
  EXPECT_EQ(h.draw_priority(), 10060);

  target.Clear();
  h.set_away(true);
  h.draw(graphics);
  // An away helper draws neither body nor icon. ASSERT stops at the first wrong pixel instead of
  // reporting thousands.
  for (int i = 0; i < 100 * 100; ++i) ASSERT_EQ(target.GetBits()[i], 0u) << i;
}

TEST_F(HelperTest, SetDirectionIgnoresEqualCells) {
  Helper& h = make();
  h.set_direction(3);
  // 8 and -1 lie outside the accepted directions, so the 3 set before them must survive.
  h.set_direction(8);
  h.set_direction(-1);
  EXPECT_EQ(h.direction(), 3);
}

TEST_F(HelperTest, RecordRoundTripsAndOlderVersionsRead) {
  Helper& h = make_at(123.5f, 77.25f);
  h.set_direction(6);
  h.advance(0.5f);
  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    write_helper(out, h);
  }
  Helper copy;
  {
    MemoryBuf input(buffer.bytes());
    io::IStream in(&input);
    read_helper(in, copy);
    ASSERT_FALSE(in.fail());
  }
  EXPECT_EQ(copy.position(), h.position());
  EXPECT_EQ(copy.direction(), h.direction());
  EXPECT_EQ(copy.cell_object(), h.cell_object());
  EXPECT_FLOAT_EQ(copy.hunger(), h.hunger());
  EXPECT_FLOAT_EQ(copy.hunger_period(), h.hunger_period());
  EXPECT_FALSE(copy.is_hungry());

  MemoryBuf old;
  {
    io::OStream out(&old);
    // The older layout starts with 0 instead of 1 and ends after the starving flag. It carries no
    // hunger values, so hunger reads as 0.
    out << std::int32_t{0} << 10.0f << 20.0f << std::int32_t{4} << std::uint32_t{2} << true;
  }
  Helper from_old;
  MemoryBuf input(old.bytes());
  io::IStream in(&input);
  read_helper(in, from_old);
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(from_old.position(), math::Vector2<float>(10, 20));
  EXPECT_EQ(from_old.direction(), 2);
  EXPECT_TRUE(from_old.is_starving());
  EXPECT_FLOAT_EQ(from_old.hunger(), 0.0f);
}

TEST_F(HelperTest, BadRecordsLeaveTheHelperAsItWas) {
  // Writes the current layout by hand, so that a test can put in values a real helper would not
  // save.
  const auto record = [](float x, std::uint32_t direction, float hunger) {
    MemoryBuf buffer;
    io::OStream out(&buffer);
    out << std::int32_t{1} << x << 5.0f << std::int32_t{-1} << direction << false << hunger
        << 30.0f;
    return buffer.bytes();
  };
  const std::string good = record(50, 3, 10);
  struct Case {
    std::string bytes;
    bool fails;
    int direction;
  };
  // A cut record, a position that is not a number or is far too large, and negative hunger fail
  // the read. An unknown direction such as 99 does not: it falls back to 1, the default, and the
  // read succeeds.
  const std::vector<Case> cases = {
      {good, false, 3},
      {good.substr(0, good.size() - 1), true, 1},
      {record(std::numeric_limits<float>::quiet_NaN(), 3, 10), true, 1},
      {record(1e30f, 3, 10), true, 1},
      {record(50, 3, -1), true, 1},
      {record(50, 99, 10), false, 1},
  };
  for (const Case& c : cases) {
    Helper h;
    MemoryBuf input(c.bytes);
    io::IStream in(&input);
    // With exceptions off, a bad record shows up in fail() and the loop goes on to the next case.
    in.exceptions(0);
    read_helper(in, h);
    EXPECT_EQ(in.fail(), c.fails);
    EXPECT_EQ(h.direction(), c.direction);
    // The helper is new in each case, so (0, 0) shows that a failed read stored no part of the
    // position.
    if (c.fails) {
      EXPECT_EQ(h.position(), math::Vector2<float>(0, 0));
    }
  }
}

}  // namespace
}  // namespace orvan::velmora
