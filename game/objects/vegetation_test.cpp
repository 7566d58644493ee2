/*
 * Drives plants through a simulated farm and checks their timing, watering, growth, upgrades,
 * death, drawing and saved records. The usual test writes definitions as text properties, puts a
 * plant on a ridge and moves time by calling advance with seconds, so no real clock is involved.
 * What the plant asks for or reports comes back through the world's logs, in order of arrival.
 * Definitions that shape a day's timers have to be written before start_day, which draws the
 * timers from them. The fast-upgrade option, the random seed and the hooks on Vegetation live
 * outside the world, so tests that touch them set or clear them explicitly.
 */
#include "game/objects/vegetation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/economy/medal.h"
#include "game/economy/medal_manager.h"
#include "game/economy/weather.h"
#include "game/objects/drop_product_controller.h"
#include "game/objects/item_catalogue.h"
#include "game/objects/item_resources.h"
#include "game/objects/product.h"
#include "game/objects/vegetation_test_support.h"
#include "game/objects/water.h"
#include "libs/config/config_file.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;

constexpr const char* fast_key = "options/@debug_fast_upgrade";

// Rounds a scaled delay to whole seconds the way the expected bounds need it: 2.5 becomes 3 and
// 15.0 stays 15. The cast truncates towards zero, so the half must be added first.
int bound(float value) { return static_cast<int>(value + 0.5f); }

class VegetationTest : public ::testing::Test {
 protected:
  // The option sits in the user config, which outlives the fixture, so it is switched off on both
  // sides of a test. A value left on would stop plants of later tests from drying out.
  VegetationTest() { tandel::user_config().set<bool>(fast_key, false); }
  ~VegetationTest() override { tandel::user_config().set<bool>(fast_key, false); }

  // A plant whose every watering lasts exactly `seconds`.
  std::shared_ptr<Vegetation> steady_plant(const std::string& name, int seconds) {
    // Equal bounds give the random draw a zero range: for 2 seconds it is r * (2 - 2) + 2 = 2,
    // whatever r is. The product delay is not pinned here and stays random.
    world.define(name, "hunger_min", std::to_string(seconds));
    world.define(name, "hunger_max", std::to_string(seconds));
    auto plant = world.plant(name, ridge);
    plant->start_day();
    return plant;
  }

  // Steps until half of the water is gone, about one second for a two-second watering. Death also
  // ends the loop, and then the assertion fails; it returns from this helper only, not from the
  // calling test. Fast mode must be off, because the water would not fall and the loop would not
  // end.
  void make_thirsty(Vegetation& plant) {
    while (!plant.is_thirsty() && !plant.is_dead()) plant.advance(0.25f);
    ASSERT_TRUE(plant.is_thirsty());
  }

  void add_water(int count) {
    for (int i = 0; i < count; ++i) world.game.add_item(std::make_shared<Water>());
  }
  // The Water object serves only as a sample that selects the inventory and the kind to count.
  int water_count() { return world.game.inventory_for(Water()).count_of(Water()); }

  test::PlantWorld world;
  Weather weather;
  // Built by the world, so it has to stay declared after it.
  std::shared_ptr<Ridge> ridge = world.add_ridge({400, 300});
};

// A name without definitions falls back to built-in values instead of failing, and life starts at
// its maximum.
TEST_F(VegetationTest, AnUndefinedPlantTakesTheDefaults) {
  Vegetation plant;
  plant.set_name("nowhere");
  EXPECT_EQ(plant.min_product_delay(), 5);
  EXPECT_EQ(plant.max_product_delay(), 25);
  EXPECT_EQ(plant.hunger_min(), 25);
  EXPECT_EQ(plant.hunger_max(), 70);
  EXPECT_FLOAT_EQ(plant.life_max(), 10.0f);
  EXPECT_FLOAT_EQ(plant.life(), 10.0f);
  EXPECT_EQ(plant.exp_for_pour(), 2);
  EXPECT_EQ(plant.sell_price(), 5);
  EXPECT_EQ(plant.buy_price(), 10);
  EXPECT_TRUE(plant.can_attack());
  // -1 + 0.5 truncated: no upgrade.
  EXPECT_EQ(plant.upgrade_pours(), 0);
  EXPECT_EQ(plant.pours_left(), 0);
  EXPECT_EQ(plant.group(), "vegetation");
  EXPECT_TRUE(plant.kept_on_farm());
}

