/*
 * Covers changes to a live inventory first, then its stream form, including cut-off records and
 * counts larger than the data. Two item kinds defined here make hidden steps visible: one counts
 * how often it is applied, the other adds to the inventory during the day's end. The fixture's
 * inventory is separate from the game's own, though both act on the same game.
 */
#include "game/objects/inventory_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/objects/item_test_support.h"
#include "game/objects/product.h"
#include "game/objects/storage_items.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "game/world/game.h"
#include "libs/io/factory.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;

// An item of a kind whose factory can be taken away, and whose apply is counted.
class Probe : public InventoryItem {
 public:
  // Streams find the kind by this name, and only while a Factory registered under it exists.
  static constexpr const char* factory_name = "class orvan::velmora::Probe";
  Probe() = default;
  Probe(std::string name, std::optional<std::string> key = std::nullopt)
      : name_(std::move(name)), key_(std::move(key)) {}

  void write(io::OStream& out) const override {
    InventoryItem::write(out);
    // The key is not written, so a Probe read back has none.
    out << name_;
  }
  void read(io::IStream& in) override {
    InventoryItem::read(in);
    io::read_string(in, name_);
  }
  int buy_price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return "probe"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  std::shared_ptr<InventoryItem> clone() const override { return std::make_shared<Probe>(name_, key_); }
  void apply(Game&) override { ++applied; }
  std::optional<std::string> unique_key() const override { return key_; }

  // Public so that a test can rename an item already filed, which leaves it under its old name.
  std::string name_;
  std::optional<std::string> key_;
  int applied = 0;
};

class InventoryTest : public ::testing::Test {
 protected:
  // Declared before game, so it is set up first and torn down last.
  test::ItemWorld world{TESTDATA_DIR};
  Game game;
  InventoryManager inventory{&game};
};

TEST_F(InventoryTest, ItemsStackByNameUnlessKeyedAndEveryAddApplies) {
  auto first = std::make_shared<Probe>("hoe", "tool");
  auto second = std::make_shared<Probe>("hoe", "tool");
  auto other_key = std::make_shared<Probe>("hoe", "spare");
  auto water_a = std::make_shared<Water>();
  auto water_b = std::make_shared<Water>();
  // Set beforehand so that the check after the add proves the flag was cleared.
  first->mark_used();
  inventory.add(first);
  EXPECT_FALSE(first->is_used()) << "adding clears the used flag";
  inventory.add(second);
  inventory.add(other_key);
  inventory.add(water_a);
  inventory.add(water_b);

  // The list goes from first, to second in its place, to second and other_key: three adds, two
  // entries.
  EXPECT_EQ(inventory.count_of(*first), 2) << "second replaced first; other_key appended";
  EXPECT_EQ(inventory.find_same(*first), nullptr);
  EXPECT_EQ(inventory.find_same(*second), second);
  // Applied when it was added; being replaced later neither repeats nor undoes that.
  EXPECT_EQ(first->applied, 1);
  EXPECT_EQ(second->applied, 1);
  // The temporary serves only as a lookup key: its group and name select the list.
  EXPECT_EQ(inventory.count_of(Water()), 2);
  EXPECT_TRUE(inventory.contains_key(Probe("hoe", "spare")));
  EXPECT_FALSE(inventory.contains_key(Probe("hoe", "other")));
  EXPECT_FALSE(inventory.contains_key(Water())) << "no key";
}

