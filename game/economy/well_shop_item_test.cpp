/*
 * Exercises the well's shop item against a small shop world: which well a level and its marks put
 * on offer, what buying does to money, ownership and the next offer, which pixels react, and how
 * hovering moves the two tweens. make() creates the item through the game's prototypes, so level
 * and marks have to be set before it. offered() goes on to ask is_offered() and build the
 * controls, in the order the item needs. Purchases take full effect only after update(), which the
 * tests call by hand.
 */
#include "game/economy/well_shop_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/graphics/memory_image.h"
#include "game/economy/shop_item_prototypes.h"
#include "game/economy/shop_test_support.h"
#include "game/world/cursor_manager.h"

namespace orvan::velmora {
namespace {

using shop_test::RecordingPanel;

// Well and pail pictures are 20 x 30 blocks, opaque but for their top row.
class WellShopItemTest : public ::testing::Test, public shop_test::ShopWorld {
 protected:
  WellShopItemTest() {
    block.Create(20, 30);
    for (int i = 0; i < 20 * 30; ++i) block.GetBits()[i] = i < 20 ? 0x80FFFFFFu : 0xFF3366AAu;
    set_shop_image_source([this](const std::string&) { return &block; });
    tandel::Skin::instance()->set_text("root/button/buy_well_1/@label", L"Buy well");
    tandel::Skin::instance()->set_text("root/button/buy_well_2/@label", L"Deeper well");
  }
  // The source captures this, so it is withdrawn before block is destroyed.
  ~WellShopItemTest() override { set_shop_image_source(nullptr); }

  std::shared_ptr<WellShopItem> make() {
    return std::dynamic_pointer_cast<WellShopItem>(
        game.shop_item_prototypes().create_shop_item("well"));
  }
  // As the shop builds it: dropped when not offered, else with its controls.
  std::shared_ptr<WellShopItem> offered() {
    auto item = make();
    if (!item || !item->is_offered(&game)) return nullptr;
    item->create_controls(&shop);
    return item;
  }
  void own(const std::string& well) {
    auto item = std::make_shared<WellItem>();
    item->load(well);
    game.inventory_for(*item).add(item);
  }

  Quib::MemoryImage block;
};

TEST_F(WellShopItemTest, TheLevelAndItsMarkNameTheWellOnOffer) {
  const struct {
    int level;
    const char* mark;
    const char* owned;
    bool offered;
    const char* well;
    bool panel;
  } cases[] = {
      {0, "", "", false, "well_1", false},
      {1, "", "", false, "well_1", false},  // neither owned nor unlocked
      {0, "shop_well", "", true, "well_1", true},
      {1, "shop_well_2", "well_1", true, "well_2", true},
      {1, "", "well_1", true, "well_1", false},  // owned, shown without a panel
      {2, "shop_well_3", "", true, "well_2", false},  // no "well_3": falls back, unsold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.mark);
    // The rows share one game, so marks set by an earlier row are cleared first.
    game.reset_mark("shop_well");
    game.reset_mark("shop_well_2");
    game.reset_mark("shop_well_3");
    if (*c.mark) game.set_mark(c.mark);
    if (*c.owned) own(c.owned);  // kept for the rows below
    // Set before make(), since the new item already carries the well name for this level.
    farm.set_well_level(c.level);
    shop.panels.clear();
    // In the last row level 2 asks for "well_3", finds none and takes "well_2"; the mark still
    // offers it, but its panel stays hidden.
    auto item = make();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->well_name(), c.well);
    EXPECT_EQ(item->is_offered(&game), c.offered);
    if (c.offered) {
      item->create_controls(&shop);
      // A missing panel and a hidden one count alike.
      const bool visible = item->panel() && item->panel()->is_visible();
      EXPECT_EQ(visible, c.panel);
    }
  }
}

TEST_F(WellShopItemTest, LevelZeroOffersTheFirstWellWithItsLabelAndHint) {
  game.set_mark("shop_well");
  auto item = offered();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->pail_name(), "pail_1");
  EXPECT_EQ(item->price(), 100);
  EXPECT_FLOAT_EQ(item->alpha(), 0.5f);
  EXPECT_EQ(item->cursor_kind(), cursor_buy);
  auto& panel = static_cast<RecordingPanel&>(*item->panel());
  EXPECT_EQ(panel.label, L"Buy well");
  EXPECT_EQ(panel.price, L"100");
  // False because is_offered() has already queued this hint.
  EXPECT_FALSE(game.hint_queue().enqueue("shop_location_1", "well"));
  ASSERT_NE(item->image(), nullptr);
  EXPECT_GE(item->image()->GetWidth(), 20);
}