TEST_F(VegetationTest, TheCatalogueMakesPlantsByNameWithTheirDefinitions) {
  world.define("tulip", "price_buy", "40");
  ItemCreator creator;
  ItemCatalogue catalogue(creator, make_plant_item);
  // The list is split at the semicolon and the blank after it is dropped, since the second name is
  // created without it below. It must be in place before load reads it.
  world.items.set_property(ItemCatalogue::plants_group, ItemCatalogue::plants_property,
                           "tulip; unknown_plant");
  catalogue.load(world.game.holder());
  auto tulip = std::dynamic_pointer_cast<Vegetation>(creator.create("tulip"));
  // Being listed is enough to be creatable; with no definition of its own the plant gets the
  // default price of 10 and hunger maximum of 70.
  auto unknown = std::dynamic_pointer_cast<Vegetation>(creator.create("unknown_plant"));
  ASSERT_TRUE(tulip && unknown);
  EXPECT_EQ(tulip->buy_price(), 40);
  EXPECT_EQ(unknown->buy_price(), 10);
  EXPECT_EQ(unknown->hunger_max(), 70);
}

TEST_F(VegetationTest, ASeededDayFollowsTheScaledDelaysThirstAndDeath) {
  world.define("daisy", "min_product_delay", "4");
  world.define("daisy", "max_product_delay", "20");
  world.define("daisy", "hunger_min", "10");
  world.define("daisy", "hunger_max", "30");
  world.items.set_property("root/common/whether/normal", "product", "0.5");
  world.items.set_property("root/common/whether/normal", "hungry", "1.5");
  // The skill factor scales the product delays only; the thirst bounds below are scaled by the
  // weather alone.
  world.game.skills().apply_effect("new_product", 0.2f);
  const float f = world.game.skills().skill_factor("new_product");
  ASSERT_NE(f, 1.0f);
  auto plant = world.plant("daisy", ridge);

  // The same seed is used twice: first to learn the two draws, then to let start_day make them.
  // The order matters, as the product delay takes the first draw and the water the second.
  platform::srand(2024);
  const float r1 = static_cast<float>(platform::rand()) / 32767.0f;
  const float r2 = static_cast<float>(platform::rand()) / 32767.0f;
  const int product_low = bound(4 * f * 0.5f), product_high = bound(0.5f * (f * 20));
  // Thirst runs from 10 * 1.5 = 15 to 30 * 1.5 = 45 seconds. The bounds are rounded before the
  // draw, so the drawn value itself may be fractional.
  const int water_low = bound(10 * 1.5f), water_high = bound(1.5f * 30);
  platform::srand(2024);
  plant->start_day();
  EXPECT_FLOAT_EQ(plant->product_timer(), r1 * (product_high - product_low) + product_low);
  EXPECT_FLOAT_EQ(plant->water_full(), r2 * (water_high - water_low) + water_low);
  EXPECT_FLOAT_EQ(plant->water_left(), plant->water_full());

  const float dt = 0.033f;
  const float first_product = plant->product_timer();
  const float full = plant->water_full();
  float elapsed = 0;
  float grown_at = -1, hungry_at = -1;
  // The water lasts 45 seconds at most, so the limit of 100 only ends the loop for a plant that
  // fails to die.
  while (!plant->is_dead() && elapsed < 100) {
    plant->advance(dt);
    elapsed += dt;
    if (grown_at < 0 && !world.nodes->grown.empty()) grown_at = elapsed;
    if (hungry_at < 0 && plant->is_thirsty()) hungry_at = elapsed;
  }
  // An event shows up at the end of the step in which it falls due, up to one step late; the other
  // half step leaves room for float error in the summed time.
  EXPECT_NEAR(grown_at, first_product, dt * 1.5f);
  EXPECT_EQ(world.nodes->grown.front(), "");  // no product after an upgrade is defined
  // Thirst begins at half of the water and death comes when it is used up. No hint check is
  // installed here, so nothing saves the plant at the end.
  EXPECT_NEAR(hungry_at, full / 2, dt * 1.5f);
  EXPECT_NEAR(elapsed, full, dt * 1.5f);
  EXPECT_EQ(world.events.kinds(), (std::vector<std::string>{"hungry", "died"}));
  EXPECT_EQ(world.game.hint_queue().queues().at("farm_location_1").front(), "water");
  EXPECT_EQ(world.game.hint_vegetation(), plant.get());

  // Dead plants stand still.
  const std::size_t grown = world.nodes->grown.size();
  plant->advance(50);
  EXPECT_EQ(world.nodes->grown.size(), grown);
}

TEST_F(VegetationTest, WeatherScalesOnlyTheDaysOfItsKind) {
  world.define("daisy", "min_product_delay", "10");
  world.define("daisy", "max_product_delay", "10");
  world.items.set_property("root/common/whether/sun", "product", "0.5");
  auto plant = world.plant("daisy", ridge);
  plant->start_day();
  EXPECT_FLOAT_EQ(plant->product_timer(), 10.0f);  // the farm's day is normal
  // The plant is never handed this Weather object, yet its next start_day sees the new factor, so
  // the factors are shared beyond the object. With both delays at 10 the timer becomes 10 * 0.5 =
  // 5.
  weather.factors("product")[weather_normal] = 0.5f;
  plant->start_day();
  EXPECT_FLOAT_EQ(plant->product_timer(), 5.0f);
}

// The distance must be strictly below 25: (17, 18) gives the root of 613, about 24.76, and waters,
// while (15, 20) gives exactly 25 and does not.
TEST_F(VegetationTest, AClickWatersOnlyWithinTwentyFivePixelsOfTheRidge) {
  struct Case {
    int dx, dy;
    bool waters;
  };
  const Case cases[] = {
      {17, 18, true},   // 24.76
      {0, 24, true},    // 24.0
      {15, 20, false},  // 25.0
      {-25, 0, false},  // 25.0
      {18, 18, false},  // 25.46
  };
  for (const Case& c : cases) {
    auto plant = steady_plant("daisy", 2);
    make_thirsty(*plant);
    add_water(1);
    const math::Point2<int> at(ridge->position().x() + c.dx, ridge->position().y() + c.dy);
    // The cursor is asked before the press, because a successful press uses up the only water and
    // ends the thirst.
    EXPECT_EQ(plant->cursor_kind_at(at, *ridge, world.game.inventory_for(Water())),
              c.waters ? Vegetation::pour_cursor : 0)
        << c.dx << "," << c.dy;
    EXPECT_EQ(plant->on_select_press(at, *ridge, world.game), c.waters) << c.dx << "," << c.dy;
    EXPECT_EQ(plant->is_thirsty(), !c.waters);
    EXPECT_EQ(water_count(), c.waters ? 0 : 1);
    // A refused click leaves its water behind; emptying the inventory lets the next case start
    // from none, so that its counts of 0 and 1 hold.
    world.game.take_items(Water(), 10);
  }
}

TEST_F(VegetationTest, WateringRefillsAtTheNextStepAndTellsWhoPoured) {
  auto plant = steady_plant("daisy", 2);
  make_thirsty(*plant);
  // Without water the click is taken and the plant stays thirsty.
  EXPECT_TRUE(plant->on_select_press(ridge->position(), *ridge, world.game));
  EXPECT_TRUE(plant->is_thirsty());
  EXPECT_EQ(world.events.kinds().back(), "no_water");
  // With no water to pour the plant offers no pouring cursor, although it still takes the click
  // above and reports no_water.
  EXPECT_EQ(plant->cursor_kind_at(ridge->position(), *ridge, world.game.inventory_for(Water())), 0);

  add_water(2);
  EXPECT_TRUE(plant->on_select_press(ridge->position(), *ridge, world.game));
  EXPECT_EQ(water_count(), 1);
  // The press takes one water and ends the thirst at once, but the refill and the watered event
  // wait for the next advance. Until then the plant reads as empty.
  EXPECT_FLOAT_EQ(plant->water_left(), 0.0f);
  plant->advance(0.01f);
  EXPECT_FLOAT_EQ(plant->water_full(), 2.0f);
  ASSERT_FALSE(world.events.events.empty());
  EXPECT_EQ(world.events.events.back(), (test::PlantEvent{"watered", plant.get(), 1.0f}));

  // The helper's watering is not the player's; a plant that is not thirsty takes none.
  make_thirsty(*plant);
  plant->pour(false);
  // The first pour already ended the thirst, so this one is ignored and the event keeps the value
  // 0 of the helper instead of 1.
  plant->pour(true);
  plant->advance(0.01f);
  EXPECT_EQ(world.events.events.back(), (test::PlantEvent{"watered", plant.get(), 0.0f}));
}