TEST_F(InventoryTest, TakeRemovesTheOldestMarksThemUsedAndNotifiesOnlyWhenSomethingWent) {
  std::vector<std::shared_ptr<Water>> waters;
  for (int i = 0; i < 3; ++i) {
    waters.push_back(std::make_shared<Water>());
    inventory.add(waters.back());
  }
  int notified = 0;
  // Registered after the three adds, so the count starts at zero for the takes.
  inventory.add_listener([&](InventoryManager&) { ++notified; });

  struct Case {
    const InventoryItem& item;
    int count;
    int taken;
    int notifications;
  };
  const Probe absent("nothing");
  // Run in order on one inventory, with notifications as a running total. Two of three waters go,
  // an absent name gives none, asking for five gets the last one, and the emptied list gives none.
  // The first case passes the newest water, yet the oldest two go. The Water() temporaries last as
  // long as the array because braces bind them to a reference member of an aggregate.
  const Case cases[] = {{*waters[2], 2, 2, 1}, {absent, 5, 0, 1}, {Water(), 5, 1, 2}, {Water(), 1, 0, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(inventory.take(c.item, c.count), c.taken);
    EXPECT_EQ(notified, c.notifications);
  }
  for (const auto& water : waters) EXPECT_TRUE(water->is_used());
}

TEST_F(InventoryTest, SweepDropsUsedItemsAndEmptyNamesNotifyingOnlyForItems) {
  auto kept = std::make_shared<Water>();
  auto spent = std::make_shared<Water>();
  inventory.add(kept);
  inventory.add(spent);
  inventory.add(std::make_shared<Probe>("hoe"));
  inventory.take(Probe("hoe"), 1);  // leaves an empty list under "hoe"
  int notified = 0;
  inventory.add_listener([&](InventoryManager&) { ++notified; });

  inventory.sweep();
  EXPECT_EQ(notified, 0) << "only an empty list went";
  EXPECT_EQ(inventory.find_group("probe")->items().count("hoe"), 0u);

  // Marking alone leaves the item listed; the sweep below removes it.
  spent->mark_used();
  inventory.sweep();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(inventory.count_of(Water()), 1);
  EXPECT_EQ(inventory.find_same(*kept), kept);
}

TEST_F(InventoryTest, ListenerIdsCountUpAndAreNeverReused) {
  std::vector<int> calls;
  EXPECT_EQ(inventory.add_listener([&](InventoryManager&) { calls.push_back(0); }), 0);
  EXPECT_EQ(inventory.add_listener([&](InventoryManager&) { calls.push_back(1); }), 1);
  inventory.remove_listener(0);
  // This id was never handed out, and removing it changes nothing.
  inventory.remove_listener(7);
  // Gets 2 although 0 is free again.
  EXPECT_EQ(inventory.add_listener([&](InventoryManager&) { calls.push_back(2); }), 2);
  inventory.notify_changed();
  // The removed listener is silent and the others run in id order.
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(InventoryTest, RegroupFilesRenamedItemsUnderTheirNewName) {
  auto a = std::make_shared<Probe>("seed");
  auto b = std::make_shared<Probe>("seed");
  inventory.add(a);
  inventory.add(b);
  a->name_ = "sprout";
  b->name_ = "flower";
  InventoryGroup* group = inventory.find_group("probe");
  // The first pass moves a to "sprout", the second moves b to "flower", and the third finds
  // nothing to move and ends the loop.
  group->regroup();
  // The emptied list keeps its name, so at() finds it; only a sweep would erase it.
  EXPECT_EQ(group->items().at("seed").size(), 0u);
  EXPECT_EQ(group->items().at("sprout").front(), a);
  EXPECT_EQ(group->items().at("flower").front(), b);
  EXPECT_EQ(group->total_count(), 2);
}

// Adds a fresh item of its own kind to the game's inventory at each day end.
class Breeder : public Probe {
 public:
  using Probe::Probe;
  void on_day_end(Game& game) override {
    ++days;
    // Goes to the game's own inventory, so a test must hold its Breeders there for the list to
    // grow while the day ends.
    game.inventory().add(std::make_shared<Breeder>(name_));
  }
  int days = 0;
};

TEST_F(InventoryTest, TheDaysEndReachesTheItemsHeldWhenItBeganEvenWhenTheyAddMore) {
  auto first = std::make_shared<Breeder>("rabbit");
  auto second = std::make_shared<Breeder>("rabbit");
  game.inventory().add(first);
  game.inventory().add(second);
  game.inventory().day_end();
  EXPECT_EQ(first->days, 1);
  EXPECT_EQ(second->days, 1);
  // Two items held at the start add one each, making four. Walking the live list instead would
  // reach each newcomer in turn and never finish.
  EXPECT_EQ(game.inventory().count_of(*first), 4);
}

// --- stream form ---------------------------------------------------------------

std::string written_bytes(const std::function<void(io::OStream&)>& write) {
  MemoryBuf buffer;
  io::OStream out(&buffer);
  // The header is part of the bytes, so every reader of them has to call read_header first.
  out.write_header();
  write(out);
  EXPECT_FALSE(out.fail());
  return buffer.bytes();
}

TEST_F(InventoryTest, AGamesPossessionsSurviveTheStreamWithoutBeingAppliedAgain) {
  game.set_location("location_1");
  test::FakeFarm& farm = test::fake_farm(game);
  auto sword = std::make_shared<Weapon>();
  sword->set_name("fork");
  game.add_item(sword);
  for (int i = 0; i < 3; ++i) game.add_item(std::make_shared<Water>());
  auto well = std::make_shared<WellItem>();
  well->load("well_1");
  game.add_item(well);
  game.add_item(std::make_shared<ProductStorageItem>(game.holder()));
  auto apple = std::make_shared<Product>();
  apple->set_name("apple");
  game.add_item(apple);
  // Shows that adding did change the farm. Without this, the later checks that loading changes
  // nothing would prove little.
  ASSERT_EQ(farm.box_level, 1);
  ASSERT_EQ(farm.obstacles.size(), 2u);

  const std::string bytes = written_bytes([&](io::OStream& out) {
    // All four records share one stream, which lets the items refer to this holder and the last
    // record refer to a weapon already written in the inventory. The reads below must keep the
    // same order.
    io::write_shared(out, game.holder());
    write_inventory(out, game.inventory());
    write_inventory(out, farm.inventory());
    io::write_shared(out, game.weapon());
  });

  Game loaded;
  loaded.set_location("location_1");
  test::FakeFarm& loaded_farm = test::fake_farm(loaded);
  MemoryBuf buffer(bytes);
  io::IStream in(&buffer);
  in.read_header();
  std::shared_ptr<GameHolder> holder;
  io::read_shared(in, holder);
  // The restored holder is given the new game before the items that refer to it are read.
  holder->set_game(&loaded);
  read_inventory(in, loaded.inventory());
  read_inventory(in, loaded_farm.inventory());
  std::shared_ptr<Weapon> weapon;
  io::read_shared(in, weapon);
  ASSERT_FALSE(in.fail());

  // Flattens an inventory to lines such as "water/water=3" in map order, so two inventories can be
  // compared without comparing objects.
  auto shape = [](const InventoryManager& manager) {
    std::vector<std::string> out;
    for (const auto& [group, items] : manager.groups())
      for (const auto& [name, list] : items.items())
        out.push_back(group + "/" + name + "=" + std::to_string(list.size()));
    return out;
  };
  EXPECT_EQ(shape(loaded.inventory()), shape(game.inventory()));
  EXPECT_EQ(shape(loaded_farm.inventory()), shape(farm.inventory()));
  // Spelled out as well, because two empty inventories would also compare equal. The fork is not
  // listed: it belongs to the game's own inventory.
  EXPECT_EQ(shape(loaded_farm.inventory()),
            (std::vector<std::string>{"add_water_per_day/well_1=1", "product/apple=1",
                                      "product_storage_inventory/product_storage=1", "water/water=3"}));
  ASSERT_TRUE(weapon);
  EXPECT_EQ(weapon->name(), "fork");
  EXPECT_EQ(loaded.inventory().find_same(*weapon), weapon) << "one object for both references";
  EXPECT_EQ(loaded_farm.box_level, 0) << "storage level not installed again";
  EXPECT_TRUE(loaded_farm.obstacles.empty()) << "well not put on the field again";
  auto storage = std::dynamic_pointer_cast<ProductStorageItem>(
      loaded_farm.inventory().groups().at("product_storage_inventory").items().at("product_storage").front());
  ASSERT_TRUE(storage);
  EXPECT_EQ(storage->game_holder(), holder) << "the storage refers back through the holder";
  // The names come from both inventories, so each of the two reads must have filled the loaded
  // game's catalogue.
  for (const char* name : {"fork", "water", "well_1", "product_storage", "apple"})
    EXPECT_TRUE(loaded.item_creator().has(name)) << name;
}

TEST_F(InventoryTest, ATruncatedStreamStopsCleanlyAtEveryOffsetKeepingWhatWasRead) {
  for (int i = 0; i < 3; ++i) inventory.add(std::make_shared<Water>());
  auto sword = std::make_shared<Weapon>();
  sword->set_name("fork");
  inventory.add(sword);
  inventory.add(std::make_shared<ProductStorageItem>(game.holder()));
  const std::string bytes = written_bytes([&](io::OStream& out) { write_inventory(out, inventory); });

  // Starts right after the header and stops one byte short of the whole, so the header is intact
  // and the record is incomplete at each length.
  for (std::size_t length = io::Stream::header_size; length < bytes.size(); ++length) {
    for (bool throwing : {false, true}) {
      InventoryManager read_back(&game);
      MemoryBuf buffer(bytes.substr(0, length));
      io::IStream in(&buffer);
      // The same cut is tried with errors as exceptions and as flags only, because read_inventory
      // leaves by a different path in each mode.
      in.exceptions(throwing ? io::Stream::default_exceptions : io::Stream::goodbit);
      in.read_header();
      if (throwing) {
        EXPECT_ANY_THROW(read_inventory(in, read_back)) << length;
      } else {
        read_inventory(in, read_back);
      }
      EXPECT_TRUE(in.fail()) << length;
      int items = 0;
      for (const auto& [name, group] : read_back.groups()) items += group.total_count();
      // Five items were written, three waters, the fork and the storage, and a cut record must not
      // yield all of them.
      EXPECT_LT(items, 5) << length;
    }
  }
}

TEST_F(InventoryTest, AnItemOfAnUnknownKindIsSkipped) {
  std::string bytes;
  {
    // Lives only to the end of this block: the Probe can be written here, but its kind is unknown
    // when the bytes are read below.
    Factory<Probe> probe_factory{Probe::factory_name};
    inventory.add(std::make_shared<Probe>("hoe"));
    inventory.add(std::make_shared<Water>());
    bytes = written_bytes([&](io::OStream& out) { write_inventory(out, inventory); });
  }
  InventoryManager read_back(&game);
  MemoryBuf buffer(bytes);
  io::IStream in(&buffer);
  // The reader of a saved game that tolerates lost objects.
  in.exceptions(io::Stream::badbit | io::Stream::failbit);
  in.read_header();
  read_inventory(in, read_back);
  // Exactly this bit: the loss is reported, yet the stream has not failed and can be read further.
  EXPECT_EQ(in.rdstate(), io::Stream::lossbit);
  // The "probe" group sorts before "water", so finding the water proves that reading went on past
  // the lost item.
  EXPECT_EQ(read_back.count_of(Water()), 1);
  EXPECT_EQ(read_back.count_of(Probe("hoe")), 0);
}

TEST_F(InventoryTest, CountsAreCheckedBeforeAnythingIsReserved) {
  using io::test::Bytes;
  struct Case {
    const char* what;
    Bytes body;
    bool fails;
    // Groups left after the read. A bad group count creates none, while a failure inside a group
    // leaves that group behind.
    std::size_t groups;
  };
  // Each body follows the written layout: version, group count, group name as length and text,
  // group version, name count, then item name and item count. The large counts have no data behind
  // them, so they must fail on the count itself.
  const Case cases[] = {
      {"group count beyond the bytes", Bytes().u32(0).u32(0x7fffffff), true, 0},
      {"negative group count", Bytes().u32(0).u32(0xffffffff), true, 0},
      {"name count beyond the bytes",
       Bytes().u32(0).u32(1).u32(5).text("water").u32(0).u32(0x10000000), true, 1},
      {"announced item count followed by the real one",
       Bytes().u32(0).u32(1).u32(5).text("water").u32(0).u32(1).u32(5).text("water").u32(0xfffffffe).u32(0),
       false, 1},
      {"item count beyond the bytes",
       Bytes().u32(0).u32(1).u32(5).text("water").u32(0).u32(1).u32(5).text("water").u32(0x40000000),
       true, 1},
  };
  for (const Case& c : cases) {
    InventoryManager read_back(&game);
    MemoryBuf buffer(Bytes().header().str() + c.body.str());
    io::IStream in(&buffer);
    // Keeps failures as flags, so failing and succeeding cases run through the same checks.
    in.exceptions(io::Stream::goodbit);
    in.read_header();
    read_inventory(in, read_back);
    EXPECT_EQ(in.fail(), c.fails) << c.what;
    EXPECT_EQ(read_back.groups().size(), c.groups) << c.what;
  }
}

}  // namespace
}  // namespace orvan::velmora