TEST_F(WellShopItemTest, BuyingWithTheNextMarkSetOffersTheNextWellOnTheNextTick) {
  game.set_mark("shop_well");
  game.set_mark("shop_well_2");
  auto item = offered();
  ASSERT_NE(item, nullptr);
  item->buy();
  EXPECT_EQ(game.money(), 900);
  // The farm is still at level 0 with "shop_well" set, so the item stays for sale and waits for
  // update().
  EXPECT_FALSE(item->owned());
  EXPECT_EQ(item->well_name(), "well_1");
  farm.set_well_level(1);  // the well control installs the level
  // The rebuild hangs on the pending flag, not on elapsed time, so zero seconds are enough.
  item->update(0.0f);
  EXPECT_EQ(item->well_name(), "well_2");
  EXPECT_EQ(item->price(), 1500);
  EXPECT_EQ(item->position(), math::Point2<int>(398, 110));
  EXPECT_FALSE(item->is_disabled());
  game.set_money(1499);
  item->buy();  // too little money
  EXPECT_EQ(game.money(), 1499);
  game.set_money(1500);
  item->buy();  // the last unlocked level
  EXPECT_EQ(game.money(), 0);
  // The level is still 1 and "shop_well_2" is set, so the purchase left a rebuild pending; it
  // names "well_2" again and now finds it in the inventory.
  item->update(0.0f);  // owned once the inventory holds it
  EXPECT_TRUE(item->owned());
  EXPECT_TRUE(item->is_disabled());
  EXPECT_EQ(item->cursor_kind(), cursor_normal);
  EXPECT_FALSE(item->panel()->is_visible());
  // buy() set full alpha, and the rebuild dims only a well that is not owned.
  EXPECT_FLOAT_EQ(item->alpha(), 1.0f);
}

TEST_F(WellShopItemTest, OnlyOpaquePixelsOfWellAndPailAreHit) {
  game.set_mark("shop_well");
  auto item = offered();
  ASSERT_NE(item, nullptr);
  const math::Point2<int> well = item->position(), pail = item->pail_position();
  // The top row has alpha 0x80, which is 128 and below the 255 a hit needs.
  EXPECT_FALSE(item->hit_test(math::Point2<int>(well.x() + 5, well.y())));  // top row
  EXPECT_TRUE(item->hit_test(math::Point2<int>(well.x() + 5, well.y() + 5)));
  EXPECT_TRUE(item->hit_test(math::Point2<int>(pail.x() + 5, pail.y() + 5)));
  EXPECT_FALSE(item->hit_test(math::Point2<int>(well.x() + 300, well.y() + 300)));
}

TEST_F(WellShopItemTest, HoverLightsTheWellAndFillsThePail) {
  game.set_mark("shop_well");
  auto item = offered();
  ASSERT_NE(item, nullptr);
  item->hover_in();
  EXPECT_TRUE(item->update(0.05f));
  // Half of the 0.1 s fade has passed, so alpha is halfway from 0.5 to 1.0 and the pail half full.
  EXPECT_NEAR(item->alpha(), 0.75f, 1e-4);
  EXPECT_NEAR(item->fill(), 0.5f, 1e-4);
  item->hover_out();  // from 0.75: 0.25 s back to 0.5; the pail empties in 0.25 s
  item->update(0.25f);
  EXPECT_NEAR(item->alpha(), 0.5f, 1e-4);
  EXPECT_NEAR(item->fill(), 0.0f, 1e-4);
  // Both tweens reached their ends in the step before, so nothing moves any more.
  EXPECT_FALSE(item->update(0.1f));
}

}  // namespace
}  // namespace orvan::velmora
