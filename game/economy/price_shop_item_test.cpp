#include "game/economy/price_shop_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
    game.set_money(c.money);
    FixedPriceItem item(&game, 1500);
    item.create_controls(&shop);
    auto& panel = static_cast<RecordingPanel&>(*item.panel());
    EXPECT_EQ(panel.skin_path, shop_test::panels_path + "well");
    EXPECT_FALSE(panel.fading);
    EXPECT_EQ(panel.background, c.background) << c.money;
    EXPECT_EQ(panel.button_path, shop_test::panels_path + "well/button");
    EXPECT_EQ(panel.label, L"Buy well");
    EXPECT_EQ(panel.price_path, shop_test::panels_path + "well/price");
    EXPECT_EQ(panel.price, L"1,500");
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
  EXPECT_FALSE(item.update(0.1f));
  EXPECT_EQ(panel.price, L"1,500");
  game.set_money(1500);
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
  for (const auto& c : cases) EXPECT_EQ(with_thousands(c.value, L","), c.text);
  EXPECT_EQ(with_thousands(1500, L""), L"1500");
}

}  // namespace
}  // namespace orvan::velmora
