/*
 * Runs the farm's side of the helper against a farm loaded from test data. Results are read from
 * the walk grid's block counts, the inventory count and a listener that appends each event to one
 * string, so the order of events is checked along with their presence.
 */
#include "game/objects/helper_farm_field.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/objects/bug.h"
#include "game/objects/helper.h"
#include "game/objects/water.h"
#include "game/world/farm.h"
#include "game/world/farm_test_support.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

class Events : public GameEventsListener {
 public:
  void on_bug_killed(Bug*) override { log += "killed;"; }
  void on_helper_fed(Helper*) override { log += "fed;"; }
  void on_helper_no_water(Helper*) override { log += "no water;"; }
  std::string log;
};

class HelperFarmFieldTest : public testing::Test {
 protected:
  HelperFarmFieldTest() {
    platform::SetVirtualClock(&clock);
    platform::srand(4);
    world.game->events().add_listener(&events);
  }
  ~HelperFarmFieldTest() override {
    // The listener is declared after the world and so destroyed before it; it has to be removed
    // here, while both still exist.
    world.game->events().remove_listener(&events);
    platform::SetVirtualClock(nullptr);
  }

  platform::VirtualClock clock{1000};
  test::FarmWorld world{TESTDATA_DIR,
                        std::string(TESTDATA_DIR) + "/../../world/testdata/farm_day.xml"};
  FarmHelperField field{*world.farm};
  Events events;
};

TEST_F(HelperFarmFieldTest, TheHelperStandsOnTheFarmsGridAndSeesItsBugs) {
  Helper helper;
  helper.enter_farm(field);
  ASSERT_NE(helper.cell_object(), -1);
  const WayMap& grid = world.farm->way_map();
  // The cell is remembered because the helper may move in the step below; its count must be back
  // to zero after leave_farm().
  const WayMap::NodeIndex cell = grid.point_to_cell(helper.position().x(), helper.position().y());
  EXPECT_GT(grid.block_count(cell.column, cell.row), 0);
  helper.advance(0.1f);
  EXPECT_EQ(events.log, "fed;");

  auto bug = world.farm->add_bug("beetle", {400, 300});
  ASSERT_NE(bug, nullptr);
  ASSERT_EQ(field.bugs().size(), 1u);
  EXPECT_EQ(field.bugs()[0], bug);
  field.bug_killed(*bug);
  EXPECT_EQ(events.log, "fed;killed;");
  helper.leave_farm();
  EXPECT_EQ(grid.block_count(cell.column, cell.row), 0);
}

TEST_F(HelperFarmFieldTest, FeedingTakesOneWaterItemOfTheInventory) {
  EXPECT_FALSE(field.take_water());
  world.game->add_item(std::make_shared<Water>());
  world.game->add_item(std::make_shared<Water>());
  const Water water;
  const int before = world.game->inventory_for(water).count_of(water);
  // Two items are present, so a drop of exactly one shows that take_water() stops at the first
  // unused item.
  EXPECT_TRUE(field.take_water());
  EXPECT_EQ(world.game->inventory_for(water).count_of(water), before - 1);
}

}  // namespace
}  // namespace orvan::velmora
