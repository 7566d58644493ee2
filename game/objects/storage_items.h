#pragma once
// The bought upgrades of the farm's two storages: adding one to the farm's
// inventory installs the storage's next level at once, and the number owned
// is shown as the storage's level.
#include <memory>
#include <string>

#include "game/objects/inventory_item.h"

namespace orvan::velmora {

class FarmServices;
class GameHolder;

// What the twins share: the game they price against, kept through the holder
// so that a saved game refers back to its game.
class StorageItem : public InventoryItem {
 public:
  StorageItem() = default;
  explicit StorageItem(std::shared_ptr<GameHolder> holder) : holder_(std::move(holder)) {}

  const std::shared_ptr<GameHolder>& game_holder() const { return holder_; }

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int sell_price() const override { return 0; }
  bool kept_on_farm() const override { return true; }
  bool counts_as_level() const override { return true; }

 protected:
  // The current farm of the holder's game, or null.
  FarmServices* holder_farm() const;

 private:
  std::shared_ptr<GameHolder> holder_;
};

class ProductStorageItem : public StorageItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::ProductStorageItem";
  using StorageItem::StorageItem;

  // The price of the next box level, 0 when none is left.
  int buy_price() const override;
  std::string name() const override { return "product_storage"; }
  std::string group() const override { return "product_storage_inventory"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override;
  std::shared_ptr<InventoryItem> clone() const override;
  void apply(Game& game) override;
  bool is_full(Game& game) const override;
};

class WaterStorageItem : public StorageItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::WaterStorageItem";
  using StorageItem::StorageItem;

  int buy_price() const override;
  std::string name() const override { return "water_storage"; }
  std::string group() const override { return "water_storage_inventory"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override;
  std::shared_ptr<InventoryItem> clone() const override;
  void apply(Game& game) override;
  bool is_full(Game& game) const override;
};

}  // namespace orvan::velmora
