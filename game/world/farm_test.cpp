/*
 * Checks a farm built from XML location files against the properties, walk grid and storages that
 * shape it. The fixture installs a property registry and a document lookup in process-wide slots,
 * so both must be in place before a Farm is constructed, and both are cleared afterwards. Tests
 * set properties, build the farm, drive it with updates or day calls, and read back its state.
 * Much of the checking goes through the walk grid, whose nodes are 25 wide and 15 high: a
 * footprint added twice or left behind shows there as a wrong block count.
 */
#include "game/world/farm.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "game/objects/drop_product_controller.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "libs/config/xml_document.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/testing/captured_warnings.h"

namespace orvan::velmora {
namespace {

using math::Dimensions2;
using math::Point2;

class FarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry[properties::common_property_manager_id] = common;
    registry[properties::lang_property_manager_id] = std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry);
    ASSERT_TRUE(documents["location_1"].load(TESTDATA_DIR "/location_1.xml"));
    ASSERT_TRUE(documents["location_2"].load(TESTDATA_DIR "/location_2.xml"));
    // Answers null for a name that was not loaded, which is how tests reach a missing location
    // such as "location_9". The pointers handed out stay valid because map nodes do not move.
    Farm::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      auto found = documents.find(name);
      return found == documents.end() ? nullptr : &found->second;
    });
  }
  void TearDown() override {
    // Both slots refer to this fixture, one through the captured `this` and one by the registry's
    // address, so they are emptied before it is destroyed.
    Farm::set_location_documents(nullptr);
    properties::set_property_manager_registry(nullptr);
  }
  void put(const std::string& group, const std::string& name, const std::string& value) {
    test::set_property_value(*common, group, name, value);
  }
  // Blocked nodes of a rectangle given in nodes, inclusive.
  static bool all_blocked(WayMap& grid, int c0, int c1, int r0, int r1) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r)
        if (grid.is_free(c, r)) return false;
    return true;
  }

  properties::PropertyManagerRegistry registry;
  // The same manager sits in the registry, so a put() after a farm was built edits the properties
  // that farm reads.
  std::shared_ptr<properties::PropertyManager> common = std::make_shared<properties::PropertyManager>();
  std::map<std::string, tandel::xml::Document> documents;
};

TEST_F(FarmTest, NewFarmOfALocationFile) {
  const std::string ridges = "root/locations/location_1/farm/ridges/";
  // These go in before the farm is built, because the constructor makes its ridges from them: two
  // in place and one waiting for sale.
  put(ridges + "at_start", "ridges_count", "2");
  put(ridges + "at_start/ridge_1", "position", "100; 400");
  put(ridges + "at_start/ridge_2", "position", "300; 400");
  put(ridges + "not_installed", "ridges_count", "1");

  Farm farm(nullptr, "location_1");
  EXPECT_EQ(farm.location_name(), "location_1");
  EXPECT_FLOAT_EQ(farm.day_length(), 120);
  EXPECT_FLOAT_EQ(farm.time_left(), 120);
  EXPECT_FLOAT_EQ(farm.day_length_step(), 0);
  EXPECT_TRUE(farm.weather_chosen());
  EXPECT_FLOAT_EQ(farm.combo_time(), 3);
  EXPECT_FLOAT_EQ(farm.combo_timer(), 3);
  EXPECT_EQ(farm.well_item_name(), "well_1");
  EXPECT_EQ(farm.pail_name(), "pail_1");
  EXPECT_EQ(farm.buy_vegetation_set(), (std::list<std::string>{"rose", "tulip"}));
  EXPECT_NE(farm.inventory().find_group("product"), nullptr);

  // Ridges: two installed where their properties put them, one for sale.
  ASSERT_EQ(farm.ridges().size(), 2u);
  EXPECT_EQ(farm.uninstalled_ridges().size(), 1u);
  // position() is the middle of the ridge: the property gives the corner 100, 400 and the ridge is
  // 50 by 50, hence 125, 425.
  EXPECT_EQ(farm.ridges().front()->position(), Point2<int>(125, 425));
  EXPECT_TRUE(farm.ridges().front()->installed());
  EXPECT_FALSE(farm.uninstalled_ridges().front()->installed());

  // Storages: the first level of each installed, the broken level skipped.
  EXPECT_EQ(farm.product_storage().level_count(), 2);
  EXPECT_EQ(farm.product_storage().box_count(), 1);
  EXPECT_EQ(farm.product_capacity(), 20);
  EXPECT_EQ(farm.water_capacity(), 5);
  EXPECT_EQ(farm.marks_obstacle().records().size(), 2u);

  // The static obstacle, both ridges and both storage levels' obstacles
  // block their nodes; the ridge for sale at (0, 0) does not.
  WayMap& grid = farm.way_map();
  // Nodes on the edges count as covered. For the fence, x 100 to 150 over 25 gives columns 4 to 6;
  // y 100 to 130 over 15 gives 6.7 to 8.7, so rows 7 and 8.
  EXPECT_TRUE(all_blocked(grid, 4, 6, 7, 8));      // fence 100,100 50x30
  EXPECT_TRUE(all_blocked(grid, 4, 6, 27, 30));    // ridge 100,400 50x50
  EXPECT_TRUE(all_blocked(grid, 12, 14, 27, 30));  // ridge 300,400
  EXPECT_TRUE(all_blocked(grid, 24, 25, 30, 31));  // box_1
  EXPECT_TRUE(all_blocked(grid, 26, 27, 30, 31));  // barrel_1
  EXPECT_TRUE(grid.is_free(0, 0));
  EXPECT_TRUE(grid.is_free(8, 20));  // marks not set: nothing shown
  // Summing the counts over the whole grid also catches a stray footprint or a node blocked twice:
  // 3 x 2 for the fence, 3 x 4 for each ridge and 2 x 2 for each storage level, 38 together.
  int blocked = 0;
  for (int c = 0; c < grid.columns(); ++c)
    for (int r = 0; r < grid.rows(); ++r) blocked += grid.block_count(c, r);
  EXPECT_EQ(blocked, 6 + 12 + 12 + 4 + 4);
  ASSERT_EQ(farm.obstacles().size(), 3u);  // the fence and the two levels
  EXPECT_EQ(farm.obstacles().front()->image_name(), "fence");
  EXPECT_EQ(farm.obstacles().front()->draw_priority(), 95);
}

