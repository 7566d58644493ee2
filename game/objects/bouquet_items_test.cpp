#include "game/objects/bouquet_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "game/objects/bouquet_test_support.h"
#include "game/objects/item_test_support.h"

namespace orvan::velmora {
namespace {

using Point = math::Point2<int>;

class BouquetItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.set_location("location_1");
    test::fake_farm(game).inventory().add_group("product");
    world.points[2] = {{0, 0}, {40, 0}};
    for (int i = 0; i < 2; ++i) {
      auto order = std::make_shared<Farm::BouquetData>();
      order->add_flower(world.item("rose"));
      order->add_flower(world.item("tulip"));
      order->lay_out();
      order->set_position({100 + 200 * i, 100});
      orders.push_back(order);
    }
  }

  // A product of the player lying on the table at a point.
  std::shared_ptr<ProductBouquetItem> owned(const std::string& name, Point at) {
    auto product = world.product(name);
    game.add_item(product);
    auto item = std::make_shared<ProductBouquetItem>(product);
    item->position() = at;
    table.add(item);
    return item;
  }
  int owned_count(const std::string& name) {
    return test::fake_farm(game).inventory().count_of(*world.product(name));
  }
  // Picks, snaps to the slot and drops there.
  Farm::BouquetData* place(const BouquetItemPtr& item, Farm::BouquetData& order, int slot) {
    EXPECT_TRUE(table.pick(item));
    table.set_target(order.flower_at(slot).get(), order.flower_point(slot));
    table.snap(&order, slot);
    return table.drop(order.flower_point(slot));
  }

  test::BouquetWorld world;
  Game game;
  Farm::BouquetOrders orders;
  BouquetItems table{&game, [this] { return &orders; }};
};

TEST_F(BouquetItemsTest, APickReachesExactlyTheRadius) {
  owned("rose", {400, 350});  // radius 20
  struct Case {
    Point at;
    bool picked;
  };
  for (const Case& c : {Case{{420, 350}, true}, Case{{421, 350}, false}, Case{{400, 370}, true},
                        Case{{415, 364}, false}}) {
    EXPECT_EQ(table.pick_at(c.at), c.picked) << c.at.x() << "," << c.at.y();
    if (c.picked) {
      EXPECT_FLOAT_EQ(table.held_item()->scale(), 1.25f);
    }
    table.drop(c.at);
  }
}

TEST_F(BouquetItemsTest, TheNearestItemIsPickedUnlessOneInFrontIsWithinHalfItsRadius) {
  auto front = owned("rose", {400, 350});
  auto back = owned("tulip", {405, 350});
  ASSERT_EQ(table.loose_items().front(), front);
  ASSERT_TRUE(table.pick_at({412, 350}));
  EXPECT_EQ(table.held_item(), back);
  EXPECT_EQ(table.loose_items().front(), back) << "the held item comes to the front";
  table.drop({412, 350});
  // Now the tulip is in front; a click 4 px from it is taken at once.
  ASSERT_TRUE(table.pick_at({401, 350}));
  EXPECT_EQ(table.held_item(), back);
}

TEST_F(BouquetItemsTest, ASnappedItemLetsGoBeyondThirtyPixels) {
  auto rose = owned("rose", {400, 350});
  Farm::BouquetData& order = *orders[0];
  const Point slot = order.flower_point(0);
  ASSERT_TRUE(table.pick(rose));
  table.set_target(order.flower_at(0).get(), slot);
  table.drag_to({slot.x() + 20, slot.y()});
  EXPECT_FLOAT_EQ(rose->scale(), 1.0f + 0.25f * 20 / 30) << "shrinks towards its place";
  table.snap(&order, 0);
  EXPECT_TRUE(table.is_snapped());
  EXPECT_EQ(rose->position(), slot);
  table.drag_to({slot.x() + 30, slot.y()});
  EXPECT_TRUE(table.is_snapped());
  EXPECT_EQ(rose->position(), slot);
  EXPECT_FLOAT_EQ(rose->scale(), 1.0f);
  table.drag_to({slot.x() + 31, slot.y()});
  EXPECT_FALSE(table.is_snapped());
  EXPECT_EQ(rose->position(), Point(slot.x() + 31, slot.y()));
  table.drag_to({slot.x() + 60, slot.y()});
  EXPECT_FLOAT_EQ(rose->scale(), 1.25f);
}

TEST_F(BouquetItemsTest, TheDropThatFillsTheLastSlotReturnsTheOrder) {
  auto rose = owned("rose", {400, 350});
  auto tulip = owned("tulip", {450, 350});
  Farm::BouquetData& order = *orders[0];
  EXPECT_EQ(owned_count("rose"), 1);
  EXPECT_EQ(place(rose, order, 0), nullptr) << "one slot still empty";
  EXPECT_EQ(order.placed_item_at(0), rose);
  EXPECT_EQ(owned_count("rose"), 0) << "a placed product leaves the inventory";
  EXPECT_EQ(table.loose_items().size(), 1u);
  EXPECT_EQ(place(tulip, order, 1), &order);
  EXPECT_TRUE(order.is_complete());
  EXPECT_TRUE(table.loose_items().empty());
  EXPECT_EQ(table.held_item(), nullptr);
}