TEST_F(VegetationTest, ProductsTakeClicksAndCursorOnlyWhileTheStorageHasRoomAtAll) {
  // Ten seconds of water and no advance keep the plant from being thirsty, so the click cannot be
  // taken as watering and reaches the products.
  auto plant = steady_plant("daisy", 10);
  world.nodes->harvest = true;
  world.nodes->hit_kind = 2;
  InventoryManager& inventory = world.game.inventory_for(Water());
  ASSERT_EQ(world.farm->product_capacity(), 0);
  // The nodes would accept the harvest, but a storage capacity of 0 blocks both the click and the
  // product cursor before their answer counts.
  EXPECT_FALSE(plant->on_select_press(ridge->position(), *ridge, world.game));
  EXPECT_EQ(plant->cursor_kind_at(ridge->position(), *ridge, inventory), 0);
  world.farm->product_storage().add_level("box", {0, 0}, 10, 5, 0);
  world.farm->product_storage().set_max_boxes(1);
  world.farm->product_storage().set_boxes(1);
  ASSERT_GT(world.farm->product_capacity(), 0);
  EXPECT_TRUE(plant->on_select_press(ridge->position(), *ridge, world.game));
  // The cursor kind is the one reported by the product nodes, passed on unchanged.
  EXPECT_EQ(plant->cursor_kind_at(ridge->position(), *ridge, inventory), 2);
}

// Normal mode needs the three defined pours, fast mode upgrades after the first. The cap of 10
// pours ends the loop if no upgrade comes.
TEST_F(VegetationTest, UpgradesAfterItsPoursAndOnceInFastMode) {
  struct Case {
    bool fast;
    int pours;
  };
  for (const Case& c : {Case{false, 3}, Case{true, 1}}) {
    world.define("daisy", "upgrade", "3");
    world.define("daisy", "upgrade_to_vegetation", "rose");
    auto plant = steady_plant("daisy", 2);
    EXPECT_EQ(plant->pours_left(), 3);
    std::string name;
    int pours = 0;
    while (!plant->take_upgrade(name) && pours < 10) {
      make_thirsty(*plant);
      // Switched on only around the pour and the step that applies it. Left on, it would keep the
      // water full and make_thirsty would never return.
      tandel::user_config().set<bool>(fast_key, c.fast);
      plant->pour(true);
      ++pours;
      plant->advance(0.01f);
      tandel::user_config().set<bool>(fast_key, false);
    }
    EXPECT_EQ(pours, c.pours) << c.fast;
    EXPECT_EQ(name, "rose");
    // Taking the upgrade consumes it, so a second call reports nothing to do.
    EXPECT_FALSE(plant->take_upgrade(name));
  }
}

TEST_F(VegetationTest, FastModeKeepsTheWater) {
  auto plant = steady_plant("daisy", 2);
  tandel::user_config().set<bool>(fast_key, true);
  // Thirty seconds is fifteen times the two-second watering, far past the point where a normal
  // plant would be dead.
  plant->advance(30);
  EXPECT_FLOAT_EQ(plant->water_left(), 2.0f);
  EXPECT_FALSE(plant->is_thirsty());
}

// The count left is capped by the current definition and the cap sticks: 5 against 2 gives 2, and
// raising the definition to 4 afterwards still gives 2, not 4.
TEST_F(VegetationTest, ALiveEditOfTheUpgradeCountLowersThePoursLeft) {
  world.define("daisy", "upgrade", "5");
  auto plant = steady_plant("daisy", 2);
  EXPECT_EQ(plant->pours_left(), 5);
  world.define("daisy", "upgrade", "2");
  EXPECT_EQ(plant->upgrade_pours(), 2);
  EXPECT_EQ(plant->pours_left(), 2);
  world.define("daisy", "upgrade", "4");
  EXPECT_EQ(plant->pours_left(), 2);
}

TEST_F(VegetationTest, RunningDryDegradesOrKills) {
  struct Case {
    std::string degrade_to;
    bool dies;
  };
  const Case cases[] = {{"", true}, {"wilted", false}};
  int index = 0;
  for (const Case& c : cases) {
    // Definitions persist in the world's properties, so a name of its own keeps one case's
    // settings from reaching the next.
    const std::string name = "plant_" + std::to_string(index++);
    world.define(name, "degrade_to_vegetation", c.degrade_to);
    auto plant = steady_plant(name, 1);
    world.events.events.clear();
    // Forty steps of 0.033 add up to 1.32 seconds, enough to use up a one-second watering.
    for (int i = 0; i < 40 && !plant->is_dead() && !plant->is_degraded(); ++i)
      plant->advance(0.033f);
    EXPECT_EQ(plant->is_dead(), c.dies) << name;
    EXPECT_EQ(plant->is_degraded(), !c.dies) << name;
    std::string next;
    EXPECT_EQ(plant->take_degrade(next), !c.dies) << name;
    EXPECT_EQ(next, c.degrade_to);
    // Degrading replaces death and sends no died event, which leaves hungry as the last one.
    EXPECT_EQ(world.events.kinds().back(), c.dies ? "died" : "hungry") << name;
  }
}

TEST_F(VegetationTest, TheFirstPlantAboutToRunDryIsSavedOnceForTheHint) {
  bool shown = false;
  // Reports the hint as not yet shown until the flag flips. The check is shared by all plants and
  // refers to a local variable; PlantWorld's destructor takes it out.
  Vegetation::set_hint_shown_check(
      [&](const std::string& key) { return shown && key == "first_vegetation_dead"; });
  auto plant = steady_plant("daisy", 1);
  // Four seconds against one second of water: the plant would be long dead if the pending hint did
  // not keep it alive.
  for (int i = 0; i < 40; ++i) plant->advance(0.1f);
  EXPECT_FALSE(plant->is_dead());
  const auto& hints = world.game.hint_queue().queues().at("farm_location_1");
  EXPECT_NE(std::find(hints.begin(), hints.end(), "first_vegetation_dead"), hints.end());
  // Once the hint counts as shown the protection ends, and the same four seconds kill the plant.
  shown = true;
  for (int i = 0; i < 40 && !plant->is_dead(); ++i) plant->advance(0.1f);
  EXPECT_TRUE(plant->is_dead());
}

TEST_F(VegetationTest, AttacksKillOrDegradeWhenLifeIsGone) {
  struct Case {
    std::string degrade_to;
    bool dies;
  };
  const Case cases[] = {{"", true}, {"wilted", false}};
  int index = 0;
  for (const Case& c : cases) {
    const std::string name = "eaten_" + std::to_string(index++);
    world.define(name, "life", "1");
    world.define(name, "degrade_to_vegetation", c.degrade_to);
    auto plant = steady_plant(name, 10);
    world.events.events.clear();
    plant->attack(0.6f);
    EXPECT_FLOAT_EQ(plant->life(), 0.4f);
    plant->attack(0.6f);
    // Life stops at zero: 0.4 - 0.6 does not go negative.
    EXPECT_FLOAT_EQ(plant->life(), 0.0f);
    EXPECT_EQ(plant->is_dead(), c.dies);
    std::string next;
    EXPECT_EQ(plant->take_degrade(next), !c.dies);
    EXPECT_EQ(world.events.kinds(), (std::vector<std::string>{"attacked", "attacked", "killed"}));
    if (!c.dies) {
      // Only life was lost and no time has passed, so the ten seconds of water are still there.
      EXPECT_FLOAT_EQ(plant->water_left(), 10.0f);
    }
    plant->attack(1.0f);
    // A dead plant ignores further attacks and the count stays at 3. A degraded one is still alive
    // to them, and the attack adds two events.
    EXPECT_EQ(world.events.events.size(), c.dies ? 3u : 5u);
  }
}

