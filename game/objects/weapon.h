#pragma once
// What the player hits bugs with. Owning a weapon makes it the current one:
// its attack factor scales the damage of a click and its cursor name selects
// the attack cursor.
#include <string>

#include "game/objects/inventory_item.h"

namespace orvan::velmora {

class Weapon : public InventoryItem {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::Weapon";

  Weapon() = default;
  Weapon(const Weapon&) = default;
  Weapon& operator=(const Weapon&) = default;

  // Takes the definition of "weapons/<name>" of the items document, read once
  // per name for the run. Throws "Can't find product: <name>" without one.
  void set_name(const std::string& name);

  float attack() const { return attack_; }
  const std::string& cursor() const { return cursor_; }

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int buy_price() const override { return price_; }
  int sell_price() const override { return price_; }
  std::string name() const override { return name_; }
  std::string group() const override { return "weapon"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override;
  std::shared_ptr<InventoryItem> clone() const override;
  // Becomes the game's current weapon.
  void apply(Game& game) override;
  std::optional<std::string> unique_key() const override { return std::string("weapon"); }

 private:
  std::string cursor_ = "attack";
  std::string name_;
  float attack_ = 1.0f;
  int price_ = 0;
};

}  // namespace orvan::velmora
