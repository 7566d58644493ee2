/*
 * Checks a farm's bouquet orders through saving, refilling, payment and clearing. One fixture
 * installs property managers and a location document for farms without a game, which covers stored
 * records and ordered recipes. The other builds a farm inside a game with a fixed random seed,
 * which covers orders drawn from owned products. The helpers reduce orders to product names, so
 * the tests can compare which recipe landed in which slot.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/objects/bouquet_data.h"
#include "game/objects/item_test_support.h"
#include "game/objects/product.h"
#include "game/world/farm.h"
#include "game/world/record_file.h"
#include "game/world/world_test_support.h"
#include "libs/config/xml_document.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

class FarmBouquetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry[properties::common_property_manager_id] = std::make_shared<properties::PropertyManager>();
    registry[properties::lang_property_manager_id] = std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry);
    ASSERT_TRUE(document.load(TESTDATA_DIR "/location_1.xml"));
    // The callback captures the fixture and hands out a pointer to its document, so it must be
    // removed before the fixture goes. Other location names get null.
    Farm::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      return name == "location_1" ? &document : nullptr;
    });
  }
  // Both globals refer to members of this fixture; resetting them here keeps later tests from
  // reaching destroyed objects.
  void TearDown() override {
    Farm::set_location_documents(nullptr);
    properties::set_property_manager_registry(nullptr);
  }

  static std::shared_ptr<ProductBouquetItem> flower(const std::string& name) {
    auto product = std::make_shared<Product>();
    product->set_name(name);
    return std::make_shared<ProductBouquetItem>(product);
  }

  properties::PropertyManagerRegistry registry;
  tandel::xml::Document document;
};

TEST_F(FarmBouquetsTest, OrdersAreStoredWithTheFarmAndShareTheirItems) {
  Farm farm(nullptr, "location_1");
  // One item goes into both orders, while each order gets a tulip object of its own. Loading has
  // to keep that difference.
  const auto shared = flower("rose");
  for (int i = 0; i < 2; ++i) {
    auto order = std::make_shared<Farm::BouquetData>();
    order->add_flower(shared);
    order->add_flower(flower("tulip"));
    order->set_position({10 + 100 * i, 20});
    order->lay_out();
    farm.bouquets().push_back(order);
  }
  // Only the second order has its first place filled, so a mix-up between the orders or their
  // places would show after loading.
  farm.bouquets()[1]->set_placed(shared, 0);

  Farm loaded(nullptr);
  const std::string bytes = record_bytes([&](io::OStream& out) { farm.write(out); });
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { loaded.read(in); }));
  ASSERT_EQ(loaded.bouquet_count(), 2);
  const auto& first = *loaded.bouquets()[0];
  const auto& second = *loaded.bouquets()[1];
  // Compares pointers, not names: two separate roses would fail here.
  EXPECT_EQ(first.flower_at(0), second.flower_at(0)) << "one item in both orders";
  EXPECT_EQ(second.placed_item_at(0), second.flower_at(0));
  EXPECT_EQ(first.placed_item_at(0), nullptr);
  EXPECT_NE(first.flower_at(1), second.flower_at(1));
  // The second order was made with i = 1, so x is 10 + 100 * 1 = 110.
  EXPECT_EQ(second.position(), math::Point2<int>(110, 20));
  // Writing the loaded farm again and comparing bytes also covers stored fields that the checks
  // above do not name.
  EXPECT_TRUE(record_bytes([&](io::OStream& out) { loaded.write(out); }) == bytes) << "the same record";

  loaded.clear_bouquets();
  EXPECT_EQ(loaded.bouquets()[1]->placed_item_at(0), nullptr);
  EXPECT_EQ(loaded.bouquet_count(), 2);
}


// Gives an empty name for a null item, another kind of item or a missing product, so a mismatch
// shows up as a failed comparison and not as a crash.
std::string flower_name(const Farm::BouquetData& order, int index) {
  auto item = std::dynamic_pointer_cast<ProductBouquetItem>(order.flower_at(index));
  return item && item->product() ? item->product()->name() : std::string();
}

std::vector<std::string> flowers_of(const Farm::BouquetData& order) {
  std::vector<std::string> names;
  for (int i = 0; i < order.flower_count(); ++i) names.push_back(flower_name(order, i));
  return names;
}

std::vector<std::string> first_flowers(Farm& farm) {
  std::vector<std::string> names;
  for (int i = 0; i < farm.bouquet_count(); ++i) names.push_back(flower_name(*farm.bouquet(i), 0));
  return names;
}

TEST_F(FarmBouquetsTest, OrderedRecipesOpenFourOrdersThenRepeatTheirSecondHalf) {
  Farm farm(nullptr, "location_1");
  // Starts with no open orders, so ensure_bouquet_orders has to create the full four.
  farm.bouquets().clear();
  // The first flower differs in each recipe and thus tells which recipe an order came from.
  for (const char* name : {"r1", "r2", "r3", "r4", "r5", "r6"}) farm.bouquet_set().push_back({{name, "tulip"}});
  farm.ensure_bouquet_orders();
  EXPECT_EQ(first_flowers(farm), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
  EXPECT_EQ(flowers_of(*farm.bouquet(0)), (std::vector<std::string>{"r1", "tulip"}));

  std::vector<std::string> next;
  for (int i = 0; i < 6; ++i) {
    // Slot 0 is submitted each time. The cursor stands at 4 after the opening, gives r5 and r6,
    // then rewinds to 6 / 2 = 3, which is r4.
    farm.submit_bouquet(farm.bouquet(0));
    next.push_back(flower_name(*farm.bouquet(0), 0));
  }
  EXPECT_EQ(next, (std::vector<std::string>{"r5", "r6", "r4", "r5", "r6", "r4"}));

  // An order not open on the farm only counts its flowers towards the level.
  const std::uint32_t counted = farm.auto_bouquet_level().total();
  auto stray = std::make_shared<Farm::BouquetData>();
  stray->add_flower(flower("rose"));
  stray->add_flower(flower("rose"));
  farm.submit_bouquet(stray);
  EXPECT_EQ(farm.auto_bouquet_level().total(), counted + 2);
  EXPECT_EQ(flower_name(*farm.bouquet(0), 0), "r4");
  // Clearing sets the cursor back to 0, so the four slots take recipes 0 to 3 and not the
  // repeating half.
  farm.clear_bouquets();
  EXPECT_EQ(first_flowers(farm), (std::vector<std::string>{"r1", "r2", "r3", "r4"})) << "the recipes restart";
}

TEST_F(FarmBouquetsTest, TheLocationsRecipesOpenAnOrderPerNonEmptyRecipeUpToFour) {
  auto& common = *registry[properties::common_property_manager_id];
  const std::string set = "root/locations/location_1/bouquet_set";
  const std::vector<std::string> texts{"r1; tulip", "", "r3", "r4;r5", "r5", "r6"};
  // One digit after four zeros gives the five-digit group names the farm looks up; this holds for
  // up to nine recipes.
  for (std::size_t i = 0; i < texts.size(); ++i)
    test::set_property_value(common, set + "/bouquet.0000" + std::to_string(i + 1), "bouquet", texts[i]);
  test::set_property_value(common, set, "bouquet_count", std::to_string(texts.size()));
  const std::string random = "root/locations/location_1/bouquet_random_set";
  test::set_property_value(common, random, "products", "plum; rose");
  test::set_property_value(common, random, "bouquet_count", "1");
  test::set_property_value(common, random + "/bouquet.00001", "day", "3");
  test::set_property_value(common, random + "/bouquet.00001", "rose", "2.5");

  Farm farm(nullptr, "location_1");
  // Leaves the list empty, so the orders counted below are those opened by the binding.
  farm.bouquets().clear();
  farm.bind_bouquet_set();
  farm.bind_random_bouquet_set();
  ASSERT_EQ(farm.bouquet_set().size(), 6u) << "the empty recipe still counts";
  EXPECT_EQ(farm.bouquet_set()[3].flowers, (std::vector<std::string>{"r4", "r5"}));
  // The first, third, fourth and fifth texts each open an order; the second is empty and the sixth
  // finds four open already.
  ASSERT_EQ(farm.bouquet_count(), 4);
  EXPECT_EQ(flowers_of(*farm.bouquet(0)), (std::vector<std::string>{"r1", "tulip"}));
  // Recipes are taken in turn as their texts arrive: the empty one too, which
  // leaves an order without flowers for the next refill.
  EXPECT_EQ(farm.bouquet(1)->flower_count(), 0);
  // The fifth text opened this order, but the cursor was still at the fourth recipe because the
  // empty one had used a turn.
  EXPECT_EQ(flowers_of(*farm.bouquet(3)), (std::vector<std::string>{"r4", "r5"}));
  farm.ensure_bouquet_orders();
  // The cursor had reached index 4, so the blank order receives the fifth recipe.
  EXPECT_EQ(flowers_of(*farm.bouquet(1)), (std::vector<std::string>{"r5"}));
  ASSERT_EQ(farm.random_bouquets().size(), 1u);
  const Farm::RandomBouqetData& recipe = farm.random_bouquets().front();
  EXPECT_EQ(recipe.first_day, 3);
  // Plum has no weight property and is still listed, with weight 0, in the order of the products
  // text.
  EXPECT_EQ(recipe.weights, (std::vector<std::pair<std::string, float>>{{"plum", 0.0f}, {"rose", 2.5f}}));
}

class FarmRandomBouquetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes the random draws the same in each run.
    platform::srand(7);
    farm = std::make_unique<Farm>(&game);
    // "unknown" gets no prototype in these tests, so it cannot become owned although it has the
    // largest weight.
    farm->random_bouquet_products() = {"plum", "bone", "unknown"};
    Farm::RandomBouqetData late;
    late.first_day = 5;
    late.p5 = 1.0f;
    late.weights = {{"bone", 1.0f}};
    Farm::RandomBouqetData early;
    // With p4 and p5 left at 0, the size draw cannot exceed p3, so this recipe yields three
    // flowers.
    early.p3 = 1.0f;
    early.weights = {{"bone", 0.0f}, {"plum", 2.0f}, {"unknown", 5.0f}};
    farm->random_bouquets() = {late, early};
    farm->bouquet_set() = {{{"r1"}}, {{"r2"}}};
  }

  test::ItemWorld world{std::string(TESTDATA_DIR) + "/../../objects/testdata"};
  // Declared before the farm, which keeps a pointer to it: members are destroyed in reverse order,
  // so the farm goes first.
  Game game{"adventure"};
  std::unique_ptr<Farm> farm;
};

TEST_F(FarmRandomBouquetsTest, WithoutOwnedProductsTheOrderedRecipesRestartAtTheirMiddle) {
  farm->ensure_bouquet_orders();
  // Slots 0 and 1 use up the two recipes. The next two find nothing owned, so the cursor rewinds
  // to 2 / 2 = 1 and gives r2 both times.
  EXPECT_EQ(first_flowers(*farm), (std::vector<std::string>{"r1", "r2", "r2", "r2"}));
  EXPECT_TRUE(farm->owned_products().empty());
}

TEST_F(FarmRandomBouquetsTest, RandomOrdersAreComposedOfOwnedProductsAndPaid) {
  for (const char* name : {"plum", "bone"}) {
    Product product;
    product.set_name(name);
    // The prototype is needed for the farm to recognise the name and create an item to count in
    // the inventory.
    game.item_creator().add_prototype(product);
    farm->inventory().add(game.item_creator().create(name));
  }
  farm->ensure_bouquet_orders();
  // Bone is owned too, although its weight in the early recipe is 0: ownership is collected before
  // a recipe is chosen.
  EXPECT_EQ(farm->owned_products(), (std::set<std::string>{"bone", "plum"}));
  // The day-0 recipe: three flowers, weighed among the owned products only.
  for (int i = 2; i < 4; ++i)
    EXPECT_EQ(flowers_of(*farm->bouquet(i)), (std::vector<std::string>{"plum", "plum", "plum"}));

  const std::int32_t money = game.money();
  // Slots 0 and 1 hold ordered recipes, so 2 is the first random one. Keeping the pointer also
  // keeps the old order alive for the comparison below.
  const auto order = farm->bouquet(2);
  farm->submit_bouquet(order);
  EXPECT_EQ(game.money(), money + goods_price(order->price(), game.skills().skill_factor("sell_goods"),
                                                 difficult_params() ? difficult_params()->sell_price_k() : 1.0f));
  EXPECT_NE(farm->bouquet(2), order) << "a new order in its place";
  EXPECT_EQ(farm->bouquet(2)->flower_count(), 3);

  Farm loaded(&game);
  const std::string bytes = record_bytes([&](io::OStream& out) { farm->write(out); });
  ASSERT_TRUE(read_record_bytes(bytes, [&](io::IStream& in) { loaded.read(in); }));
  // The owned set is part of the record, so a loaded farm knows it before composing a bouquet.
  EXPECT_EQ(loaded.owned_products(), farm->owned_products());

  // Once sold out, clearing forgets what was owned: no random order is composed.
  for (const char* name : {"plum", "bone"}) farm->inventory().take(*game.item_creator().create(name), 1);
  farm->clear_bouquets();
  EXPECT_TRUE(farm->owned_products().empty());
  // The third slot tries a random bouquet, finds no stock and falls back to the second recipe.
  EXPECT_EQ(first_flowers(*farm), (std::vector<std::string>{"r1", "r2", "r2", "r2"}));
}

}  // namespace
}  // namespace orvan::velmora