TEST_F(VegetationTest, OnlyADriedOutPlantBreaksTheGamesNeverDryStreak) {
  MedalList profile;
  fill_missing_medals(profile);
  MedalManager::set_profile_medals([&profile](Game&) { return &profile; });
  DontDieVegetationMedalManager& medal = *world.game.medal_managers().dont_die_vegetation;
  medal.set_up();
  auto watered = steady_plant("watered", 10);
  // Reporting a death is not enough to break the streak; this plant still has its water, so the
  // medal must not count it.
  medal.on_vegetation_died(watered.get());
  EXPECT_FALSE(medal.failed_today());

  auto dry = steady_plant("dry", 1);
  for (int i = 0; i < 40 && !dry->is_dead(); ++i) dry->advance(0.25f);
  EXPECT_TRUE(dry->is_dead());
  EXPECT_TRUE(medal.failed_today());
  // The hook returns the address of a local list, so it has to be removed before the list goes out
  // of scope.
  MedalManager::set_profile_medals(nullptr);
}

TEST_F(VegetationTest, AfterAnUpgradeTheFirstProductIsTheUpgradesOwn) {
  // The property name must keep this spelling, because it is the one the plant reads.
  world.define("daisy", "product_after_upgrate", "golden_daisy");
  auto plant = steady_plant("daisy", 10);
  plant->start_products();
  // The first call grows the special product and clears it, so the second asks for an unnamed one.
  plant->start_products();
  EXPECT_EQ(world.nodes->grown, (std::vector<std::string>{"golden_daisy", ""}));
}

// The log adds up over all three calls: nothing before the end_day3 mark, one product after it,
// and none once mega_fruit is set.
TEST_F(VegetationTest, TheIdolTreeBearsOnlyWithoutBranchesAfterDayThree) {
  auto plant = steady_plant("idol_tree", 10);
  plant->start_products();
  world.game.set_mark("end_day3");
  plant->start_products();
  EXPECT_EQ(world.nodes->grown.size(), 1u);
  world.game.set_mark("mega_fruit");
  plant->start_products();
  EXPECT_EQ(world.nodes->grown.size(), 1u);
}

TEST_F(VegetationTest, ShotProductsLandOnFreeCellsBelowThePlant) {
  std::vector<test::ShotLog> shots;
  Vegetation::set_shot_sink([&](Farm&, const ShotProduct& shot) {
    shots.push_back({shot.grid_id,
                     shot.controller ? shot.controller->target() : math::Point2<int>(),
                     shot.product ? shot.product->position() : math::Point2<int>()});
  });
  auto plant = steady_plant("daisy", 10);
  WayMap& grid = world.farm->way_map();
  const math::Point2<int> from(400, 280);
  // A fixed seed makes the random choice of cells repeatable.
  platform::srand(5);
  for (int i = 0; i < 5; ++i) {
    auto product = std::make_shared<Product>();
    product->set_name("apple");
    plant->shoot_product(from, product);
  }
  ASSERT_EQ(shots.size(), 5u);
  for (const test::ShotLog& shot : shots) {
    // The product already carries its landing point when it is handed over. Measured from (400,
    // 280), the allowed area reaches 200 pixels to each side and from 20 to 200 pixels down.
    EXPECT_EQ(shot.target, shot.position);
    EXPECT_GE(shot.target.x(), 200);
    EXPECT_LE(shot.target.x(), 600);
    EXPECT_GE(shot.target.y(), 300);
    EXPECT_LE(shot.target.y(), 480);
    const WayMap::Cell cell = grid.point_to_cell(static_cast<float>(shot.target.x()),
                                                 static_cast<float>(shot.target.y()));
    // The landing cell is marked as taken by the shot, which keeps later products from choosing
    // it.
    EXPECT_FALSE(grid.is_free(cell.column, cell.row));
  }

  // A field without a free cell takes nothing.
  grid.mark_rect({0, 0}, {800, 600});
  plant->shoot_product(from, std::make_shared<Product>());
  EXPECT_EQ(shots.size(), 5u);
}

TEST_F(VegetationTest, APlantReachesItsOwnSharedPointerThroughItsRidge) {
  auto plant = world.plant("daisy", ridge);
  EXPECT_EQ(plant->shared_self(), plant);
  Vegetation loose;
  EXPECT_FALSE(loose.shared_self());
  // The ridge link alone does not help: the plant compares itself with what the ridge holds and
  // returns null when that is another plant.
  loose.set_ridge(ridge.get());  // the ridge holds another plant
  EXPECT_FALSE(loose.shared_self());
}

