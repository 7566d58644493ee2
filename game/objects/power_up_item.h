#pragma once
// One bought level of a power-up: arriving in the farm's inventory it raises
// the level of the kind's object on the current farm; the number owned shows
// as the level.
#include <memory>
#include <string>

#include "game/objects/inventory_item.h"

namespace orvan::velmora {

class Farm;
class GameHolder;
class PowerUpObject;

// The current farm of the holder's game, null when it has none yet.
Farm* holder_current_farm(const std::shared_ptr<GameHolder>& holder);
Farm* game_current_farm(Game& game);

class PowerUpItem : public InventoryItem {
 public:
  PowerUpItem() = default;
  PowerUpItem(std::shared_ptr<GameHolder> holder, const std::string& kind);

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int buy_price() const override;
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return group_; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  void apply(Game& game) override;
  bool kept_on_farm() const override { return true; }
  bool is_full(Game& game) const override;
  bool can_buy(Game& game) const override;
  bool counts_as_level() const override { return true; }

  // The kind's object on the current farm of the held game; null without one.
  virtual PowerUpObject* field_object() const = 0;
  const std::shared_ptr<GameHolder>& game_holder() const { return holder_; }

 protected:
  Farm* farm_() const { return holder_current_farm(holder_); }

 private:
  std::shared_ptr<GameHolder> holder_;
  std::string name_;
  std::string group_;
};

}  // namespace orvan::velmora
