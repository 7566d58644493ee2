#pragma once
// One portion of water in the farm's water storage, and a bought well that
// puts its obstacle (and pail) on the field and starts producing water.
#include <string>

#include "game/objects/inventory_item.h"

namespace orvan::velmora {

class Water : public InventoryItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::Water";

  Water() = default;
  // Also sets the shared price for the location.
  explicit Water(const std::string& location);

  // The price every water item has while the location is current: the items
  // document's "items/water" attribute "<location>_price", else its "price",
  // else 0. Answers the price.
  static int set_location_price(const std::string& location);
  static int price() { return price_; }

  int buy_price() const override { return price_; }
  int sell_price() const override { return 0; }
  std::string name() const override { return "water"; }
  std::string group() const override { return "water"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override;
  std::shared_ptr<InventoryItem> clone() const override;
  bool kept_on_farm() const override { return true; }
  // The inventory holds as much water as the current farm's barrels take.
  bool is_full(Game& game) const override;

 private:
  static inline int price_ = 0;
};

class WellItem : public InventoryItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::WellItem";

  WellItem() = default;

  // Takes the definition of "items/wells/<name>"; throws
  // "Can't find WellItem: <name>" without one.
  void load(const std::string& name);

  const std::string& pail() const { return pail_; }
  int pail_height() const { return pail_height_; }
  int delay() const { return delay_; }
  int fill_time() const { return fill_time_; }
  int water_capacity() const { return water_capacity_; }

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int buy_price() const override { return price_; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return "add_water_per_day"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override;
  std::shared_ptr<InventoryItem> clone() const override;
  // Puts the well (and its pail with the well's control) on the current farm.
  void apply(Game& game) override;
  std::optional<std::string> unique_key() const override { return name_; }
  bool kept_on_farm() const override { return true; }

 private:
  std::string name_;
  std::string pail_;
  int pail_height_ = 0;
  int price_ = 0;
  int delay_ = 10;
  int fill_time_ = 10;
  int water_capacity_ = 0;
};

}  // namespace orvan::velmora