TEST_F(VegetationTest, TheFieldIsFullWhenEveryRidgeHoldsAPlant) {
  Vegetation probe;
  EXPECT_FALSE(probe.is_full(world.game));
  for (const std::shared_ptr<Ridge>& each : world.farm->ridges()) world.plant("daisy", each);
  EXPECT_TRUE(probe.is_full(world.game));
  // One empty ridge is enough to make the field not full again.
  world.add_ridge({100, 100});
  EXPECT_FALSE(probe.is_full(world.game));
}

TEST_F(VegetationTest, DrawingReddensBelowAQuarterOfTheWaterAndShowsThePotWhenThirsty) {
  Quib::MemoryImage picture;
  picture.Create(4, 4);
  for (int i = 0; i < 16; ++i) picture.GetBits()[i] = 0xFF00FF00u;
  // Index 15 is 3 * 4 + 3, the pixel at (3, 3), which the frame's clear sample reads back.
  picture.GetBits()[15] = 0;  // a transparent pixel stays untouched
  Quib::MemoryImage pot;
  pot.Create(2, 2);
  for (int i = 0; i < 4; ++i) pot.GetBits()[i] = 0xFF0000FFu;
  ItemResources resources;
  resources.image = [&](const std::string& path) -> Quib::Image* {
    if (path == "root/vegetations/daisy") return &picture;
    if (path == "root/waterpot") return &pot;
    return nullptr;
  };
  // The resources hand out pointers to the local images, so they are emptied again at the end of
  // the test.
  set_item_resources(std::move(resources));
  world.define("daisy", "image_offset", "10;10");
  auto plant = steady_plant("daisy", 4);
  const math::Point2<int> at = plant->position();
  const math::Point2<int> centre = ridge->position();
  ASSERT_EQ(at, math::Point2<int>(centre.x() + 10, centre.y() + 10));

  struct Frame {
    std::uint32_t leaf, clear, pot;
  };
  auto render = [&] {
    Quib::MemoryImage target;
    // The picture starts 10 pixels past the ridge centre and is 4 wide, so 20 pixels of margin
    // hold it. The pot is drawn at the centre itself, where the picture does not cover it.
    target.Create(centre.x() + 20, centre.y() + 20);
    target.Clear();
    {
      Quib::Graphics graphics(&target);
      plant->draw(graphics);
    }
    const int width = target.GetWidth();
    const std::uint32_t* bits = target.GetBits();
    return Frame{bits[at.y() * width + at.x()], bits[(at.y() + 3) * width + at.x() + 3],
                 bits[centre.y() * width + centre.x()]};
  };
  // Channels of a pixel; blending onto the cleared target may round one step.
  auto red = [](std::uint32_t pixel) { return (pixel >> 16) & 0xFF; };
  auto green = [](std::uint32_t pixel) { return (pixel >> 8) & 0xFF; };
  auto blue = [](std::uint32_t pixel) { return pixel & 0xFF; };
  Frame full = render();
  EXPECT_EQ(red(full.leaf), 0u);
  EXPECT_GE(green(full.leaf), 0xFEu);
  EXPECT_EQ(full.clear, 0u);
  EXPECT_EQ(full.pot, 0u);

  // 4 - 3.5 leaves 0.5 seconds, or 1/8 of the water: under the half that brings the pot and under
  // the quarter that starts the tint.
  plant->advance(3.5f);  // an eighth of the water left: thirsty and tinted
  ASSERT_TRUE(plant->is_thirsty());
  Frame dry = render();
  // The limits are loose on purpose of direction only: red must have risen and green fallen.
  EXPECT_GT(red(dry.leaf), 0x40u);
  EXPECT_LT(green(dry.leaf), 0xD0u);
  EXPECT_EQ(dry.clear, 0u);
  EXPECT_GE(blue(dry.pot), 0xFEu);
  EXPECT_EQ(red(dry.pot), 0u);
  set_item_resources({});
}