TEST_F(FarmTest, DayLengthsAndDefaults) {
  Farm ranged(nullptr, "location_2");  // "min_time" wins over "time"
  EXPECT_FLOAT_EQ(ranged.day_length(), 60);
  EXPECT_FLOAT_EQ(ranged.max_day_length(), 90);
  EXPECT_FLOAT_EQ(ranged.day_length_step(), 5);
  EXPECT_EQ(ranged.ridges().size(), 3u);  // no ridge properties: three at the start
  EXPECT_TRUE(ranged.uninstalled_ridges().empty());

  // Capturing starts before the farm is built, since the warning about the unknown location comes
  // from the constructor.
  platform::test_support::CapturedWarnings warnings;
  Farm missing(nullptr, "location_9");
  EXPECT_TRUE(warnings.Contains("location_9"));
  EXPECT_FLOAT_EQ(missing.day_length(), 10);
  EXPECT_EQ(missing.ridges().size(), 3u);
  EXPECT_EQ(missing.product_storage().box_count(), 0);
  EXPECT_EQ(missing.product_capacity(), 0);

  // Without a location name nothing is laid out, not even the three default ridges that a named
  // but missing location gets.
  Farm loading(nullptr);
  EXPECT_EQ(loading.location_name(), "");
  EXPECT_FALSE(loading.weather_chosen());
  EXPECT_TRUE(loading.ridges().empty());
}

TEST_F(FarmTest, DynamicObstaclesShowOnceAndSwapInPlace) {
  Farm farm(nullptr, "location_1");
  WayMap& grid = farm.way_map();
  const std::size_t before = farm.obstacles().size();
  farm.add_obstacle("box_1");  // shown already: still one copy
  EXPECT_EQ(farm.obstacles().size(), before);
  EXPECT_EQ(grid.block_count(24, 30), 1);

  // A zero-sized obstacle still blocks the one node it stands on, so the swap can be checked as
  // one node freed and another taken.
  auto moved = std::make_shared<Obstacle>(Point2<int>(700, 105), Dimensions2<int>(0, 0), "box",
                                          Point2<int>(0, 0));
  farm.set_dynamic_obstacle("box_1", moved);
  EXPECT_TRUE(grid.is_free(24, 30));
  EXPECT_FALSE(grid.is_free(28, 7));  // 700 / 25, 105 / 15
  EXPECT_EQ(farm.obstacles().size(), before);
  EXPECT_EQ(farm.dynamic_obstacle("box_1"), moved);

  // The first call takes the shown obstacle off and frees its node. The second finds nothing shown
  // and says so, which keeps a node from being released twice.
  EXPECT_TRUE(farm.remove_obstacle("box_1"));
  EXPECT_FALSE(farm.remove_obstacle("box_1"));
  EXPECT_TRUE(grid.is_free(28, 7));
  EXPECT_FALSE(farm.remove_obstacle("never_registered"));
  // Showing an unknown name is ignored, so the list is one shorter only because "box_1" was
  // removed.
  farm.add_obstacle("never_registered");
  EXPECT_EQ(farm.obstacles().size(), before - 1);
  // Caught by hand because the message matters too: it has to name the obstacle that was asked
  // for.
  try {
    farm.dynamic_obstacle("never_registered");
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("never_registered"), std::string::npos);
  }
}

