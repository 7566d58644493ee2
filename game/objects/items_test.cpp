/*
 * Checks the kinds of owned items from definition to ownership: prices under skills and
 * difficulty, loading by name, what adding an item does to the game or its farm, limits,
 * serialization and the ItemCreator. The fixture's ItemWorld supplies documents and an editable
 * property tree, and its Game works with FakeFarms that record the calls. Items pass through
 * game.add_item(), after which the tests read the inventories and the farm's public fields.
 * Several tests edit the documents in memory; each fixture test has its own world, so those edits
 * end with it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/objects/item_creator.h"
#include "game/objects/item_test_support.h"
#include "game/objects/product.h"
#include "game/objects/quest_item.h"
#include "game/objects/skills.h"
#include "game/objects/storage_items.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "game/world/balance_tables.h"
#include "game/world/game.h"
#include "libs/core/exception.h"
#include "libs/io/factory.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/refs_io.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;

class ItemsTest : public ::testing::Test {
 protected:
  // farm() needs a current farm, so a location is set before each test body.
  void SetUp() override { game.set_location("location_1"); }
  test::FakeFarm& farm() { return test::fake_farm(game); }

  test::ItemWorld world{TESTDATA_DIR};
  // Declared after the world, so it is built while the farm maker is installed and destroyed
  // before the maker is removed.
  Game game;
};

TEST(GoodsPrice, PriceTimesSkillTimesDifficultyRoundedHalfUp) {
  struct Case {
    int price;
    float skill, difficulty;
    int expected;
  };
  // 7 x 1.5 = 10.5 becomes 11 and 90 x 1.25 = 112.5 becomes 113, where rounding halves to even
  // would give 10 and 112.
  const Case cases[] = {{7, 1.5f, 1.0f, 11},  {90, 1.0f, 1.25f, 113}, {37, 1.0f, 1.0f, 37},
                        {100, 0.85f, 1.0f, 85}, {100, 1.05f, 1.0f, 105}, {0, 2.0f, 2.0f, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(goods_price(c.price, c.skill, c.difficulty), c.expected)
        << c.price << " x " << c.skill << " x " << c.difficulty;
}

TEST_F(ItemsTest, ShopPricesFollowTheSkillFactorsWithinTheirLimits) {
  Weapon stick;
  stick.set_name("stick");  // price 7
  Skills skills(world.skills());
  EXPECT_EQ(buy_goods_price(stick, skills), 7);
  // Buying gets cheaper: the stored value is negated and held at its limit.
  skills.apply_effect("buy_goods", 0.1f);
  // The two steps would come to 0.2, but the total stops at 0.15, leaving a factor of 1 - 0.15.
  skills.apply_effect("buy_goods", 0.1f);
  EXPECT_FLOAT_EQ(skills.skill_factor("buy_goods"), 0.85f);
  EXPECT_FLOAT_EQ(skills.totals().at("buy_goods"), 0.15f);
  EXPECT_EQ(buy_goods_price(stick, skills), 6);  // 7 x 0.85 = 5.95
  skills.apply_effect("sell_goods", 0.5f);       // limit 0.1 from the levels' sum
  EXPECT_FLOAT_EQ(skills.skill_factor("sell_goods"), 1.1f);
  EXPECT_EQ(sell_goods_price(stick, skills), 8);  // 7.7
}

TEST_F(ItemsTest, ShopPricesFollowTheDifficultyInForce) {
  world.set_property("root/difficult/dif_1_hardcore", "buy_price", "1.25");
  world.set_property("root/difficult/dif_1_hardcore", "sell_price", "0.5");
  Weapon fork;
  fork.set_name("fork");  // price 120
  Skills skills(world.skills());
  DifficultParams params;
  struct Case {
    int difficulty;
    int buy, sell;
  };
  // Difficulty 1 gives 120 x 1.25 = 150 and 120 x 0.5 = 60; 0 and 5 have no factors set here, so
  // both prices stay at 120.
  const Case cases[] = {{0, 120, 120}, {1, 150, 60}, {5, 120, 120}};
  for (const Case& c : cases) {
    // The price functions take no difficulty, so set_current() has to reach them through shared
    // state.
    params.set_current(c.difficulty);
    EXPECT_EQ(buy_goods_price(fork, skills), c.buy) << c.difficulty;
    EXPECT_EQ(sell_goods_price(fork, skills), c.sell) << c.difficulty;
  }
}

TEST_F(ItemsTest, WeaponsComeFromTheirDefinitionOncePerName) {
  struct Case {
    const char* name;
    float attack;
    const char* cursor;
    int price;
  };
  const Case cases[] = {{"fork", 1.5f, "attack_fork", 120}, {"stick", 1.0f, "attack", 7}};
  for (const Case& c : cases) {
    Weapon weapon;
    weapon.set_name(c.name);
    EXPECT_EQ(weapon.name(), c.name);
    EXPECT_FLOAT_EQ(weapon.attack(), c.attack);
    EXPECT_EQ(weapon.cursor(), c.cursor);
    EXPECT_EQ(weapon.buy_price(), c.price);
    EXPECT_EQ(weapon.sell_price(), c.price);
  }
  // The definition is read once for the run.
  world.items().find_node("weapons/fork")->attributes().clear();
  // The document no longer has the attributes, so 1.5 can only come from a definition kept from an
  // earlier read.
  Weapon again;
  again.set_name("fork");
  EXPECT_FLOAT_EQ(again.attack(), 1.5f);

  Weapon missing;
  try {
    missing.set_name("laser");
    FAIL() << "no definition";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can't find product: laser");
  }
}

TEST_F(ItemsTest, TheWeaponAddedLastIsCurrentAndOneOfANameIsKept) {
  auto fork = std::make_shared<Weapon>();
  fork->set_name("fork");
  auto stick = std::make_shared<Weapon>();
  stick->set_name("stick");
  auto second_fork = std::make_shared<Weapon>();
  second_fork->set_name("fork");
  game.add_item(fork);
  game.add_item(stick);
  EXPECT_EQ(game.weapon(), stick);
  EXPECT_EQ(game.weapon_name(), "stick");
  // A second fork becomes the current weapon even though the name is already owned, and the count
  // of forks stays 1.
  game.add_item(second_fork);
  EXPECT_EQ(game.weapon(), second_fork);
  EXPECT_EQ(game.inventory().count_of(*fork), 1);
  EXPECT_EQ(game.inventory().count_of(*stick), 1);
  EXPECT_EQ(farm().inventory().groups().size(), 0u) << "weapons live in the game's inventory";
}

TEST_F(ItemsTest, WaterPriceDependsOnTheLocation) {
  struct Case {
    const char* location;
    int price;
  };
  // location_2's own price is 0, so "price" holds; location_9 has none.
  const Case cases[] = {{"location_1", 2}, {"location_2", 3}, {"location_3", 5}, {"location_9", 3}};
  for (const Case& c : cases) {
    // The price is set for the kind, not for one object: the Water made on the next line already
    // has it.
    EXPECT_EQ(Water::set_location_price(c.location), c.price) << c.location;
    EXPECT_EQ(Water().buy_price(), c.price) << c.location;
  }
  world.items().find_node("items")->children().clear();
  EXPECT_EQ(Water::set_location_price("location_1"), 0) << "no \"items/water\"";
}

TEST_F(ItemsTest, WaterIsFullAtTheBarrelsCapacity) {
  farm().water_capacity_ = 5;
  Water water;
  // With capacity 5, water is not full while 0 to 4 are held; the fifth unit makes it full.
  for (int held = 0; held < 5; ++held) {
    EXPECT_FALSE(water.is_full(game)) << held;
    game.add_item(std::make_shared<Water>());
  }
  EXPECT_TRUE(water.is_full(game));
  EXPECT_EQ(farm().inventory().count_of(water), 5);
}

TEST_F(ItemsTest, ProductsOfAllNamesTogetherFillTheStorage) {
  Product apple;
  apple.set_name("apple");
  EXPECT_TRUE(apple.is_full(game)) << "no product group yet";
  // is_full() depends on the farm's "product" group, so the group has to exist before the held
  // products can decide the answer.
  farm().inventory().add_group("product");
  EXPECT_FALSE(apple.is_full(game));
  farm().product_capacity_ = 10;
  for (int i = 0; i < 10; ++i) {
    auto product = std::make_shared<Product>();
    // Six apples and four pears reach the capacity of 10 together, so only i = 9 reports full,
    // though just six apples are held.
    product->set_name(i < 6 ? "apple" : "pear");
    game.add_item(product);
    EXPECT_EQ(apple.is_full(game), i == 9) << i;
  }
}

TEST_F(ItemsTest, ProductDefinitionsComeFromThePropertyTreeAndFollowEdits) {
  world.set_property("root/products/rose", "price", "12");
  world.set_property("root/products/rose", "bonuses", "add_water;  pour_all");
  world.set_property("root/products/rose/rose", "radius", "40");
  Product rose;
  rose.set_name("rose");
  Product apple;
  apple.set_name("apple");
  EXPECT_EQ(rose.buy_price(), 12);
  EXPECT_EQ(apple.buy_price(), 1) << "a product without \"price\" costs 1";
  EXPECT_EQ(rose.bonuses(), (std::vector<std::string>{"add_water", "pour_all"}));
  EXPECT_EQ(rose.radius_of("rose"), 40);
  EXPECT_EQ(apple.radius_of("apple"), 25);

  world.set_property("root/products/rose", "price", "15");
  EXPECT_EQ(rose.buy_price(), 15);
  // Copied while the price is 15 and edited afterwards: a copy holding only the old value would
  // still return 15.
  auto copy = std::make_shared<Product>(rose);
  world.set_property("root/products/rose", "price", "16");
  EXPECT_EQ(copy->buy_price(), 16) << "a copy follows the definition on its own";

  // A product granting bonuses is not stored: gathering it grants them.
  auto gathered = std::make_shared<Product>();
  gathered->set_name("rose");
  // rose has bonuses set above, so adding it leaves the farm without even a product group.
  game.add_item(gathered);
  EXPECT_TRUE(farm().inventory().groups().empty());
}

TEST_F(ItemsTest, WellsPutTheirObstaclesOnTheFarmAndAreOwnedOncePerName) {
  auto well = std::make_shared<WellItem>();
  well->load("well_1");
  EXPECT_EQ(well->buy_price(), 100);
  game.add_item(well);
  EXPECT_EQ(farm().obstacles, (std::vector<std::string>{"well_1", "pail_1"}));
  ASSERT_EQ(farm().well_controls.size(), 1u);
  const test::WellControlCall& control = farm().well_controls[0];
  EXPECT_EQ(control.pail, "pail_1");
  EXPECT_EQ(control.delay, 15);
  EXPECT_EQ(control.fill_time, 20);
  EXPECT_EQ(control.water_capacity, 4);
  EXPECT_EQ(control.pail_height, 30);

  auto plain = std::make_shared<WellItem>();
  plain->load("well_2");
  EXPECT_EQ(plain->delay(), 10) << "defaults for absent attributes";
  game.add_item(plain);
  // well_1 put two obstacles on the farm, itself and its pail; well_2 has no pail and adds just
  // one, which makes 3.
  EXPECT_EQ(farm().obstacles.size(), 3u) << "no pail, no control";
  EXPECT_EQ(farm().well_controls.size(), 1u);

  auto again = std::make_shared<WellItem>();
  again->load("well_1");
  game.add_item(again);
  EXPECT_EQ(farm().inventory().count_of(*again), 1) << "replaces the owned one";

  WellItem missing;
  try {
    missing.load("well_9");
    FAIL() << "no definition";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can't find WellItem: well_9");
  }
}

TEST_F(ItemsTest, StorageUpgradesInstallTheNextLevelUntilTheLast) {
  ProductStorageItem boxes(game.holder());
  WaterStorageItem barrels(game.holder());
  // FakeFarm's box prices are {0, 50, 80}, so level 0 offers the upgrade to level 1 for 50.
  EXPECT_EQ(boxes.buy_price(), 50);
  EXPECT_EQ(barrels.buy_price(), 40);
  // A clone goes to the game so that `boxes` stays as a probe; it reads the level through the
  // shared holder, so its price moves to 80.
  game.add_item(boxes.clone());
  EXPECT_EQ(farm().box_level, 1);
  EXPECT_EQ(boxes.buy_price(), 80);
  EXPECT_FALSE(boxes.is_full(game));
  game.add_item(boxes.clone());
  game.add_item(barrels.clone());
  EXPECT_EQ(farm().box_level, 2);
  EXPECT_EQ(farm().barrel_level, 1);
  EXPECT_TRUE(boxes.is_full(game));
  EXPECT_TRUE(barrels.is_full(game));
  // Level 2 is the last entry of the list, so no next price exists and the farm answers 0.
  EXPECT_EQ(boxes.buy_price(), 0);
  // Unlike wells, these upgrades add up: two bought levels count as 2.
  EXPECT_EQ(farm().inventory().count_of(boxes), 2);
  EXPECT_TRUE(boxes.counts_as_level());
}

TEST_F(ItemsTest, QuestItemsAndUpgradesAreNeverOfferedOrOfferedByDefinition) {
  QuestItem bone;
  bone.set_name("bone");
  EXPECT_FALSE(bone.can_buy(game));
  EXPECT_FALSE(bone.kept_on_farm());
  EXPECT_EQ(bone.pick_radius(), 20);
  UpgradeFarmItem greenhouse;
  greenhouse.load("greenhouse");
  EXPECT_EQ(greenhouse.buy_price(), 300);
  EXPECT_TRUE(greenhouse.can_buy(game));
  EXPECT_THROW(greenhouse.load("castle"), Exception);
  // The object held "greenhouse" until the failed load, so the empty name shows that the old one
  // is dropped too.
  EXPECT_EQ(greenhouse.name(), "") << "a failed load leaves no name";
}

// Every kind written under its factory name reads back as the same kind with
// the same stored fields.
TEST_F(ItemsTest, EveryKindRoundTripsUnderItsFactoryName) {
  auto weapon = std::make_shared<Weapon>();
  weapon->set_name("fork");
  auto well = std::make_shared<WellItem>();
  well->load("well_1");
  auto upgrade = std::make_shared<UpgradeFarmItem>();
  upgrade->load("greenhouse");
  auto quest = std::make_shared<QuestItem>();
  quest->set_name("bone");
  quest->set_position({12, -7});
  auto product = std::make_shared<Product>();
  product->set_name("apple");
  product->set_position({3, 4});
  product->set_bouquet_position({5, 6});
  product->set_gathered(true);
  auto water = std::make_shared<Water>();
  water->mark_used();
  const std::vector<std::pair<InventoryItemPtr, const char*>> items = {
      {weapon, "class orvan::velmora::Weapon"},
      {well, "class orvan::velmora::WellItem"},
      {upgrade, "class orvan::velmora::UpgradeFarmItem"},
      {quest, "class orvan::velmora::QuestItem"},
      {product, "class orvan::velmora::Product"},
      {water, "class orvan::velmora::Water"},
      {std::make_shared<WaterStorageItem>(game.holder()), "class orvan::velmora::WaterStorageItem"},
      {std::make_shared<ProductStorageItem>(game.holder()), "class orvan::velmora::ProductStorageItem"},
  };
  MemoryBuf buffer;
  {
    // The writer ends with this block, before the bytes are taken for reading.
    io::OStream out(&buffer);
    out.write_header();
    for (const auto& [item, name] : items) {
      EXPECT_STREQ(factory_name_of(item.get()), name);
      io::write_shared(out, item);
    }
  }
  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  in.read_header();
  // The stream is read in writing order, so each result is matched with the item at the same place
  // in the list.
  for (const auto& [item, name] : items) {
    InventoryItemPtr read;
    io::read_shared(in, read);
    ASSERT_TRUE(read) << name;
    EXPECT_STREQ(factory_name_of(read.get()), name);
    if (auto* storage = dynamic_cast<StorageItem*>(read.get())) {
      ASSERT_TRUE(storage->game_holder()) << name;
      // A storage item takes its price from the holder's game, so the game must be set before
      // buy_price() is compared below.
      storage->game_holder()->set_game(&game);
    }
    EXPECT_EQ(read->name(), item->name());
    EXPECT_EQ(read->buy_price(), item->buy_price()) << name;
    EXPECT_EQ(read->is_used(), item->is_used()) << name;
  }
  EXPECT_FALSE(in.fail());
}

TEST_F(ItemsTest, ProductRecordsOfEveryVersionRead) {
  using io::test::Bytes;
  struct Case {
    std::int32_t version;
    int bouquet_x, sort_index;
  };
  world.set_property("root/products/apple", "sort_index", "4");
  // Version 0 ends before the bouquet position, so its x stays 0; from version 1 on it is 9.
  const Case cases[] = {{0, 0, 4}, {1, 9, 4}, {2, 9, 4}};
  for (const Case& c : cases) {
    Bytes body;
    // The body is laid out by hand, field by field; the 5 in front of "apple" is the length of the
    // name.
    body.u32(c.version).u32(0).text(std::string(1, '\1')).u32(5).text("apple");
    body.text(std::string(1, '\1')).text(std::string(1, '\1')).u32(3).u32(4);
    if (c.version >= 1) body.u32(9).u32(8);
    // Version 2 also stores a 77, yet 4 is expected: the value from the property tree wins over
    // the stored one.
    if (c.version >= 2) body.u32(77);
    MemoryBuf buffer(body.str());
    io::IStream in(&buffer);
    Product product;
    product.read(in);
    EXPECT_FALSE(in.fail()) << c.version;
    EXPECT_TRUE(product.is_used());
    EXPECT_TRUE(product.is_gathered());
    EXPECT_EQ(product.position().x(), 3);
    EXPECT_EQ(product.bouquet_position().x(), c.bouquet_x) << c.version;
    EXPECT_EQ(product.sort_index(), c.sort_index) << "taken again from the data";
    EXPECT_EQ(product.buy_price(), 1);
  }
}

TEST_F(ItemsTest, TheCatalogueMakesDefinedItemsAndKeepsSavedOnesWhoseDefinitionIsGone) {
  ItemCreator creator;
  creator.load(game.holder());
  for (const char* name : {"simple_sword", "fork", "stick", "water", "water_storage", "product_storage",
                           "well_1", "well_2", "greenhouse"})
    EXPECT_TRUE(creator.has(name)) << name;
  InventoryItemPtr a = creator.create("fork");
  InventoryItemPtr b = creator.create("fork");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(creator.create("laser"), nullptr);

  auto orphan = std::make_shared<WellItem>();
  // Loaded while its definition still exists, since load() throws for a well that the document
  // doesn't define.
  orphan->load("well_2");
  world.items().find_node("items/wells")->children().clear();
  creator.add_prototype(*orphan);
  ASSERT_TRUE(creator.has("well_2"));
  InventoryItemPtr made = creator.create("well_2");
  ASSERT_TRUE(made);
  // The definition is gone from the document, so 250 has to come from values that were loaded
  // before.
  EXPECT_EQ(made->buy_price(), 250);
}

}  // namespace
}  // namespace orvan::velmora