class VegetationRecordTest : public VegetationTest {
 protected:
  // Writes the bare record without a stream header. The inner scope ends the stream before the
  // bytes are taken.
  std::string save(const Vegetation& plant) {
    MemoryBuf buffer;
    {
      io::OStream out(&buffer);
      plant.write(out);
    }
    return buffer.bytes();
  }
  void load(Vegetation& plant, const std::string& bytes) {
    MemoryBuf input(bytes);
    io::IStream in(&input);
    plant.read(in);
    EXPECT_FALSE(in.fail());
  }
};

TEST_F(VegetationRecordTest, AReloadedPlantTakesTheCurrentDefinitionAndKeepsItsProgress) {
  world.define("daisy", "upgrade", "3");
  world.define("daisy", "price_buy", "12");
  auto plant = steady_plant("daisy", 2);
  make_thirsty(*plant);
  plant->pour(true);
  plant->advance(0.5f);
  plant->attack(4.0f);
  const std::string bytes = save(*plant);
  Vegetation same;
  load(same, bytes);
  // Writing the reloaded plant again must give identical bytes, which also covers fields that have
  // no getter here.
  EXPECT_EQ(save(same), bytes);

  world.define("daisy", "price_buy", "99");
  Vegetation reloaded;
  load(reloaded, bytes);
  EXPECT_EQ(reloaded.name(), "daisy");
  EXPECT_EQ(reloaded.buy_price(), 99);
  // One of three pours was made, which leaves 2, and the default life of 10 less 4 gives 6. Such
  // progress comes from the record, while the price comes from the definition.
  EXPECT_EQ(reloaded.pours_left(), 2);
  EXPECT_FLOAT_EQ(reloaded.life(), 6.0f);
  EXPECT_FLOAT_EQ(reloaded.water_left(), plant->water_left());
  EXPECT_FLOAT_EQ(reloaded.water_full(), 2.0f);
  EXPECT_FLOAT_EQ(reloaded.product_timer(), plant->product_timer());

  // A definition that now needs fewer waterings caps the saved count.
  world.define("daisy", "upgrade", "1");
  Vegetation capped;
  load(capped, bytes);
  // The saved 2 is cut to the 1 that the definition now asks for.
  EXPECT_EQ(capped.pours_left(), 1);
}

TEST_F(VegetationRecordTest, AVersionZeroRecordKeepsThePendingFirstProduct) {
  auto plant = steady_plant("daisy", 2);
  plant->start_products();  // clears the pending first product
  std::string bytes = save(*plant);
  // Turns the record into a version 0 one: the first byte holds the version, and the last byte is
  // a field that version lacks. Both edits are needed for the reader to stay in step.
  bytes[0] = 0;
  bytes.pop_back();
  Vegetation reloaded;
  load(reloaded, bytes);
  EXPECT_EQ(reloaded.name(), "daisy");
  reloaded.set_ridge(ridge.get());
  // The log is shared by all plants of the world and still holds the first plant's product.
  world.nodes->grown.clear();
  reloaded.start_products();
  EXPECT_EQ(world.nodes->grown, std::vector<std::string>{""});
}

TEST_F(VegetationRecordTest, ASharedPlantComesBackUnderItsFactoryName) {
  auto plant = steady_plant("daisy", 2);
  MemoryBuf buffer;
  {
    io::OStream out(&buffer);
    out.write_header();
    // Written through the base pointer, so the stream has to carry the factory name for the reader
    // to make a Vegetation again.
    io::write_shared(out, InventoryItemPtr(plant));
  }
  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  in.read_header();
  InventoryItemPtr read;
  io::read_shared(in, read);
  auto reloaded = std::dynamic_pointer_cast<Vegetation>(read);
  ASSERT_TRUE(reloaded);
  EXPECT_STREQ(factory_name_of(reloaded.get()), Vegetation::factory_name);
  EXPECT_EQ(reloaded->name(), "daisy");
  EXPECT_FLOAT_EQ(reloaded->water_full(), 2.0f);
}

TEST(LandingCell, NoFreeCellOnAnEmptyGrid) {
  WayMap grid;
  // An arbitrary marker that shows the output cell is left untouched when the search fails.
  WayMap::Cell cell{7, 7};
  EXPECT_FALSE(pick_landing_cell(grid, {100, 100}, 0, cell));
  EXPECT_EQ(cell, (WayMap::Cell{7, 7}));
}

}  // namespace
}  // namespace orvan::velmora
