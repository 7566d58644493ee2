#pragma once
// The base of everything the player can own, buy, sell or place. Items travel
// through saved games as stream objects and are held by shared pointers in
// inventories and in the item catalogue, which makes new ones by cloning.
#include <memory>
#include <optional>
#include <string>

#include "libs/io/object.h"

namespace orvan::tandel {
class AnimationSpot;
}

namespace orvan::velmora {

class Game;
class Skills;

class InventoryItem : public io::Object {
 public:
  InventoryItem() = default;
  InventoryItem(const InventoryItem&) = default;
  InventoryItem& operator=(const InventoryItem&) = default;

  // The base record: version 0 and the used flag. Kinds write it after their
  // own version.
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  // Prices before the skill and difficulty factors.
  virtual int buy_price() const = 0;
  virtual int sell_price() const = 0;
  // The stacking and catalogue key, and the inventory group.
  virtual std::string name() const = 0;
  virtual std::string group() const = 0;
  // A new spot showing the item in shops and lists; empty for kinds never shown.
  virtual std::shared_ptr<tandel::AnimationSpot> make_spot() const = 0;
  // A new item of the same kind and name, loaded again from its definition.
  virtual std::shared_ptr<InventoryItem> clone() const = 0;
  // Called when the item enters an inventory that has a game; upgrades act here.
  virtual void apply(Game& game) { (void)game; }
  virtual void on_day_end(Game& game) { (void)game; }
  // Items with a key do not stack: a new one of the same name and key
  // replaces the owned one.
  virtual std::optional<std::string> unique_key() const { return std::nullopt; }
  // True: held by the current farm's inventory; false: by the game's own.
  virtual bool kept_on_farm() const { return false; }
  // The player cannot take more of it.
  virtual bool is_full(Game& game) const {
    (void)game;
    return false;
  }
  // False hides the item's buy entry in shops.
  virtual bool can_buy(Game& game) const {
    (void)game;
    return true;
  }
  // The number owned is shown as a level rather than a count.
  virtual bool counts_as_level() const { return false; }

  void mark_used() { used_ = true; }
  void clear_used() { used_ = false; }
  bool is_used() const { return used_; }

 private:
  bool used_ = false;
};

using InventoryItemPtr = std::shared_ptr<InventoryItem>;

// What a shop charges and pays: the price times the player's "buy_goods" or
// "sell_goods" factor times the current difficulty's buy or sell factor,
// rounded half up.
int buy_goods_price(const InventoryItem& item, const Skills& skills);
int sell_goods_price(const InventoryItem& item, const Skills& skills);
// The rounding both use: price × skill × difficulty + 0.5, truncated.
int goods_price(int price, float skill_factor, float difficulty_factor);

}  // namespace orvan::velmora
