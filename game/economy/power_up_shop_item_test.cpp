/*
 * Drives the altar's shop offer end to end on a small test farm: marks open levels, buy() pays,
 * the inventory raises the altar's level and update() moves the offer on. The fixture defines
 * three altar levels, whose prices come out as 100, 200 and 300, and starts with 1000 in the
 * purse. The last test leaves the shop aside and checks how the farm itself adds and removes
 * power-ups.
 */
#include "game/economy/power_up_shop_item.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/economy/shop_item_prototypes.h"
#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/power_up_test_support.h"
#include "game/world/farm.h"

namespace orvan::velmora {
namespace {

class PowerUpShopTest : public ::testing::Test {
 protected:
  PowerUpShopTest() {
    w.define_kind("altar", 3);
    w.define_kind("clock", 3);
    w.farm().load_power_ups();
    w.game().set_money(1000);
  }
  // Null both when the prototypes give no power-up item and when the item is not on offer, so
  // tests that use the item assert on it first.
  std::shared_ptr<PowerUpShopItem> offer() {
    auto item = std::dynamic_pointer_cast<PowerUpShopItem>(
        w.game().shop_item_prototypes().create_shop_item("altar"));
    return item && item->is_offered(&w.game()) ? item : nullptr;
  }
  test::PowerUpWorld w;
};

TEST_F(PowerUpShopTest, NothingIsOfferedWithoutTheQuestMark) { EXPECT_EQ(offer(), nullptr); }

TEST_F(PowerUpShopTest, TheOpenLevelShowsAtHalfAlphaAndIsBoughtThroughTheInventory) {
  w.game().set_mark("shop_altar_1");
  w.game().set_mark("shop_altar_2");
  auto item = offer();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shown_level(), 1);
  EXPECT_FLOAT_EQ(item->fade(), 0.5f);
  EXPECT_FALSE(item->is_disabled());
  EXPECT_EQ(item->cursor_kind(), 7);
  EXPECT_EQ(item->price(), 100);
  ASSERT_NE(item->preview(), nullptr);
  EXPECT_TRUE(item->hit_test({103, 103}));
  EXPECT_FALSE(item->hit_test({104, 100}));

  item->buy();
  EXPECT_EQ(w.farm().altar().level(), 1) << "the inventory applied the item";
  EXPECT_EQ(w.game().money(), 900);
  EXPECT_FALSE(item->sold_out());
  // Zero time is enough: the rebuild depends on the stale flag buy() left, not on a running fade.
  item->update(0.0f);
  EXPECT_EQ(item->shown_level(), 2) << "rebuilt for the next open level";
  EXPECT_FLOAT_EQ(item->fade(), 0.5f);

  item->buy();
  EXPECT_EQ(w.farm().altar().level(), 2);
  // 900 less the 200 of level 2.
  EXPECT_EQ(w.game().money(), 700);
  EXPECT_TRUE(item->sold_out()) << "the mark of level 3 is missing";
  EXPECT_TRUE(item->is_disabled());
  EXPECT_EQ(item->cursor_kind(), 1);
  EXPECT_EQ(item->price(), 300) << "the price of level 3 all the same";
}

// The purchase checks the purse itself: a buy that comes without the
// money, or past the open levels, takes nothing and gives nothing.
TEST_F(PowerUpShopTest, ABuyWithoutTheMoneyOrAnOpenLevelChangesNothing) {
  w.game().set_mark("shop_altar_1");
  auto item = offer();
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->price(), 100);
  // One short of the price of 100.
  w.game().set_money(99);
  item->buy();
  EXPECT_EQ(w.game().money(), 99);
  EXPECT_EQ(w.farm().altar().level(), 0);
  w.game().set_money(1000);
  item->buy();
  ASSERT_EQ(w.farm().altar().level(), 1);
  item->update(0.0f);
  // Level 1 was the last marked one, so the first purchase sold the offer out and this one is
  // refused despite 900 in the purse.
  item->buy();
  EXPECT_EQ(w.game().money(), 900) << "level 2 has no mark";
  EXPECT_EQ(w.farm().altar().level(), 1);
}

TEST_F(PowerUpShopTest, AnOwnedLevelWithoutFurtherMarkShowsAtFullAlpha) {
  w.farm().altar().set_level(2);
  w.farm().altar().load_level();
  auto item = offer();
  ASSERT_NE(item, nullptr);
  item->rebuild_texts();
  EXPECT_EQ(item->shown_level(), 2);
  EXPECT_FLOAT_EQ(item->fade(), 1.0f);
  EXPECT_TRUE(item->is_disabled());
  // Hovering must not start a fade here: the owned level already stands at full alpha and has
  // nothing to sell.
  item->on_hover_in();
  item->update(1.0f);
  EXPECT_FLOAT_EQ(item->fade(), 1.0f);
}

TEST_F(PowerUpShopTest, HoverFadesStartFromTheCurrentAlpha) {
  w.game().set_mark("shop_altar_1");
  auto item = offer();
  ASSERT_NE(item, nullptr);
  item->on_hover_in();
  // Half of the 0.1 a full fade-in takes, so the alpha is caught on its way.
  item->update(0.05f);
  const float half_way = item->fade();
  EXPECT_GT(half_way, 0.5f);
  EXPECT_LT(half_way, 1.0f);
  item->on_hover_out();
  EXPECT_FLOAT_EQ(item->fade(), half_way) << "no jump";
  // Longer than a full fade-out of 0.5, so the fade has ended at half alpha.
  item->update(1.0f);
  EXPECT_FLOAT_EQ(item->fade(), 0.5f);
}

// The shop is drawn again for an item only while its picture changes: a
// fade runs, the purse changes its price's colour; at rest it asks nothing.
TEST_F(PowerUpShopTest, AnItemAsksForARedrawOnlyWhileItsPictureChanges) {
  w.game().set_mark("shop_altar_1");
  auto item = offer();
  ASSERT_NE(item, nullptr);
  (void)item->update(0.033f);
  // The result of the first update is dropped, since the purse cached when the item was made may
  // still differ from the present one.
  EXPECT_FALSE(item->update(0.033f)) << "at rest";
  item->on_hover_in();
  EXPECT_TRUE(item->update(0.033f)) << "fading in";
  (void)item->update(1.0f);
  EXPECT_FALSE(item->update(0.033f)) << "faded in";
  w.game().set_money(50);
  // Reported once: the base class caches the new sum, so the next update is quiet again.
  EXPECT_TRUE(item->update(0.033f)) << "the purse changed";
  EXPECT_FALSE(item->update(0.033f));
}

TEST_F(PowerUpShopTest, QuestsAddPowerUpsUpToTheirTopLevel) {
  // The top level differs by kind: the altar stops at 3 and the clock at 2, although the fixture
  // defines both with the same count.
  struct Case {
    void (Farm::*add)();
    bool clock;
    int level;
    int after;
  } cases[] = {{&Farm::add_altar, false, 2, 3},
               {&Farm::add_altar, false, 3, 3},
               {&Farm::add_clock, true, 1, 2},
               {&Farm::add_clock, true, 2, 2}};
  for (const Case& c : cases) {
    PowerUpObject& object =
        c.clock ? static_cast<PowerUpObject&>(w.farm().clock()) : w.farm().altar();
    object.set_level(c.level);
    object.load_level();
    (w.farm().*c.add)();
    EXPECT_EQ(object.level(), c.after) << object.name() << " at " << c.level;
  }
  w.farm().remove_altar();
  EXPECT_EQ(w.farm().altar().level(), 0);
  EXPECT_EQ(w.farm().altar().main_animation(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora
