/*
 * Checks the bonus table and apply_bonuses against a small test farm. Each test gets a fresh world
 * and table, lets named bonuses act on the world's game, then looks at the water inventory, the
 * plants, the recorded events or the grown products. Setup leaves traces in those recorders, so
 * tests clear them before the step they measure.
 */
#include "game/objects/product_bonus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/objects/vegetation_test_support.h"
#include "game/objects/water.h"

namespace orvan::velmora {
namespace {

class ProductBonusTest : public ::testing::Test {
 protected:
  int water_count() { return world.game.inventory_for(Water()).count_of(Water()); }

  // A plant on a new ridge whose watering lasts two seconds, made thirsty.
  std::shared_ptr<Vegetation> thirsty_plant(const math::Point2<int>& at) {
    world.define("daisy", "hunger_min", "2");
    world.define("daisy", "hunger_max", "2");
    auto plant = world.plant("daisy", world.add_ridge(at));
    plant->start_day();
    // The plant is expected to be thirsty already at 1.5 of its 2 seconds.
    plant->advance(1.5f);
    EXPECT_TRUE(plant->is_thirsty());
    return plant;
  }

  test::PlantWorld world;
  BonusTable table;
};

TEST_F(ProductBonusTest, TheTableHoldsTheThreeKindsAndHandsOutClones) {
  for (const char* name : {"add_water", "pour_all", "new_product_all"}) {
    std::shared_ptr<Bonus> a = table.find(name);
    std::shared_ptr<Bonus> b = table.find(name);
    ASSERT_TRUE(a && b) << name;
    EXPECT_STREQ(a->name(), name);
    EXPECT_NE(a, b);
  }
  EXPECT_FALSE(table.find("rain_of_gold"));
}

TEST_F(ProductBonusTest, AddWaterFillsOnlyTheRoomLeft) {
  struct Case {
    int capacity, owned;
    int expected;
  };
  // The bonus is named twice with an unknown name between: 5/0 gains one portion each time and
  // ends at 2, while 5/4 is full after the first and stays at 5.
  const Case cases[] = {{5, 0, 2}, {5, 4, 5}, {5, 5, 5}, {0, 0, 0}};
  for (const Case& c : cases) {
    // The world is shared by the cases, so water left by the previous one has to go first.
    world.game.take_items(Water(), 100);
    world.game.refresh_inventories();
    world.fake->water_capacity_ = c.capacity;
    for (int i = 0; i < c.owned; ++i) world.game.add_item(std::make_shared<Water>());
    apply_bonuses(world.game, table, {"add_water", "no_such_bonus", "add_water"});
    EXPECT_EQ(water_count(), c.expected) << c.capacity << " / " << c.owned;
  }
}

TEST_F(ProductBonusTest, PourAllWatersEveryPlantAsThePlayer) {
  apply_bonuses(world.game, table, {"pour_all"});  // no plants: nothing happens
  EXPECT_TRUE(world.events.events.empty());

  auto first = thirsty_plant({100, 100});
  auto second = thirsty_plant({300, 100});
  // A ridge without a plant must add no event to the list compared below.
  world.add_ridge({500, 100});
  world.events.events.clear();
  apply_bonuses(world.game, table, {"pour_all"});
  for (const auto& plant : {first, second}) {
    EXPECT_FALSE(plant->is_thirsty());
    EXPECT_TRUE(plant->poured_by_player());
    plant->advance(0.01f);
  }
  EXPECT_EQ(world.events.events, (std::vector<test::PlantEvent>{{"watered", first.get(), 1.0f},
                                                                {"watered", second.get(), 1.0f}}));
}

TEST_F(ProductBonusTest, NewProductAllStartsAProductOnEveryPlant) {
  thirsty_plant({100, 100});
  thirsty_plant({300, 100});
  world.nodes->grown.clear();
  apply_bonuses(world.game, table, {"new_product_all"});
  EXPECT_EQ(world.nodes->grown.size(), 2u);
}

}  // namespace
}  // namespace orvan::velmora
