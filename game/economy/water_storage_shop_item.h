#pragma once
// The farm shop's water barrels: the next barrel for sale as in the product
// storage item, and water bought into barrels that are not full through
// the buy-water popup, once the farm allows it and the player has seen the
// hint "can_buy_water".
#include <memory>

#include "game/economy/product_storage_shop_item.h"

namespace orvan::velmora {

class WaterStorageShopItem : public StorageShopItem {
 public:
  explicit WaterStorageShopItem(Game* game);

  void create_controls(ShopControl* shop) override;
  ShopItemOnClickControl* buy_water_control() override;
  std::shared_ptr<ShopItem> clone() const override;
  int cursor_kind() const override;

  bool may_buy_water() const;
  bool can_afford_water() const;
  // After each purchase in the buy-water popup.
  void on_water_bought();

 protected:
  LevelStorage* storage() const override;
  int installed() const override;
  int limit() const override;
  float box_fill(int i) const override;
  int next_price() const override;
  void add_level() override;
  ChangeCapacityObject* box_at(const math::Point2<int>& point) const override;
  void update_second_panel() override;
  void recolour_second_panel() override;

 private:
  bool storage_full_() const;

  std::shared_ptr<ShopItemOnClickControl> water_control_;
};

}  // namespace orvan::velmora
