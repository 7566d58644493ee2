/*
 * Checks planting, the sharing out of ridges, the buy list and the plant queries on a farm that
 * has no game. The fixture registers a property manager, writes the ridges into it and only then
 * builds the farm, so a test has to put its own properties before the code that reads them runs.
 * Ridges are followed by pointer, which shows where each one went. The last test swaps the product
 * maker shared by the whole program and has to put it back.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/inventory_item.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/world/farm.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

// An item that is not a Vegetation: it takes up a ridge and can be used up, but the farm's thirst,
// product, watering and growing code passes over it. That keeps the planting tests free of plant
// behaviour.
class Plant : public InventoryItem {
 public:
  explicit Plant(std::string name) : name_(std::move(name)) {}
  int buy_price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return "vegetation"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  std::shared_ptr<InventoryItem> clone() const override { return std::make_shared<Plant>(name_); }

 private:
  std::string name_;
};

// Product nodes that bear once they were asked to grow.
class GrowingProducts : public VegetationProducts {
 public:
  explicit GrowingProducts(std::shared_ptr<int> grown) : grown_(std::move(grown)) {}
  void reset() override {}
  void reset_and_reload() override {}
  bool has_free_node() const override { return false; }
  // bearing_ belongs to one plant, while the counter behind grown_ is shared with the test and
  // adds up over all plants. clear_products resets only the first.
  void grow(const std::string&) override {
    ++bearing_;
    ++*grown_;
  }
  void update(float) override {}
  void draw(Quib::Graphics&, const math::Point2<int>&) override {}
  int hit_test(const math::Point2<int>&, const math::Point2<int>&) override { return 0; }
  bool harvest(const math::Point2<int>&, const math::Point2<int>&) override { return false; }
  void clear_products() override { bearing_ = 0; }
  bool has_products() const override { return bearing_ > 0; }
  bool has_storable_product() const override { return bearing_ > 0; }
  bool has_product(const std::string&) const override { return bearing_ > 0; }
  void write(io::OStream&) const override {}
  void read(io::IStream&) override {}

 private:
  std::shared_ptr<int> grown_;
  int bearing_ = 0;
};

// A farm without a location file whose ridges come from the properties:
// `installed` at start (the i-th one at x = 100 i, preferring plant_i when
// named) and `for_sale` for sale.
class FarmEquipmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry shares common_ with the fixture, so whatever put writes later is visible
    // through it.
    registry_[properties::common_property_manager_id] = common_;
    registry_[properties::lang_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry_);
  }
  // The global setting points at a member of this fixture, so it is withdrawn before the fixture
  // is destroyed.
  void TearDown() override { properties::set_property_manager_registry(nullptr); }

  void put(const std::string& group, const std::string& name, const std::string& value) {
    test::set_property_value(*common_, group, name, value);
  }

  // Ridges for sale use the same x values at y = 500, clear of the installed ones at y = 300.
  std::unique_ptr<Farm> make_farm(int installed, int for_sale,
                                  const std::vector<std::string>& preferred = {}) {
    const std::string ridges = "root/locations/field/farm/ridges/";
    put(ridges + "at_start", "ridges_count", std::to_string(installed));
    put(ridges + "not_installed", "ridges_count", std::to_string(for_sale));
    for (int i = 1; i <= installed; ++i) {
      const std::string r = ridges + "at_start/ridge_" + std::to_string(i);
      put(r, "position", std::to_string(100 * i) + "; 300");
      // Ridge numbers start at 1 and the vector at 0, so preferred[2] belongs to ridge_3. Ridges
      // beyond the end of the vector get no veg_name at all.
      if (i <= static_cast<int>(preferred.size())) put(r, "veg_name", preferred[i - 1]);
    }
    for (int i = 1; i <= for_sale; ++i)
      put(ridges + "not_installed/ridge_" + std::to_string(i), "position",
          std::to_string(100 * i) + "; 500");
    return std::make_unique<Farm>(nullptr, "field");
  }

  // A snapshot in list order that owns nothing. The farm hands the same ridge objects from list to
  // list, so these pointers can be compared after set_ridges, as long as the farm lives.
  static std::vector<Ridge*> list(std::list<std::shared_ptr<Ridge>>& ridges) {
    std::vector<Ridge*> out;
    for (const auto& r : ridges) out.push_back(r.get());
    return out;
  }

  properties::PropertyManagerRegistry registry_;
  std::shared_ptr<properties::PropertyManager> common_ =
      std::make_shared<properties::PropertyManager>();
};

TEST_F(FarmEquipmentTest, APlantGoesToTheRidgeThatPrefersItThenToAnyEmptyOne) {
  // The ridge is drawn at random, so the outcome has to hold for several draw orders, each on a
  // fresh farm.
  for (unsigned seed : {1u, 2u, 7u, 99u}) {
    platform::srand(seed);
    auto farm = make_farm(3, 0, {"", "", "rose"});
    const std::vector<Ridge*> ridges = list(farm->ridges());
    ASSERT_EQ(ridges[2]->veg_name(), "rose");
    auto rose = std::make_shared<Plant>("rose");
    ASSERT_TRUE(farm->add_vegetation(rose));
    EXPECT_EQ(ridges[2]->vegetation(), rose) << seed;
    ASSERT_TRUE(farm->add_vegetation(std::make_shared<Plant>("rose")));  // preferred taken
    // One ridge is left and it does not prefer tulips, so the second search supplies it.
    ASSERT_TRUE(farm->add_vegetation(std::make_shared<Plant>("tulip")));
    EXPECT_EQ(farm->planted_ridge_count(), 3);
    EXPECT_FALSE(farm->has_free_ridge());
    EXPECT_FALSE(farm->add_vegetation(std::make_shared<Plant>("tulip")));
    EXPECT_EQ(farm->planted_ridge_count(), 3);

    // A used plant makes room again: cleared before planting.
    rose->mark_used();
    EXPECT_TRUE(farm->has_free_ridge());
    EXPECT_EQ(ridges[2]->vegetation(), rose);  // the query changes nothing
    // No ridge prefers a lily. The only room is the one the used rose gives up, so the result is
    // certain in spite of the random draw.
    auto lily = std::make_shared<Plant>("lily");
    EXPECT_TRUE(farm->add_vegetation(lily));
    EXPECT_EQ(ridges[2]->vegetation(), lily);
  }
}

TEST_F(FarmEquipmentTest, HasEmptyRidgeClearsTheFirstUsedPlant) {
  auto farm = make_farm(2, 0);
  const std::vector<Ridge*> ridges = list(farm->ridges());
  auto a = std::make_shared<Plant>("a");
  auto b = std::make_shared<Plant>("b");
  // Set directly, because add_vegetation would choose the ridges at random.
  ridges[0]->set_vegetation(a);
  ridges[1]->set_vegetation(b);
  EXPECT_FALSE(farm->has_empty_ridge());
  // The plant on the first ridge is still in use, so the search has to pass it and reach the
  // second.
  b->mark_used();
  EXPECT_TRUE(farm->has_empty_ridge());
  EXPECT_EQ(ridges[1]->vegetation(), nullptr);
  EXPECT_EQ(ridges[0]->vegetation(), a);
}

TEST_F(FarmEquipmentTest, InstallingARidgeForSaleBlocksItsPlace) {
  auto farm = make_farm(1, 2);
  // A copy of the shared pointer, since install_ridge erases the entry that front() refers to.
  std::shared_ptr<Ridge> for_sale = farm->uninstalled_ridges().front();
  EXPECT_TRUE(farm->way_map().is_free(4, 34));  // ridge 100,500 50x50
  farm->install_ridge(for_sale);
  EXPECT_EQ(farm->installed_ridge_count(), 2);
  EXPECT_EQ(farm->uninstalled_ridges().size(), 1u);
  EXPECT_EQ(farm->ridges().back(), for_sale);
  EXPECT_TRUE(for_sale->installed());
  EXPECT_FALSE(farm->way_map().is_free(4, 34));
  // Installing moves a ridge between lists: 1 + 2 before, 2 + 1 after.
  EXPECT_EQ(farm->ridge_total(), 3);

  farm->install_ridge(farm->ridges().front());  // installed already: nothing
  // A ridge the farm has never held is not found among those for sale either.
  farm->install_ridge(std::make_shared<Ridge>());
  EXPECT_EQ(farm->installed_ridge_count(), 2);
  EXPECT_EQ(farm->uninstalled_ridges().size(), 1u);
}

TEST_F(FarmEquipmentTest, SetRidgesKeepsPlantedRidgesFirst) {
  auto farm = make_farm(3, 0);
  const std::vector<Ridge*> ridges = list(farm->ridges());
  auto plant = std::make_shared<Plant>("rose");
  ridges[2]->set_vegetation(plant);
  // The call needs 2 + 1 of 3 ridges, so it goes ahead. The first pass takes the planted
  // ridges[2], the second fills up with ridges[0], and ridges[1] is left for sale.
  farm->set_ridges(2, 1);
  EXPECT_EQ(list(farm->ridges()), (std::vector<Ridge*>{ridges[2], ridges[0]}));
  EXPECT_EQ(list(farm->uninstalled_ridges()), std::vector<Ridge*>{ridges[1]});
  EXPECT_TRUE(farm->spare_ridges().empty());
  EXPECT_EQ(ridges[2]->vegetation(), plant);
  EXPECT_TRUE(ridges[1]->installed());  // the flags stay as they were
  // The grid: the two kept ridges block their nodes, the one for sale not.
  WayMap& grid = farm->way_map();
  EXPECT_FALSE(grid.is_free(12, 21));  // 300,300
  EXPECT_FALSE(grid.is_free(4, 21));   // 100,300
  EXPECT_TRUE(grid.is_free(8, 21));    // 200,300
  // The ridge was blocked before the call too; a count of 1 shows that it was unmarked before
  // being marked again.
  EXPECT_EQ(grid.block_count(12, 21), 1);

  // Shrinking clears plants off the ridges that go, spare beyond the sale count.
  farm->set_ridges(0, 1);
  EXPECT_TRUE(farm->ridges().empty());
  EXPECT_TRUE(plant->is_used());
  EXPECT_EQ(ridges[2]->vegetation(), nullptr);
  EXPECT_EQ(farm->uninstalled_ridges().size(), 1u);
  EXPECT_EQ(farm->spare_ridges().size(), 2u);
  EXPECT_TRUE(grid.is_free(12, 21));

  farm->set_ridges(3, 1);  // more than the farm has: nothing
  EXPECT_TRUE(farm->ridges().empty());
  // 3 + 0 fits the total, so the ridge for sale and both spare ones come back into use.
  farm->set_ridges(3, 0);
  EXPECT_EQ(farm->installed_ridge_count(), 3);
  EXPECT_EQ(farm->ridge_total(), 3);
}

TEST_F(FarmEquipmentTest, BuyVegetationSetAndSwitches) {
  auto farm = make_farm(0, 0);
  // The steps run on one farm and build on each other, so their order matters: the third enables a
  // name already present, the fourth disables one that never was.
  struct Step {
    bool enable;
    const char* name;
    std::list<std::string> after;
  } steps[] = {{true, "rose", {"rose"}},
               {true, "tulip", {"rose", "tulip"}},
               {true, "rose", {"tulip", "rose"}},
               {false, "lily", {"tulip", "rose"}},
               {false, "tulip", {"rose"}}};
  for (const Step& s : steps) {
    if (s.enable) {
      farm->enable_buy_vegetation(s.name);
    } else {
      farm->disable_buy_vegetation(s.name);
    }
    EXPECT_EQ(farm->buy_vegetation_set(), s.after) << s.name;
  }
  EXPECT_TRUE(farm->is_buy_water_enabled());
  farm->set_buy_water_enabled(false);
  EXPECT_FALSE(farm->is_buy_water_enabled());
  farm->set_manual_work_enabled(false);
  EXPECT_FALSE(farm->is_manual_work_enabled());
}

TEST_F(FarmEquipmentTest, ThePlantsOfInstalledRidgesAsTheHelperAndTheBonusesSeeThem) {
  auto grown = std::make_shared<int>(0);
  // The maker is a setting of the whole program, so it stays in force beyond this test unless
  // replaced.
  set_vegetation_products_maker([grown](Vegetation&) -> std::unique_ptr<VegetationProducts> {
    return std::make_unique<GrowingProducts>(grown);
  });
  // Watered for 2 s: thirsty once less than half of it is left.
  put("root/vegetations/daisy", "hunger_min", "2");
  // Equal bounds fix the time at exactly 2 s.
  put("root/vegetations/daisy", "hunger_max", "2");
  auto farm = make_farm(3, 1);
  std::vector<Ridge*> ridges = list(farm->ridges());
  ridges.push_back(farm->uninstalled_ridges().front().get());  // a bed not yet bought
  std::vector<std::shared_ptr<Vegetation>> plants;
  // ridges[1] stays empty so that the queries also meet a ridge without a plant. plants[1]
  // therefore stands on ridges[2], and plants[2] on the bed for sale.
  for (Ridge* ridge : {ridges[0], ridges[2], ridges[3]}) {
    auto plant = std::make_shared<Vegetation>();
    plant->set_name("daisy");
    plant->set_ridge(ridge);
    ridge->set_vegetation(plant);
    plant->start_day();
    plants.push_back(plant);
  }
  const auto on_sale = plants.back();
  EXPECT_FALSE(farm->has_thirsty_vegetation());
  EXPECT_FALSE(farm->has_products_to_gather());

  // Only the plant on the bed for sale is thirsty: nothing to water.
  on_sale->advance(1.5f);
  ASSERT_TRUE(on_sale->is_thirsty());
  EXPECT_FALSE(farm->has_thirsty_vegetation());
  // Now an installed plant is thirsty as well, and one is enough for the farm's answer.
  plants[1]->advance(1.5f);
  EXPECT_TRUE(farm->has_thirsty_vegetation());
  farm->pour_all_vegetations();
  EXPECT_FALSE(farm->has_thirsty_vegetation());
  EXPECT_TRUE(plants[1]->poured_by_player());
  EXPECT_TRUE(on_sale->is_thirsty());

  farm->grow_all_vegetations();
  EXPECT_EQ(*grown, 2);  // the two installed plants, not the one for sale
  EXPECT_TRUE(farm->has_products_to_gather());
  // No plant bears any more, so the flying product added next is the only thing that can turn the
  // answer true.
  for (const auto& plant : plants) plant->products()->clear_products();
  EXPECT_FALSE(farm->has_products_to_gather());
  farm->add_flying_product(FlyingProduct());  // thrown off, on its way or lying
  EXPECT_TRUE(farm->has_products_to_gather());

  plants.clear();
  farm.reset();
  // Later tests in the same program must not get plants with the counting stub.
  ProductOnVegetation::install();
}

}  // namespace
}  // namespace orvan::velmora
