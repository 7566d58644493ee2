/*
 * Checks Trader against the fixture locations: loading by group, making offered items, collecting
 * sellable ones, and the stream format. Most tests first create a TownWorld, which supplies the
 * location documents, and then load "tom" of "vale", whose three buy pairs and three sell pairs
 * are spelled out in the first test. Output containers start with stale content to show that each
 * call empties them.
 */
#include "game/economy/trader.h"

#include <gtest/gtest.h>

#include "game/objects/inventory_manager.h"
#include "game/objects/item_creator.h"
#include "game/economy/town_test_support.h"

namespace orvan::velmora {
namespace {

using town_test::bytes_of;
using town_test::read_bytes;
using Goods = Trader::Goods;

// The smallest item the catalogue and inventory accept: name and group tell items apart, while the
// prices are fixed and there is no spot.
class Goods_ : public InventoryItem {
 public:
  Goods_(std::string name, std::string group) : name_(std::move(name)), group_(std::move(group)) {}
  int buy_price() const override { return 1; }
  int sell_price() const override { return 1; }
  std::string name() const override { return name_; }
  std::string group() const override { return group_; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  std::shared_ptr<InventoryItem> clone() const override { return std::make_shared<Goods_>(*this); }

 private:
  std::string name_;
  std::string group_;
};

// The expected name shows how far loading got, since load sets it only once the shop node is
// found. "idle" has an attribute but no groups, so he is named yet empty; "bob" has no attribute
// and stays unnamed; in "bare" the groups are added before load gives up.
TEST(TraderTest, LoadsTheGoodsOfHisGroupsFromTheLocationFile) {
  town_test::TownWorld world;
  const struct {
    const char* town;
    const char* trader;
    const char* name;
    std::set<std::string> groups;
    Goods buy;
    Goods sell;
  } cases[] = {
      {"vale", "tom", "tom", {"product", "vegetation"},
       {{"product", "a"}, {"vegetation", "a"}, {"vegetation", "b"}},
       {{"product", "a"}, {"product", "x"}, {"vegetation", "a"}}},
      {"vale", "idle", "idle", {}, {}, {}},
      {"vale", "ann", "ann", {"seeds"}, {}, {}},
      {"vale", "bob", "", {}, {}, {}},
      {"nowhere", "tom", "", {}, {}, {}},
      // No shop node: the groups come, but nothing else.
      {"bare", "tom", "", {"vegetation"}, {}, {}},
  };
  for (const auto& c : cases) {
    Trader trader;
    Trader::load_trader(trader, c.town, c.trader);
    EXPECT_EQ(trader.name(), c.name) << c.town << " " << c.trader;
    EXPECT_EQ(trader.groups(), c.groups) << c.town << " " << c.trader;
    EXPECT_EQ(trader.buy(), c.buy) << c.town << " " << c.trader;
    EXPECT_EQ(trader.sell(), c.sell) << c.town << " " << c.trader;
    EXPECT_EQ(trader.has_buy_items(), !c.buy.empty());
    EXPECT_EQ(trader.has_sell_items(), !c.sell.empty());
  }
}

// No TownWorld here, so the lookup is empty. This relies on earlier worlds having cleared it in
// their destructors.
TEST(TraderTest, WithoutDocumentsATraderStaysEmpty) {
  Trader trader;
  Trader::load_trader(trader, "vale", "tom");
  EXPECT_EQ(trader, Trader());
}

TEST(TraderTest, BuyItemsComeFromTheCatalogueInPairOrder) {
  town_test::TownWorld world;
  Trader trader;
  Trader::load_trader(trader, "vale", "tom");
  ItemCreator creator;
  // Only "a" is in the catalogue. Tom's pairs are product a, vegetation a and vegetation b, so the
  // result is "a", "a" and an empty item: the catalogue goes by name, not by group.
  creator.add_prototype(Goods_("a", "product"));
  std::list<InventoryItemPtr> items{nullptr, nullptr, nullptr, nullptr, nullptr};
  trader.make_buy_items(creator, items);
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item ? item->name() : "(none)");
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a", "(none)"}));
}

TEST(TraderTest, SellItemsAreTheInventorysItemsOfHisPairs) {
  town_test::TownWorld world;
  Trader trader;
  Trader::load_trader(trader, "vale", "tom");
  InventoryManager inventory(nullptr);
  const auto product_a = std::make_shared<Goods_>("a", "product");
  const auto other_a = std::make_shared<Goods_>("a", "product");
  const auto weapon_a = std::make_shared<Goods_>("a", "weapon");
  const auto product_b = std::make_shared<Goods_>("b", "product");
  // Only the first two match a sell pair. The weapon shares the name "a" but not the group, and
  // product "b" is not among his pairs. His pairs product "x" and vegetation "a" find no stock and
  // add no entry.
  for (const auto& item : {product_a, other_a, weapon_a, product_b}) inventory.add(item);

  Trader::SellItems found{{"stale", {}}};
  trader.collect_sell_items(inventory, found);
  ASSERT_EQ(found.size(), 1u);
  // Shared pointers compare by address, so these must be the very objects added, in the order they
  // were added.
  EXPECT_EQ(found["a"], (std::list<InventoryItemPtr>{product_a, other_a}));
}

TEST(TraderTest, TradersWriteAndReadBack) {
  town_test::TownWorld world;
  std::map<std::string, Trader> traders;
  Trader::load_trader(traders["tom"], "vale", "tom");
  Trader::load_trader(traders["ann"], "vale", "ann");
  const std::string bytes = bytes_of([&](io::OStream& out) { write_traders(out, traders); });

  std::map<std::string, Trader> back{{"stale", Trader()}};
  ASSERT_TRUE(read_bytes(bytes, [&](io::IStream& in) { read_traders(in, back); }));
  EXPECT_EQ(back, traders);

  // An empty map is written as its count alone, four zero bytes.
  EXPECT_EQ(bytes_of([&](io::OStream& out) { write_traders(out, {}); }), std::string(4, '\0'));
  // Each proper prefix must fail to read. The map is written in name order, ann before tom, so a
  // cut stream can hold at most ann complete.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    std::map<std::string, Trader> cut;
    EXPECT_FALSE(read_bytes(bytes.substr(0, size), [&](io::IStream& in) { read_traders(in, cut); }));
    EXPECT_LE(cut.size(), 1u);
    if (!cut.empty()) {
      EXPECT_EQ(cut.at("ann"), traders.at("ann")) << "only whole traders are kept";
    }
  }
}

}  // namespace
}  // namespace orvan::velmora
