/*
 * Checks the priced item against a shop that records what is asked of it: the panel's texts and
 * background, the refresh after a change of money, hovering, and what a click leads to.
 * FixedPriceItem fills in the abstract members around a set price; ClickedItem adds a switch for
 * the answers resolve_shop_click() depends on and counts the calls. Many cases put the purse at
 * 1499 and 1500 against a price of 1500, since the exact sum must count as enough.
 */
#include "game/economy/price_shop_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/graphics/memory_image.h"
#include "game/economy/shop_test_support.h"

namespace orvan::velmora {
namespace {

using shop_test::RecordingPanel;

// A panel item at a fixed price, with or without a popup image.
class FixedPriceItem : public PriceShopItem {
 public:
  FixedPriceItem(Game* game, int price) : PriceShopItem(game, "well"), price_(price) {}
  const std::wstring& name() const override { return name_; }
  int price() const override { return price_; }
  Quib::MemoryImage* image() const override { return nullptr; }
  const std::wstring& description() const override { return name_; }
  bool is_disabled() const override { return false; }
  std::shared_ptr<ShopItem> clone() const override {
    return std::make_shared<FixedPriceItem>(game_, price_);
  }
  int cursor_kind() const override { return 7; }
  void on_hover_in() override { ++hovers; }
  int hovers = 0;

