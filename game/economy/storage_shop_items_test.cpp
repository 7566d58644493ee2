/*
 * Tests the product and water storage items against the recording shop: what they show, when a
 * hover or click counts, and how a purchase changes money, storage and panels. The items come from
 * the game's prototype table and get their controls right after. Many tests call update(0.0f)
 * after a change, because the item brings its boxes and panels up to date on the tick. Marks such
 * as shop_box are set before the item is made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/economy/product_storage_shop_item.h"
#include "game/economy/shop_item_prototypes.h"
#include "game/economy/shop_test_support.h"
#include "game/economy/water_storage_shop_item.h"
#include "game/objects/product.h"
#include "game/objects/water.h"
#include "game/world/change_capacity_object.h"
#include "game/world/cursor_manager.h"
#include "game/world/product_storage.h"

namespace orvan::velmora {
namespace {

using shop_test::RecordingPanel;

// Every box, barrel and mask picture is an opaque 20 x 30 block, so the
// indicators stand at their level's position with that size.
class StorageShopItemTest : public ::testing::Test, public shop_test::ShopWorld {
 protected:
  StorageShopItemTest() : ShopWorld(false) {
    block.Create(20, 30);
    for (int i = 0; i < 20 * 30; ++i) block.GetBits()[i] = 0xFF336699u;
    // Whatever the id, the same block comes back. The lambda holds this, so the destructor has to
    // put the skin lookup back before block is destroyed.
    set_shop_image_source([this](const std::string&) { return &block; });
    // The two values tell the backgrounds apart: a buy panel reads "yes" when money covers the
    // price and "no" when it does not.
    for (const char* node : {"product_storage/buy_box", "product_storage/sell_prod",
                             "water_storage/buy_barrel", "water_storage/buy_water"}) {
      lang(shop_test::panels_path + node, "buy_img", "yes");
      lang(shop_test::panels_path + node, "cant_buy_img", "no");
    }
    // Moves the buy panel away from the preview's place: 630, 450 becomes 635, 410.
    lang(shop_test::panels_path + "product_storage/buy_box", "offset", "5; -40");
  }
  ~StorageShopItemTest() override { set_shop_image_source(nullptr); }

  template <class Item>
  std::shared_ptr<Item> make(const std::string& kind) {
    // The cast gives null for an unknown kind and for an item of another class, and the check
    // below reports either. is_offered is not asked on this path, so a test gets its item whatever
    // the answer would be.
    auto item = std::dynamic_pointer_cast<Item>(game.shop_item_prototypes().create_shop_item(kind));
    EXPECT_NE(item, nullptr);
    if (item) item->create_controls(&shop);
    return item;
  }
  // The static cast holds because RecordingShop::create_panel makes nothing but RecordingPanel.
  // The pointer must not be null.
  static RecordingPanel& panel(const std::shared_ptr<ShopPanel>& p) {
    return static_cast<RecordingPanel&>(*p);
  }
  void next_day() { game.finish_day(); }

  Quib::MemoryImage block;
};

TEST_F(StorageShopItemTest, WithoutTheMarkThereIsNoPreviewAndNoBuyPanel) {
  auto item = make<ProductStorageShopItem>("product_storage");
  EXPECT_FALSE(item->has_preview());
  EXPECT_EQ(item->image(), nullptr);
  EXPECT_EQ(item->buy_panel(), nullptr);
  ASSERT_EQ(item->boxes().size(), 1u);
  EXPECT_TRUE(item->on_click(&shop));  // nothing to buy: the click is taken
  // A direct call must leave the purse alone too, even though the click never leads here.
  item->buy();
  EXPECT_EQ(game.money(), 1000);
}

TEST_F(StorageShopItemTest, BuyingABoxChangesMoneyLevelAndPreview) {
  game.set_mark("shop_box");
  auto item = make<ProductStorageShopItem>("product_storage");
  ASSERT_TRUE(item->has_preview());
  EXPECT_FLOAT_EQ(item->fade(), 0.75f);
  EXPECT_EQ(item->price(), 300);
  ASSERT_NE(item->image(), nullptr);
  EXPECT_EQ(item->image()->GetWidth(), 20);
  RecordingPanel& buy = panel(item->buy_panel());
  EXPECT_TRUE(buy.visible);
  EXPECT_EQ(buy.background, "yes");
  EXPECT_EQ(buy.where, math::Point2<int>(630 + 5, 450 - 40));
  EXPECT_FALSE(item->on_click(&shop));  // the shop opens its buy popup

  // One purchase costs 300, so 1000 becomes 700. The storage has its second box at once, while the
  // item's own boxes wait for the tick.
  item->buy();
  EXPECT_EQ(game.money(), 700);
  EXPECT_EQ(farm.product_storage().box_count(), 2);
  item->update(0.0f);  // the purchase is rebuilt on the next tick
  EXPECT_FALSE(item->has_preview());  // the last level is installed
  EXPECT_EQ(item->boxes().size(), 2u);
  EXPECT_FALSE(buy.visible);
  item->buy();  // nothing left to buy
  EXPECT_EQ(game.money(), 700);
}

TEST_F(StorageShopItemTest, TooLittleMoneyBuysNothing) {
  game.set_mark("shop_box");
  // One below the price of 300, the closest amount that must fail; exactly 300 is enough further
  // down.
  game.set_money(299);
  auto item = make<ProductStorageShopItem>("product_storage");
  EXPECT_EQ(panel(item->buy_panel()).background, "no");
  item->buy();
  EXPECT_EQ(game.money(), 299);
  EXPECT_EQ(farm.product_storage().box_count(), 1);
  game.set_money(300);
  item->update(0.0f);
  EXPECT_EQ(panel(item->buy_panel()).background, "yes");
}

TEST_F(StorageShopItemTest, OnDayZeroOnlyThePreviewReacts) {
  game.set_mark("shop_box");
  auto item = make<ProductStorageShopItem>("product_storage");
  // Pictures are 20 by 30, so the preview at 630, 450 covers x 630 to 649 and y 450 to 479, and
  // 635, 455 lies inside it.
  const math::Point2<int> on_box(605, 455), on_preview(635, 455);
  EXPECT_FALSE(item->hit_test(on_box));
  EXPECT_TRUE(item->hit_test(on_preview));
  item->on_mouse_move(on_box);
  EXPECT_EQ(item->cursor_kind(), cursor_normal);
  item->on_mouse_move(on_preview);
  EXPECT_EQ(item->cursor_kind(), cursor_buy);

  // After a finished day the installed box answers as well, but its click opens the bouquet screen
  // and is taken by the item.
  next_day();
  EXPECT_TRUE(item->hit_test(on_box));
  item->on_mouse_move(on_box);
  EXPECT_EQ(item->hovered_box(), item->boxes()[0].get());
  EXPECT_EQ(item->cursor_kind(), cursor_buy);
  EXPECT_TRUE(item->on_click(&shop));
  EXPECT_EQ(shop.bouquet_screens, 1);
  EXPECT_TRUE(shop.buy_popup_items.empty());
}

TEST_F(StorageShopItemTest, TheSellPanelFollowsProductOwnership) {
  auto item = make<ProductStorageShopItem>("product_storage");
  RecordingPanel& sell = panel(item->second_panel());
  EXPECT_EQ(sell.skin_path, shop_test::panels_path + "product_storage/sell_prod");
  EXPECT_FALSE(sell.visible);
  // A single product is enough to show the panel; taking it away hides the panel again on the next
  // tick.
  auto product = std::make_shared<Product>();
  game.add_item(product);
  item->update(0.0f);
  EXPECT_TRUE(sell.visible);
  game.take_items(*product, 1);
  game.refresh_inventories();
  item->update(0.0f);
  EXPECT_FALSE(sell.visible);
}

TEST_F(StorageShopItemTest, ThePreviewFadesInAndOut) {
  game.set_mark("shop_box");
  auto item = make<ProductStorageShopItem>("product_storage");
  const math::Point2<int> on_preview(635, 455), away(10, 10);
  item->on_mouse_move(on_preview);
  // Fading in covers 0.25 in 0.1 s, so 0.05 s adds 0.125 to the resting 0.75.
  EXPECT_TRUE(item->update(0.05f));
  EXPECT_NEAR(item->fade(), 0.875f, 1e-4);
  item->on_mouse_move(away);  // half-way back takes 0.25 s
  // The way back from 0.875 is 0.125 long, so half of its 0.25 s takes off 0.0625 and leaves
  // 0.8125.
  item->update(0.125f);
  EXPECT_NEAR(item->fade(), 0.8125f, 1e-4);
  item->update(0.125f);
  EXPECT_NEAR(item->fade(), 0.75f, 1e-4);
  item->on_mouse_move(on_preview);
  item->update(0.1f);
  EXPECT_NEAR(item->fade(), 1.0f, 1e-4);
}

TEST_F(StorageShopItemTest, ThePreviewIsDrawnAtItsFadeAndTheBoxesOpaque) {
  game.set_mark("shop_box");
  auto item = make<ProductStorageShopItem>("product_storage");
  Quib::MemoryImage canvas;
  canvas.Create(800, 600);
  canvas.Clear();
  {
    Quib::Graphics graphics(&canvas);
    item->draw(graphics);
  }
  // Pixels are 32-bit with alpha in the top byte, in rows of 800, the canvas width.
  auto alpha_at = [&](int x, int y) { return canvas.GetBits()[y * 800 + x] >> 24; };
  EXPECT_EQ(alpha_at(605, 455), 255u);  // the installed box
  // 0.75 of 255 is about 191; the wide bounds keep the test from depending on exact blending.
  const std::uint32_t faded = alpha_at(640, 470);  // the preview at 0.75
  EXPECT_GT(faded, 150u);
  EXPECT_LT(faded, 255u);
  EXPECT_EQ(alpha_at(10, 10), 0u);
}

class WaterStorageShopItemTest : public StorageShopItemTest {
 protected:
  // Starts with the hint already shown; the table test below clears it so that each case begins
  // without it.
  WaterStorageShopItemTest() { world.user.add_shown_hint("can_buy_water"); }
  void add_water(int units) {
    for (int i = 0; i < units; ++i) game.add_item(std::make_shared<Water>());
  }
};

TEST_F(WaterStorageShopItemTest, ABarrelClickGivesTheBuyWaterPopupOnlyWhenAllowed) {
  auto item = make<WaterStorageShopItem>("water_storage");
  ASSERT_NE(item->second_panel(), nullptr);
  EXPECT_TRUE(panel(item->second_panel()).visible);
  const math::Point2<int> on_barrel(655, 455);
  ASSERT_TRUE(item->hit_test(on_barrel));
  item->on_mouse_move(on_barrel);
  EXPECT_EQ(item->cursor_kind(), cursor_buy);
  // False leaves the click to the shop, whose rule is then to ask the item for its own popup
  // through buy_water_control.
  EXPECT_FALSE(item->on_click(&shop));
  EXPECT_NE(item->buy_water_control(), nullptr);
  EXPECT_EQ(shop.water_controls, 1);

  // Turning water off takes effect at once: no popup control and the normal cursor, without
  // another mouse move.
  farm.set_buy_water_enabled(false);
  EXPECT_EQ(item->buy_water_control(), nullptr);
  EXPECT_EQ(item->cursor_kind(), cursor_normal);
}

// Water is offered where it is first needed: once the barrels can take
// some, whether or not another screen showed the hint; with hints off, at once.
TEST_F(WaterStorageShopItemTest, TheWaterPanelComesWhenTheBarrelsCanTakeWaterOrHintsAreOff) {
  struct Case {
    const char* what;
    bool hints_on;
    bool barrels_full;
    bool offered;
  };
  // Counts the units added across the cases: the first fills the barrels, the second finds them
  // full and adds none, and the third takes back just as many.
  int filled = 0;
  for (const Case c :
       {Case{"full barrels", true, true, false}, Case{"hints off", false, true, true},
        Case{"room in the barrels", true, false, true}}) {
    world.user.clear_shown_hints();
    game.hint_queue().set_enabled(c.hints_on);
    // The limit of 1000 ends the loop should the barrels never report full.
    for (; c.barrels_full && !Water().is_full(game) && filled < 1000; ++filled) add_water(1);
    for (; !c.barrels_full && filled > 0; --filled) (void)game.take_items(Water(), 1);
    // Each case needs a new item, because whether there is a water panel is checked right after
    // its controls are made.
    auto item = make<WaterStorageShopItem>("water_storage");
    EXPECT_EQ(item->second_panel() != nullptr, c.offered) << c.what;
    EXPECT_EQ(world.user.has_shown_hint("can_buy_water"), c.offered) << c.what;
  }
}

TEST_F(WaterStorageShopItemTest, FullBarrelsAreSkippedAndAFullStorageIsNeverHit) {
  game.set_mark("shop_barrel");
  auto item = make<WaterStorageShopItem>("water_storage");
  ASSERT_TRUE(item->has_preview());
  item->buy();
  item->update(0.0f);
  ASSERT_EQ(item->boxes().size(), 2u);
  add_water(3);  // the first barrel fills
  // Called by hand, as no buy-water popup runs here; after it the item's hit test and panel must
  // match the new water level.
  item->on_water_bought();
  const math::Point2<int> first(655, 455), second(685, 455);
  EXPECT_FALSE(item->hit_test(first));
  EXPECT_TRUE(item->hit_test(second));
  EXPECT_TRUE(panel(item->second_panel()).visible);
  // Three more units fill the second barrel, so neither barrel can be hit and the water panel
  // goes.
  add_water(3);
  item->on_water_bought();
  EXPECT_FALSE(item->hit_test(second));
  EXPECT_FALSE(panel(item->second_panel()).visible);
}

}  // namespace
}  // namespace orvan::velmora
