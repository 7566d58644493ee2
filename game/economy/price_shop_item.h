#pragma once
// A shop item sold at one price through a small panel over the farm: a buy
// button and a price line on a background that tells whether the player
// can pay.
#include <cstdint>
#include <memory>
#include <string>

#include "game/economy/shop_item.h"

namespace orvan::velmora {

class ShopPanel;

class PriceShopItem : public ShopItem {
 public:
  PriceShopItem(Game* game, std::string kind);
  ~PriceShopItem() override;

  bool update(float dt) override;
  void create_controls(ShopControl* shop) override;
  void hide_panel();

  const std::string& kind() const { return kind_; }
  const std::shared_ptr<ShopPanel>& panel() const { return panel_; }
  // The panel's skin path for the current town.
  std::string panel_path() const;

 protected:
  // The skin text path of the panel button's label.
  virtual std::string button_label_path() const;
  // The skin text path of the panel's price line.
  virtual std::string price_text_path() const { return "root/shop_screen_farm/price/@text"; }
  // "buy_img" when the player can pay the price, else "cant_buy_img".
  void choose_background_();
  // The panel's price and hover text as the item has them now.
  void refresh_panel_texts();
  Game* game_;

 private:
  std::string kind_;
  std::shared_ptr<ShopPanel> panel_;
  std::string panel_path_;
  std::int32_t cached_money_ = 0;
};

}  // namespace orvan::velmora