 private:
  int price_;
  std::wstring name_ = L"Well";
};

class PriceShopItemTest : public ::testing::Test, public shop_test::ShopWorld {};

TEST_F(PriceShopItemTest, ThePanelCarriesButtonPriceAndTheBackgroundForTheMoney) {
  tandel::Skin::instance()->set_text("root/button/buy_well/@label", L"Buy well");
  const struct {
    int money;
    const char* background;
  } cases[] = {{1500, "buy_img"}, {1499, "cant_buy_img"}, {0, "cant_buy_img"}};
  for (const auto& c : cases) {
    // Set before create_controls(), which picks the background from the purse at that moment.
    game.set_money(c.money);
    FixedPriceItem item(&game, 1500);
    item.create_controls(&shop);
    // The test shop hands out RecordingPanel objects, which is what makes this cast valid.
    auto& panel = static_cast<RecordingPanel&>(*item.panel());
    EXPECT_EQ(panel.skin_path, shop_test::panels_path + "well");
    EXPECT_FALSE(panel.fading);
    EXPECT_EQ(panel.background, c.background) << c.money;
    EXPECT_EQ(panel.button_path, shop_test::panels_path + "well/button");
    EXPECT_EQ(panel.label, L"Buy well");
    EXPECT_EQ(panel.price_path, shop_test::panels_path + "well/price");
    EXPECT_EQ(panel.price, L"1,500");
    // Pressing runs the action from create_controls(), which must name this very item to the shop.
    panel.press();
    ASSERT_FALSE(shop.buy_popup_items.empty());
    EXPECT_EQ(shop.buy_popup_items.back(), &item);
  }
}

TEST_F(PriceShopItemTest, AChangeOfMoneyRefreshesThePanelOnce) {
  game.set_money(1499);
  FixedPriceItem item(&game, 1500);
  EXPECT_FALSE(item.update(0.1f));  // no panel, no change
  item.create_controls(&shop);
  auto& panel = static_cast<RecordingPanel&>(*item.panel());
  // Building the panel does not count as a change of money.
  EXPECT_FALSE(item.update(0.1f));
  EXPECT_EQ(panel.price, L"1,500");
  game.set_money(1500);
  // From 1499 to 1500 the purse reaches the price, so the background flips; the second call finds
  // the new sum cached.
  EXPECT_TRUE(item.update(0.1f));
  EXPECT_FALSE(item.update(0.1f));
  EXPECT_EQ(panel.background, "buy_img");
  EXPECT_EQ(panel.price, L"1500");  // plain digits after a change
  item.hide_panel();
  EXPECT_FALSE(panel.visible);
}

TEST_F(PriceShopItemTest, HoverMarksTheItemAndCallsItsHook) {
  FixedPriceItem item(&game, 10);
  item.hide_panel();  // no panel yet: nothing happens
  EXPECT_FALSE(item.is_hovered());
  item.hover_in();
  EXPECT_TRUE(item.is_hovered());
  EXPECT_EQ(item.hovers, 1);
  item.hover_out();
  EXPECT_FALSE(item.is_hovered());
}

TEST(ShopTextTest, ThousandsSeparators) {
  const struct {
    int value;
    const wchar_t* text;
  } cases[] = {{0, L"0"}, {999, L"999"}, {1000, L"1,000"}, {1500, L"1,500"},
               {1234567, L"1,234,567"}, {-1500, L"-1,500"}};
  // Groups of three are counted from the right and the sign stays outside them, so -1500 gives
  // -1,500 and 999 gets no separator.
  for (const auto& c : cases) EXPECT_EQ(with_thousands(c.value, L","), c.text);
  // An empty separator leaves plain digits.
  EXPECT_EQ(with_thousands(1500, L""), L"1500");
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// An item that records what the shop asks of it.
class ClickedItem : public FixedPriceItem {
 public:
  // The picture and the popup control are borrowed; null stands for an item that has none.
  ClickedItem(Game* game, int price, bool takes, bool disabled, Quib::MemoryImage* picture,
              ShopItemOnClickControl* own)
      : FixedPriceItem(game, price), takes_(takes), disabled_(disabled), picture_(picture),
        own_(own) {}
  bool on_click(ShopControl*) override {
    ++clicks;
    return takes_;
  }
  bool is_disabled() const override { return disabled_; }
  Quib::MemoryImage* image() const override { return picture_; }
  ShopItemOnClickControl* buy_water_control() override { return own_; }
  // Counts only and takes no money, so the tests set the purse by hand.
  void buy() override { ++bought; }
  int clicks = 0;
  int bought = 0;

 private:
  bool takes_, disabled_;
  Quib::MemoryImage* picture_;
  ShopItemOnClickControl* own_;
};

TEST_F(PriceShopItemTest, AClickOpensTheItemsOwnPopupOrTheBuyPopupOrNothing) {
  Quib::MemoryImage picture;
  shop_test::RecordingOnClick own;
  // A taken click or a disabled item ends the matter; otherwise the item's own popup goes before
  // the buy popup, which also needs a picture to open.
  const struct {
    bool takes, disabled, has_picture, has_own;
    bool opens_own, opens_buy;
  } cases[] = {
      {true, false, true, true, false, false},   // the item took the click
      {false, true, true, true, false, false},   // disabled, yet clicked
      {false, false, true, true, true, false},   // its own popup first
      {false, false, true, false, false, true},  // the buy popup
      {false, false, false, false, false, false},  // neither: nothing
  };
  for (const auto& c : cases) {
    ClickedItem item(&game, 1500, c.takes, c.disabled, c.has_picture ? &picture : nullptr,
                     c.has_own ? &own : nullptr);
    ShopClickOutcome outcome = resolve_shop_click(&item, &shop, game, nullptr);
    // on_click() is asked once in every case, even for a disabled item.
    EXPECT_EQ(item.clicks, 1);
    EXPECT_EQ(outcome.own_popup != nullptr, c.opens_own);
    EXPECT_EQ(outcome.buy_popup, c.opens_buy);
  }
  // A click on no item is a valid call and opens nothing.
  EXPECT_FALSE(resolve_shop_click(nullptr, &shop, game, nullptr).buy_popup);
}

TEST_F(PriceShopItemTest, TheBuyPopupBuysOnlyWhileTheMoneyCoversThePrice) {
  Quib::MemoryImage picture;
  int closed = 0;
  ClickedItem item(&game, 1500, false, false, &picture, nullptr);
  game.set_money(1499);
  ShopClickOutcome poor = resolve_shop_click(&item, &shop, game, [&] { ++closed; });
  ASSERT_TRUE(poor.buy_popup);
  // The popup still opens when the money is short, but it carries no buy action.
  EXPECT_FALSE(poor.content.buy);
  EXPECT_EQ(poor.content.price_line, L"Price: 1,500");
  game.set_money(1500);
  ShopClickOutcome rich = resolve_shop_click(&item, &shop, game, [&] { ++closed; });
  ASSERT_TRUE(rich.content.buy);
  game.set_money(10);  // spent while the popup stood open
  // The stored action looks at the purse again when pressed: with 10 left it does not buy.
  rich.content.buy();
  EXPECT_EQ(item.bought, 0);
  game.set_money(1500);
  rich.content.buy();
  EXPECT_EQ(item.bought, 1);
  // Only the purchase that went through ran the close callback.
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace orvan::velmora