// The order a held flower snapped to is paid and a new order takes its
// place, here in the very memory it had: the flower goes into no slot of
// the new order, whose places want other flowers.
TEST_F(BouquetItemsTest, AFlowerHeldOverAReplacedOrderIsNotPutIntoTheNewOne) {
  // Static: the fixture still holds the last order when the test body has returned.
  alignas(Farm::BouquetData) static unsigned char memory[sizeof(Farm::BouquetData)];
  const auto order_in_memory = [&](const char* first, const char* second) {
    auto* order = new (memory) Farm::BouquetData();
    order->add_flower(world.item(first));
    order->add_flower(world.item(second));
    order->lay_out();
    order->set_position({100, 100});
    return std::shared_ptr<Farm::BouquetData>(order, [](Farm::BouquetData* gone) { gone->~BouquetData(); });
  };
  orders[0] = order_in_memory("rose", "tulip");
  auto rose = owned("rose", {400, 350});
  ASSERT_TRUE(table.pick(rose));
  table.set_target(orders[0]->flower_at(0).get(), orders[0]->flower_point(0));
  table.snap(orders[0].get(), 0);
  ASSERT_TRUE(table.is_snapped());
  orders[0].reset();
  orders[0] = order_in_memory("tulip", "tulip");
  ASSERT_EQ(static_cast<void*>(orders[0].get()), static_cast<void*>(memory));

  EXPECT_EQ(table.drop(orders[0]->flower_point(0)), nullptr);
  EXPECT_EQ(orders[0]->placed_item_at(0), nullptr) << "a rose in a tulip's place";
  EXPECT_EQ(owned_count("rose"), 1) << "the rose is still the player's";
  EXPECT_EQ(table.held_item(), nullptr);
}

TEST_F(BouquetItemsTest, AFlowerTakenFromItsSlotGoesToTheTableOrBackIntoTheSlot) {
  auto rose = owned("rose", {400, 350});
  Farm::BouquetData& order = *orders[0];
  place(rose, order, 0);
  const Point slot = order.flower_point(0);

  // Outside the table: back into the slot, still out of the inventory.
  ASSERT_TRUE(table.pick_at({slot.x() + 3, slot.y()}));
  EXPECT_EQ(table.held_item(), rose);
  table.drag_to({50, 50});
  EXPECT_EQ(table.drop({50, 50}), nullptr);
  EXPECT_EQ(order.placed_item_at(0), rose);
  EXPECT_EQ(rose->position(), slot);
  EXPECT_EQ(owned_count("rose"), 0);

  // Onto the table: out of the order, back in the inventory, loose again.
  ASSERT_TRUE(table.pick_at(slot));
  table.drag_to({450, 400});
  table.drop({450, 400});
  EXPECT_EQ(order.placed_item_at(0), nullptr);
  EXPECT_EQ(owned_count("rose"), 1);
  ASSERT_EQ(table.loose_items().size(), 1u);
  EXPECT_EQ(rose->product()->bouquet_position(), Point(450, 400));
}

// A lesson takes any loose flower of its kind, not only the one it points at.
TEST_F(BouquetItemsTest, OnlyFlowersOfTheLessonsKindCanBePicked) {
  auto rose = owned("rose", {400, 350});
  auto tulip = owned("tulip", {450, 350});
  auto other_tulip = owned("tulip", {450, 420});
  auto placed = owned("daisy", {500, 350});
  place(placed, *orders[1], 0);
  table.set_only_item(tulip.get());
  EXPECT_FALSE(table.pick_at({400, 350}));
  EXPECT_FALSE(table.pick_at(orders[1]->flower_point(0)));
  EXPECT_TRUE(table.pick_at({450, 420}));
  EXPECT_EQ(table.held_item(), other_tulip);
  table.drop({450, 420});
  EXPECT_TRUE(table.pick_at({450, 350}));
  EXPECT_EQ(table.held_item(), tulip);
}

// A new flower lies wholly on the table: its centre keeps half a flower with
// its shadow (20 px) from every edge, for every flower of a full basket.
TEST_F(BouquetItemsTest, NewItemsGetFreeSpotsWhollyOnTheTable) {
  const Quib::Rect& area = table.drop_area();
  const int margin = BouquetItems::spot_margin;
  for (int i = 0; i < 60; ++i) {
    auto item = world.item(i % 2 == 0 ? "rose" : "tulip");
    table.add(item);
    EXPECT_GE(item->position().x(), area.x + margin) << i;
    EXPECT_LE(item->position().x(), area.x + area.width - margin) << i;
    EXPECT_GE(item->position().y(), area.y + margin) << i;
    EXPECT_LE(item->position().y(), area.y + area.height - margin) << i;
    EXPECT_EQ(item->product()->bouquet_position(), item->position());
    EXPECT_EQ(table.loose_items().front(), item);
  }
  EXPECT_EQ(table.loose_items().size(), 60u);
}

}  // namespace
}  // namespace orvan::velmora
