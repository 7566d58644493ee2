/*
 * Drives the ridges shop item through a recording shop view and checks money, beds, panels and
 * popups after each deal. The world starts with three installed beds, two uninstalled ones and
 * 1000 coins, and a difficulty factor of 1.25 raises buying prices. Marks and money that the build
 * depends on are set before make_item, which creates the item and its panels. A test then acts as
 * the view would: hover picks a bed, on_click or a panel press opens a popup or balloon, and the
 * callback recorded there is called by hand to complete the deal.
 */
#include "game/economy/ridges_shop_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/economy/shop_item_prototypes.h"
#include "game/economy/shop_test_support.h"
#include "game/world/balance_tables.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/ridge.h"

namespace orvan::velmora {
namespace {

using shop_test::RecordingPanel;

// The world comes from ShopWorld, a base class, so it is complete before the constructor body
// writes prices into it. Buying applies the factor, so a rose costs 40 x 1.25 = 50 and a daisy 70
// x 1.25 = 87.5 before rounding.
class RidgesShopItemTest : public ::testing::Test, public shop_test::ShopWorld {
 protected:
  RidgesShopItemTest() {
    test::set_common_property("root/difficult/dif_0_casual", "buy_price", "1.25");
    difficulty = std::make_unique<DifficultParams>();
    world.items.set_property("root/vegetations/rose", "price_buy", "40");
    world.items.set_property("root/vegetations/rose", "price_sell", "1500");
    world.items.set_property("root/vegetations/daisy", "price_buy", "70");
  }
  ~RidgesShopItemTest() override { difficulty.reset(); }

  // The item as the shop makes it, with its controls on the recording view.
  std::shared_ptr<RidgesShopItem> make_item() {
    // The cast gives null for an item of another type. EXPECT is used because gtest's fatal
    // assertions need a void function, and the check below keeps create_controls from being called
    // on null.
    auto item = std::dynamic_pointer_cast<RidgesShopItem>(
        game.shop_item_prototypes().create_shop_item("ridges"));
    EXPECT_NE(item, nullptr);
    if (item) item->create_controls(&shop);
    return item;
  }
  RecordingPanel& panel(const std::shared_ptr<ShopPanel>& p) {
    // The cast is unchecked and relies on the recording shop having made the panel; p must not be
    // null.
    return static_cast<RecordingPanel&>(*p);
  }
  // Hovers the node as the view does: hit test, then hover in when new.
  void hover(RidgesShopItem& item, const ShopRidgeNode& node) {
    // hover_in takes no point, so the cursor and the hit test have to come first for the item to
    // know which bed is meant. A failed ASSERT leaves this helper but not the test that called it.
    shop.cursor = node.anchor();
    ASSERT_TRUE(item.hit_test(node.anchor()));
    item.hover_in();
  }
  const ShopRidgeNode& node_at(RidgesShopItem& item, int index) {
    // Installed beds come first, in farm order, followed by those for sale. The index must be
    // below nodes().size(), since advancing past the end is undefined.
    auto it = item.nodes().begin();
    std::advance(it, index);
    return **it;
  }

