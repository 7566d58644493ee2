/*
 * Drives ItemCatalogue against the test data with plants that need no definition of their own, and
 * checks which names end up in the ItemCreator. A list is put into the common property tree either
 * before load(), to be read at once, or after it, to arrive as an edit. The ItemWorld must exist
 * first, since it installs the documents and property managers that load() reads.
 */
#include "game/objects/item_catalogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/objects/item_test_support.h"
#include "game/world/game.h"

namespace orvan::velmora {
namespace {

// A plant stand-in that only carries its name.
class NamedPlant : public InventoryItem {
 public:
  explicit NamedPlant(std::string name) : name_(std::move(name)) {}
  int buy_price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return "vegetation"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  // A non-empty clone keeps the creator from falling back to a copy through a registered factory.
  std::shared_ptr<InventoryItem> clone() const override {
    return std::make_shared<NamedPlant>(name_);
  }

 private:
  std::string name_;
};

class ItemCatalogueTest : public ::testing::Test {
 protected:
  ItemCatalogue make_catalogue() {
    // Returned without a move, as the catalogue is not copyable; the maker writes to the fixture's
    // `made`, which must outlive it.
    return ItemCatalogue(creator, [this](const std::string& name) -> InventoryItemPtr {
      made.push_back(name);
      return std::make_shared<NamedPlant>(name);
    });
  }

  // Declared first so that it is destroyed after the creator.
  test::ItemWorld world{TESTDATA_DIR};
  ItemCreator creator;
  std::vector<std::string> made;
};

TEST_F(ItemCatalogueTest, WithoutAListTheCatalogueHoldsTheDefaultPlantBeforeTheOtherKinds) {
  Game game;
  ItemCatalogue catalogue = make_catalogue();
  catalogue.load(game.holder());
  EXPECT_EQ(made, std::vector<std::string>{"romashka"});
  EXPECT_TRUE(creator.has("romashka"));
  EXPECT_TRUE(creator.has("water"));
  EXPECT_TRUE(creator.has("stick"));
}

TEST_F(ItemCatalogueTest, ListNamesLoseTheBlanksAfterTheirSeparators) {
  struct Case {
    std::string list;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"daisy; tulip;\t bellflower", {"daisy", "tulip", "bellflower"}},
      {"daisy;", {"daisy"}},
      {"sunflower", {"sunflower"}},
  };
  for (const Case& c : cases) {
    // A new creator per case, so that has() can't be met by plants of an earlier list.
    ItemCreator fresh;
    world.set_property(ItemCatalogue::plants_group, ItemCatalogue::plants_property, c.list);
    ItemCatalogue catalogue(fresh, [](const std::string& name) -> InventoryItemPtr {
      return std::make_shared<NamedPlant>(name);
    });
    catalogue.load(nullptr);
    EXPECT_EQ(catalogue.plant_names(), c.names) << c.list;
    for (const std::string& name : c.names) EXPECT_TRUE(fresh.has(name)) << name;
  }
}

TEST_F(ItemCatalogueTest, AnEditedListAddsItsPlantsWhileTheCatalogueLives) {
  ItemCatalogue catalogue = make_catalogue();
  catalogue.load(nullptr);
  world.set_property(ItemCatalogue::plants_group, ItemCatalogue::plants_property, "tulip; daisy");
  EXPECT_TRUE(creator.has("tulip"));
  EXPECT_TRUE(creator.has("daisy"));
  // The default plant from load() stays, though the new list doesn't name it.
  EXPECT_TRUE(creator.has("romashka"));
  InventoryItemPtr a = creator.create("tulip");
  InventoryItemPtr b = creator.create("tulip");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace orvan::velmora
