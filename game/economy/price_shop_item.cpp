/*
 * Runs the small panel through which an item is sold at one price. create_controls() builds it
 * with background, button, price line and a press action that opens the buy popup; update() then
 * compares the purse with the cached sum and repaints only on a change. The other methods skip a
 * panel that is not there, so they may be called before create_controls().
 */
#include "game/economy/price_shop_item.h"

#include "game/economy/shop_view.h"
#include "game/world/game.h"

namespace orvan::velmora {

PriceShopItem::PriceShopItem(Game* game, std::string kind)
    : game_(game), kind_(std::move(kind)), cached_money_(game != nullptr ? game->money() : 0) {}

PriceShopItem::~PriceShopItem() = default;

std::string PriceShopItem::panel_path() const {
  return game_ != nullptr ? click_panel_path(*game_, kind_) : std::string();
}

std::string PriceShopItem::button_label_path() const {
  return "root/button/buy_" + kind_ + "/@label";
}

void PriceShopItem::choose_background_() {
  if (!panel_ || game_ == nullptr) return;
  const char* key = game_->money() >= price() ? "buy_img" : "cant_buy_img";
  panel_->set_background(shop_property(panel_path_, key));
}

void PriceShopItem::create_controls(ShopControl* shop) {
  panel_.reset();
  if (shop == nullptr || game_ == nullptr) return;
  panel_path_ = panel_path();
  panel_ = shop->create_panel(panel_path_, false);
  if (!panel_) return;
  choose_background_();
  panel_->add_button(panel_path_ + "/button", shop_text(button_label_path()));
  panel_->add_price_line(panel_path_ + "/price");
  refresh_panel_texts();
  // The action keeps raw pointers to the item and the shop, so both must still exist whenever the
  // panel is pressed.
  panel_->set_action([this, shop](const math::Point2<int>& centre) {
    shop->show_buy_popup(this, centre);
  });
}

bool PriceShopItem::update(float) {
  if (game_ == nullptr || game_->money() == cached_money_) return false;
  if (panel_) {
    choose_background_();
    // With false the price comes out in plain digits, 1500, where the first build shows 1,500.
    panel_->set_price_line(price_text(price_text_path(), price(), false, game_));
  }
  // Cached even without a panel, so one change is reported once.
  cached_money_ = game_->money();
  return true;
}

void PriceShopItem::refresh_panel_texts() {
  if (!panel_) return;
  panel_->set_price_line(price_text(price_text_path(), price(), true, game_));
  panel_->set_hover_text(hover_text());
}

void PriceShopItem::hide_panel() {
  if (panel_) panel_->set_visible(false);
}

}  // namespace orvan::velmora