TEST_F(FarmTest, EditingARidgePropertyMovesItsBlock) {
  const std::string ridge_1 = "root/locations/location_1/farm/ridges/at_start/ridge_1";
  put(ridge_1, "position", "100; 400");
  Farm farm(nullptr, "location_1");
  WayMap& grid = farm.way_map();
  EXPECT_FALSE(grid.is_free(4, 27));
  // The farm exists already, so the edit has to reach the ridge through its bound property. The
  // old nodes must come free and the new ones fill: x 500 to 550 gives columns 20 to 22, and y 100
  // to 150 gives 6.7 to 10, so rows 7 to 10.
  put(ridge_1, "position", "500; 100");
  EXPECT_TRUE(grid.is_free(4, 27));
  EXPECT_TRUE(all_blocked(grid, 20, 22, 7, 10));
}

// Blocks over the whole grid.
int total_blocks(const WayMap& grid) {
  // A node under two footprints counts twice here, so something that comes down on a ridge still
  // raises the sum.
  int blocked = 0;
  for (int c = 0; c < grid.columns(); ++c)
    for (int r = 0; r < grid.rows(); ++r) blocked += grid.block_count(c, r);
  return blocked;
}

// Links plant and ridge in both directions. The returned pointer keeps the plant alive for a test
// after the ridge has let it go.
std::shared_ptr<Vegetation> plant_on(Ridge& ridge, const std::string& name) {
  auto plant = std::make_shared<Vegetation>();
  plant->set_name(name);
  plant->set_ridge(&ridge);
  ridge.set_vegetation(plant);
  return plant;
}

TEST_F(FarmTest, TheFieldServesTheGameWithItsStorages) {
  Farm farm(nullptr, "location_1");
  FarmServices& services = farm;
  EXPECT_EQ(&services.inventory(), &farm.inventory());
  EXPECT_TRUE(services.has_next_box());
  EXPECT_EQ(services.next_box_price(), 300);
  // The location has two box levels with one installed, so this purchase raises the capacity from
  // 20 to 40 and leaves no next level, for which the price is 0.
  services.add_box();
  EXPECT_EQ(services.product_capacity(), 40);
  EXPECT_FALSE(services.has_next_box());
  EXPECT_EQ(services.next_box_price(), 0);
  EXPECT_FALSE(services.has_next_barrel()) << "one barrel level, installed";
  EXPECT_EQ(services.next_barrel_price(), 0);
  // There is no further barrel level, so this must leave the capacity at 5.
  services.add_barrel();
  EXPECT_EQ(services.water_capacity(), 5);
  services.add_well_control("pail_1", 1, 2, 3, 4);  // no well controls on this field
  farm.remove_obstacle("box_1");
  services.add_obstacle("box_1");
  EXPECT_EQ(farm.way_map().block_count(24, 30), 1);
}

TEST_F(FarmTest, AThrownProductFliesOnTheFarmUntilItIsGathered) {
  put("root/locations/location_1/farm/ridges/at_start/ridge_1", "position", "100; 400");
  Farm farm(nullptr, "location_1");
  std::shared_ptr<Vegetation> plant = plant_on(*farm.ridges().front(), "weed");
  const int blocks_before = total_blocks(farm.way_map());
  auto product = std::make_shared<Product>();
  product->set_name("plum");

  plant->shoot_product(Point2<int>(125, 425), product);
  ASSERT_EQ(farm.flying_products().size(), 1u);
  ASSERT_EQ(farm.controllers().size(), 1u);
  // This reference is used again after many updates, so the farm has to keep the element in place
  // until the product is gathered.
  FlyingProduct& flying = farm.flying_products().front();
  EXPECT_EQ(flying.plant(), plant);
  EXPECT_EQ(flying.product(), product);
  EXPECT_EQ(flying.controller(), farm.controllers().front());
  EXPECT_FALSE(flying.has_landed());
  EXPECT_EQ(total_blocks(farm.way_map()), blocks_before + 9) << "3 x 3 nodes for radius 25";

  // A share of the flight is kept here so that its state can still be asked after the farm has
  // dropped it.
  const ControllerPtr flight = farm.controllers().front();
  // The limit of 100 steps, ten seconds in all, makes a flight that does not end fail the test
  // instead of hanging it.
  for (int i = 0; i < 100 && !farm.controllers().empty(); ++i) farm.update(0.1f);
  EXPECT_TRUE(farm.controllers().empty()) << "the finished flight leaves the farm's controllers";
  // has_landed() only tells whether the controller was let go, so the product must look at its
  // finished flight once before the check.
  flying.update_position();
  EXPECT_TRUE(flying.has_landed());
  EXPECT_EQ(farm.flying_products().size(), 1u) << "not gathered yet";
  // Gathering just marks the product. The next field update removes the flying product and gives
  // back its nine nodes.
  product->set_gathered(true);
  farm.update_field(0.1f);
  EXPECT_TRUE(farm.flying_products().empty());
  EXPECT_TRUE(flight->is_finished());
  EXPECT_EQ(total_blocks(farm.way_map()), blocks_before);
}