  std::unique_ptr<DifficultParams> difficulty;
};

TEST_F(RidgesShopItemTest, ThePriceIsTheBasePriceTimesSkillAndDifficultyRoundedHalfUp) {
  game.set_mark("shop_ridges");
  auto item = make_item();
  EXPECT_EQ(item->price(), 113);  // 90 x 1.25 = 112.5
  EXPECT_EQ(item->name(), L"Bed");
  EXPECT_EQ(item->description(), L"One more bed");
  // Installed beds are nodes 0 to 2; the mark adds the two uninstalled ones as 3 and 4.
  ASSERT_EQ(item->nodes().size(), 5u);
  EXPECT_EQ(node_at(*item, 3).price(), 113);
  EXPECT_EQ(node_at(*item, 4).price(), 113);
  EXPECT_FALSE(node_at(*item, 3).installed());
  EXPECT_FALSE(game.hint_queue().enqueue("shop_location_1", "new_ridge"));  // queued already
}

TEST_F(RidgesShopItemTest, BuyingAHoveredRidgeInstallsItAndRetargetsThePanels) {
  game.set_mark("shop_ridges");
  auto item = make_item();
  ASSERT_EQ(shop.panels.size(), 3u);  // vegetation, sell, ridge
  RecordingPanel& ridge_panel = panel(item->ridge_panel());
  EXPECT_TRUE(ridge_panel.visible);
  EXPECT_EQ(ridge_panel.price, L"113");
  EXPECT_EQ(ridge_panel.background, "buy_rig_img");
  EXPECT_EQ(ridge_panel.button_path, shop_test::panels_path + "ridges/buy_ridge");
  EXPECT_EQ(ridge_panel.label, L"Buy bed");

  // The second ridge for sale, not the first.
  const ShopRidgeNode& second = node_at(*item, 4);
  // Taken before the purchase, so that the later checks do not depend on the node still describing
  // this bed.
  Ridge* bought = second.ridge();
  hover(*item, second);
  EXPECT_EQ(item->cursor_kind(), cursor_buy);
  EXPECT_EQ(ridge_panel.where, math::Point2<int>(second.anchor().x() - 20, second.anchor().y() + 20));
  EXPECT_FALSE(ridge_panel.at_once);
  // The panel's button opens the same kind of buy popup as on_click does on the bed itself.
  ridge_panel.press();
  ASSERT_EQ(shop.buy_popups.size(), 1u);
  EXPECT_EQ(shop.buy_popups[0].price_line, L"Price: 113");
  // Calling an empty std::function would throw, so the test stops here if no purchase was offered.
  ASSERT_TRUE(shop.buy_popups[0].buy);
  shop.buy_popups[0].buy();

  EXPECT_EQ(game.money(), 1000 - 113);
  EXPECT_TRUE(bought->installed());
  EXPECT_EQ(farm.ridges().back().get(), bought);
  ASSERT_EQ(farm.uninstalled_ridges().size(), 1u);
  // Installing must also block the way map. The obstacle's centre is divided by the cell size to
  // get its cell: with position 100, width 40 and cells 20 wide, (100 + 20) / 20 gives column 6.
  const Obstacle& obstacle = *bought->obstacle();
  const int x = obstacle.position().x() + obstacle.dimensions().width() / 2;
  const int y = obstacle.position().y() + obstacle.dimensions().height() / 2;
  EXPECT_FALSE(farm.way_map().is_free(x / farm.way_map().cell_width(),
                                      y / farm.way_map().cell_height()));
  EXPECT_TRUE(shop.popups[0]->closed);
  // The ridge panel now serves the remaining ridge for sale.
  ASSERT_NE(item->ridge_node_to_buy(), nullptr);
  EXPECT_EQ(item->ridge_node_to_buy()->ridge(), farm.uninstalled_ridges().front().get());
  // The bought bed moves from the beds for sale to the installed ones, so the split goes from 3 +
  // 2 to 4 + 1 and the total stays.
  EXPECT_EQ(item->nodes().size(), 5u);
}

TEST_F(RidgesShopItemTest, WithoutTheMarkNoRidgeIsForSaleAndBuyDoesNothing) {
  auto item = make_item();
  EXPECT_EQ(item->nodes().size(), 3u);
  // The ridge panel exists even with nothing to sell, it is just hidden; a farm with no beds at
  // all makes no panels.
  EXPECT_FALSE(panel(item->ridge_panel()).visible);
  item->buy();
  EXPECT_EQ(game.money(), 1000);
  EXPECT_EQ(farm.uninstalled_ridges().size(), 2u);
}

TEST_F(RidgesShopItemTest, TooLittleMoneyOffersNoPurchaseAndBuyDoesNothing) {
  game.set_mark("shop_ridges");
  // One coin short of the rounded price of 113.
  game.set_money(112);
  auto item = make_item();
  EXPECT_EQ(panel(item->ridge_panel()).background, "cant_buy_rig_img");
  hover(*item, node_at(*item, 3));
  // True means the item dealt with the click itself, so resolve_shop_click adds no popup of its
  // own.
  EXPECT_TRUE(item->on_click(&shop));
  ASSERT_EQ(shop.buy_popups.size(), 1u);
  // The popup still opens to show the price, but its buy callback is left empty. The direct buy()
  // below has to check the money for itself.
  EXPECT_FALSE(shop.buy_popups[0].buy);
  item->buy();
  EXPECT_EQ(game.money(), 112);
  EXPECT_EQ(farm.uninstalled_ridges().size(), 2u);
  // One more coin: the background changes on the next tick, at money == price.
  game.set_money(113);
  item->update(0.1f);
  EXPECT_EQ(panel(item->ridge_panel()).background, "buy_rig_img");
  game.set_money(112);
  item->update(0.1f);
  EXPECT_EQ(panel(item->ridge_panel()).background, "cant_buy_rig_img");
}

// The bed the popup offered was installed meanwhile (by a quest): the buy
// installs nothing and charges nothing.
TEST_F(RidgesShopItemTest, ABedNoLongerForSaleIsNotCharged) {
  game.set_mark("shop_ridges");
  auto item = make_item();
  const ShopRidgeNode& second = node_at(*item, 4);
  hover(*item, second);
  for (const std::shared_ptr<Ridge>& ridge : farm.uninstalled_ridges())
    if (ridge.get() == second.ridge()) {
      // Installing takes the bed out of the very container being looped over, so the loop must end
      // at once.
      farm.install_ridge(ridge);
      break;
    }
  ASSERT_TRUE(second.ridge()->installed());
  ASSERT_EQ(farm.uninstalled_ridges().size(), 1u);
  item->buy();
  EXPECT_EQ(game.money(), 1000);
  EXPECT_EQ(farm.uninstalled_ridges().size(), 1u) << "the other bed stays for sale";
}

TEST_F(RidgesShopItemTest, AFarmWithoutRidgesHasNoPanelsAndIsNeverHit) {
  // The beds are removed before make_item, because the panels are created from what the farm holds
  // at that moment.
  farm.set_ridges(0, 0);
  game.set_mark("shop_ridges");
  auto item = make_item();
  EXPECT_TRUE(item->nodes().empty());
  EXPECT_TRUE(shop.panels.empty());
  EXPECT_FALSE(item->hit_test(math::Point2<int>(0, 0)));
  EXPECT_EQ(item->cursor_kind(), cursor_normal);
  item->buy();
  EXPECT_EQ(game.money(), 1000);
}

TEST_F(RidgesShopItemTest, ANodeIsHitBelowFifteenPixels) {
  auto item = make_item();
  const ShopRidgeNode& node = node_at(*item, 0);
  // The limit is on the straight distance and excludes 15 itself: 11² + 10² = 221 is below 15² =
  // 225 and hits, while 9² + 12² = 225 misses.
  const struct {
    int dx, dy;
    bool hit;
  } cases[] = {{0, 0, true}, {14, 0, true}, {11, 10, true} /* 14.87 */, {15, 0, false},
               {9, 12, false} /* 15.0 */, {0, -16, false}};
  for (const auto& c : cases)
    EXPECT_EQ(node.hit(math::Point2<int>(node.anchor().x() + c.dx, node.anchor().y() + c.dy)),
              c.hit)
        << c.dx << "," << c.dy;
}

TEST_F(RidgesShopItemTest, APlantBoughtOntoAnEmptyRidgeAndSoldAgain) {
  game.set_mark("shop_vegetation");
  auto item = make_item();
  const ShopRidgeNode& first = node_at(*item, 0);
  Ridge* ridge = first.ridge();
  hover(*item, first);
  EXPECT_EQ(item->cursor_kind(), cursor_buy);
  EXPECT_TRUE(panel(item->vegetation_panel()).visible);
  EXPECT_TRUE(item->on_click(&shop));
  ASSERT_NE(shop.balloon, nullptr);
  EXPECT_EQ(shop.tutorial_hidden, 1);
  EXPECT_EQ(shop.balloon_point, math::Point2<int>(first.anchor().x(), first.anchor().y() + 3));
  EXPECT_TRUE(item->is_vegetation_balloon_open());

  auto rose = plant("rose");
  // Stands in for the player picking a plant in the balloon. The callback charges 40 x 1.25 = 50
  // and links ridge and plant in both directions.
  shop.balloon_buy(rose);
  EXPECT_TRUE(game.has_mark("first_vegetation"));
  EXPECT_FALSE(game.hint_queue().enqueue("shop_location_1", "start_day"));
  EXPECT_EQ(game.money(), 1000 - 50);
  EXPECT_EQ(ridge->vegetation(), rose);
  EXPECT_EQ(rose->ridge(), ridge);
  EXPECT_FALSE(item->is_vegetation_balloon_open());
  // The sell panel waits for the planted ridge to be pointed at, then
  // serves it and writes its price with separators.
  RecordingPanel& sell = panel(item->sell_panel());
  EXPECT_FALSE(sell.visible);
  // Looked up again after planting instead of reusing the earlier reference.
  const ShopRidgeNode& planted = node_at(*item, 0);
  // A planted bed is priced at what the plant sells for, without the difficulty factor, which
  // would have made it 1875.
  EXPECT_EQ(planted.price(), 1500);
  hover(*item, planted);
  EXPECT_TRUE(sell.visible);
  EXPECT_EQ(sell.price, L"1,500");
  EXPECT_EQ(sell.price_path, shop_test::panels_path + "ridges/sell_veg_price");
  EXPECT_EQ(item->cursor_kind(), cursor_sell);
  EXPECT_TRUE(item->on_click(&shop));
  ASSERT_EQ(shop.sell_popups.size(), 1u);
  // The popup gets the plain number, whereas the panel above shows the same price as 1,500.
  EXPECT_EQ(shop.sell_popups[0].price_line, L"1500");
  EXPECT_EQ(shop.sell_popups[0].title, L"Rose");
  shop.sell_popups[0].sell();
  EXPECT_EQ(game.money(), 1000 - 50 + 1500);
  EXPECT_EQ(ridge->vegetation(), nullptr);
  EXPECT_EQ(rose->ridge(), nullptr);
  EXPECT_TRUE(shop.popups.back()->closed);
  EXPECT_FALSE(sell.visible);
  // Selling twice pays once.
  shop.sell_popups[0].sell();
  EXPECT_EQ(game.money(), 1000 - 50 + 1500);
}

// The sell panel rests on no bed: it shows on a planted bed while the
// pointer is on the bed or on the way up to its button, clear of the seeds
// panel of the empty bed (which gives way to it when the panels are wider
// than the beds are apart), and goes when the pointer leaves; the seeds
// panel is back on its bed then.
TEST_F(RidgesShopItemTest, TheSellPanelShowsWhileItsBedIsPointedAt) {
  game.set_mark("shop_vegetation");
  // Beds 1 and 2 are planted by hand, with both directions of the link set; bed 0 stays empty and
  // keeps the seeds panel.
  for (int index : {1, 2}) {
    auto rose = plant("rose");
    Ridge* ridge = std::next(farm.ridges().begin(), index)->get();
    ridge->set_vegetation(rose);
    rose->set_ridge(ridge);
  }
  // Beds stand 100 px apart.
  for (const int panel_width : {40, 150, 250}) {
    SCOPED_TRACE(panel_width);
    shop.panel_width = panel_width;
    // A fresh item for each width, since the width is set before the controls are made.
    auto item = make_item();
    RecordingPanel& seeds = panel(item->vegetation_panel());
    RecordingPanel& sell = panel(item->sell_panel());
    const int seeds_x = node_at(*item, 0).anchor().x() - panel_width / 2;
    ASSERT_TRUE(seeds.visible);
    EXPECT_EQ(seeds.where.x(), seeds_x);
    EXPECT_FALSE(sell.visible) << "no bed is pointed at";
    for (int bed : {1, 2}) {
      const ShopRidgeNode& node = node_at(*item, bed);
      hover(*item, node);
      ASSERT_TRUE(sell.visible);
      EXPECT_EQ(item->offer_bed(*item->sell_panel()), node.ridge());
      EXPECT_EQ(sell.where.x(), node.anchor().x() - panel_width / 2);
      // The seeds panel is never under it.
      if (seeds.visible) {
        EXPECT_TRUE(seeds.where.x() + panel_width <= sell.where.x() || sell.where.x() + panel_width <= seeds.where.x());
      }
      // Halfway up to the button, and on it, the bed is still pointed at.
      const math::Point2<int> button = item->offer_target(*item->sell_panel());
      // The first point is halfway between bed and button, the second just inside the button's top
      // edge. If either missed, the view would hover out and the panel would vanish before it
      // could be pressed.
      for (const int y : {(button.y() + node.anchor().y()) / 2, button.y() + 1})
        EXPECT_TRUE(item->hit_test({node.anchor().x(), y})) << "at " << y;
      EXPECT_TRUE(sell.visible);
    }
    // Off the beds and their offers: the pointer left.
    EXPECT_FALSE(item->hit_test({790, 590}));
    item->hover_out();
    EXPECT_FALSE(sell.visible);
    ASSERT_TRUE(seeds.visible);
    EXPECT_EQ(seeds.where.x(), seeds_x);
  }
}

TEST_F(RidgesShopItemTest, APlantCostingMoreThanTheMoneyIsNotPlanted) {
  game.set_money(49);  // the rose costs 40 x 1.25
  auto item = make_item();
  hover(*item, node_at(*item, 0));
  item->on_click(&shop);
  // The balloon opens although shop_vegetation is not set and the money falls one coin short, so
  // the refusal has to come from the callback.
  ASSERT_TRUE(shop.balloon_buy);
  shop.balloon_buy(plant("rose"));
  EXPECT_EQ(game.money(), 49);
  EXPECT_EQ(node_at(*item, 0).ridge()->vegetation(), nullptr);
  EXPECT_FALSE(game.has_mark("first_vegetation"));
}

TEST_F(RidgesShopItemTest, WithoutShopVegetationAPlantedRidgeOpensNothing) {
  auto rose = plant("rose");
  farm.ridges().front()->set_vegetation(rose);
  rose->set_ridge(farm.ridges().front().get());
  auto item = make_item();
  EXPECT_FALSE(panel(item->sell_panel()).visible);
  hover(*item, node_at(*item, 0));
  EXPECT_EQ(item->cursor_kind(), cursor_normal);
  // The click counts as handled even though nothing opens, which also keeps the general buy popup
  // away.
  EXPECT_TRUE(item->on_click(&shop));
  EXPECT_TRUE(shop.sell_popups.empty());
  EXPECT_TRUE(shop.buy_popups.empty());
}

TEST_F(RidgesShopItemTest, TheVegetationPanelFollowsAffordabilityAndTheOffer) {
  // The daisy at 87.5 is out of reach, so one affordable plant is enough for the panel to offer a
  // purchase.
  game.set_money(50);  // exactly the cheaper plant: 40 x 1.25
  EXPECT_TRUE(can_afford_any_vegetation(&game));
  auto item = make_item();
  RecordingPanel& veg = panel(item->vegetation_panel());
  EXPECT_EQ(veg.background, "buy_veg_img");
  game.set_money(49);
  EXPECT_FALSE(can_afford_any_vegetation(&game));
  // Changing the money does not repaint the panel; the next update compares again.
  item->update(0.1f);
  EXPECT_EQ(veg.background, "cant_buy_veg_img");

  farm.buy_vegetation_set().clear();
  EXPECT_FALSE(can_afford_any_vegetation(&game));
  // A second item, built after the offer was emptied, has nothing to sell for an empty bed, so
  // hovering and clicking leave everything closed.
  auto bare = make_item();
  EXPECT_FALSE(panel(bare->vegetation_panel()).visible);
  hover(*bare, node_at(*bare, 0));
  EXPECT_FALSE(panel(bare->vegetation_panel()).visible);
  EXPECT_EQ(bare->cursor_kind(), cursor_normal);
  bare->on_click(&shop);
  EXPECT_EQ(shop.balloon, nullptr);
}

TEST_F(RidgesShopItemTest, ItemsComeFromTheLocationsShopListInOrder) {
  tandel::xml::NodePtr node = world.document.find_node("farm/shop/buy");
  ASSERT_NE(node, nullptr);
  std::string items;
  ASSERT_TRUE(node_attribute(*node, "items", items));
  // "well" and the unknown kind are skipped; each "ridges" is its own item.
  auto made = create_offered_shop_items(game, items, &shop);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
  EXPECT_NE(dynamic_cast<RidgesShopItem*>(made[0].get()), nullptr);
  // Three panels for each of the two items: vegetation, sell and ridge.
  EXPECT_EQ(shop.panels.size(), 6u);
}

}  // namespace
}  // namespace orvan::velmora