TEST_F(FarmTest, PlantsLiveWithTheFieldUntilTheDayIsOver) {
  // Equal bounds fix the water time at one second, so the steps are predictable: 0.5 s leaves 0.5
  // s, and 0.6 s more runs the plant dry.
  put("root/vegetations/weed", "hunger_min", "1");
  put("root/vegetations/weed", "hunger_max", "1");
  Farm farm(nullptr, "location_2");
  Ridge& first = *farm.ridges().front();
  Ridge& second = *farm.ridges().back();
  std::shared_ptr<Vegetation> dying = plant_on(first, "weed");
  farm.update_field(0.5f);  // watered once: one second of water
  EXPECT_FLOAT_EQ(dying->water_left(), 0.5f);
  farm.update_field(0.6f);
  EXPECT_TRUE(dying->is_dead());
  EXPECT_EQ(first.vegetation(), nullptr) << "a dead plant leaves its ridge";
  EXPECT_TRUE(dying->is_used());

  put("root/vegetations/rose", "hunger_min", "1");
  put("root/vegetations/weed", "upgrade", "1");
  put("root/vegetations/weed", "upgrade_to_vegetation", "rose");
  std::shared_ptr<Vegetation> growing = plant_on(first, "weed");
  // After 0.6 s the plant has 0.4 s of water left, which is thirsty but alive. One watering meets
  // the upgrade count of 1, and the update after it changes the plant's kind.
  farm.update_field(0.5f);
  farm.update_field(0.1f);
  ASSERT_TRUE(growing->is_thirsty());
  growing->pour(true);
  farm.update_field(0.1f);
  EXPECT_EQ(growing->name(), "rose") << "the one watering it needed";

  std::shared_ptr<Vegetation> resting = plant_on(second, "weed");
  farm.set_bug_time_k(2.0f);
  // The step is longer than what remains of the 60 s day. The time left stops at 0 instead of
  // going negative, and the bug time factor falls back to 1.
  farm.update_field(100.0f);
  EXPECT_TRUE(farm.is_day_over());
  EXPECT_FLOAT_EQ(farm.time_left(), 0);
  EXPECT_FLOAT_EQ(farm.bug_time_k(), 1.0f);
  EXPECT_FALSE(resting->is_dead()) << "the field stands still once the day is over";
  EXPECT_EQ(second.vegetation(), resting);
}

TEST_F(FarmTest, NewDaysGrowUpToTheLongestDay) {
  Farm ranged(nullptr, "location_2");  // 60 s, 5 more a day, at most 90
  // The first call starts a day of 60 and the later ones add 5: the seventh reaches 60 + 6 x 5 =
  // 90, and the eighth stays at that limit.
  const float expected_time_left[] = {60, 65, 70, 75, 80, 85, 90, 90};
  for (float time_left : expected_time_left) {
    ranged.start_new_day();
    EXPECT_FLOAT_EQ(ranged.time_left(), time_left);
    EXPECT_FALSE(ranged.is_day_over());
  }
  ranged.end_day_now();
  EXPECT_TRUE(ranged.is_day_over());

  platform::test_support::CapturedWarnings warnings;
  Farm bare(nullptr, "location_9");
  bare.start_new_day();
  bare.start_new_day();
  EXPECT_FLOAT_EQ(bare.time_left(), 10) << "a field without day data keeps its day";
}

TEST_F(FarmTest, FinishingADayDrawsTheNextWeatherOnce) {
  Farm farm(nullptr, "location_1");
  EXPECT_TRUE(farm.weather_chosen());
  // Finishing the day forgets the weather the constructor had chosen, and the next start_new_day()
  // draws a new one.
  farm.finish_day();
  EXPECT_FALSE(farm.weather_chosen());
  EXPECT_EQ(farm.days_finished(), 1);
  farm.start_new_day();
  EXPECT_TRUE(farm.weather_chosen());
  EXPECT_EQ(farm.weather(), 0) << "the first days are always normal";
}

}  // namespace
}  // namespace orvan::velmora
