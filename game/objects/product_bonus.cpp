/*
 * Applies named bonuses to the game, with the table holding one prototype per name and handing out
 * clones, so that callers never work on the stored object.
 */
#include "game/objects/product_bonus.h"

#include "game/objects/water.h"
#include "game/world/farm.h"
#include "game/world/game.h"

namespace orvan::velmora {

void AddWaterBonus::apply(Game& game) {
  auto water = std::make_shared<Water>();
  if (water->is_full(game)) return;
  game.add_item(water);
  // The fill is updated after the water was added, so that it includes it; without a current farm
  // the item is still added.
  if (std::shared_ptr<Farm> farm = game.current_farm()) farm->water_storage().update_fill();
}

void PourAllBonus::apply(Game& game) {
  if (std::shared_ptr<Farm> farm = game.current_farm()) farm->pour_all_vegetations();
}

void NewProductAllBonus::apply(Game& game) {
  if (std::shared_ptr<Farm> farm = game.current_farm()) farm->grow_all_vegetations();
}

BonusTable::BonusTable() {
  add(AddWaterBonus());
  add(NewProductAllBonus());
  add(PourAllBonus());
}

void BonusTable::add(const Bonus& bonus) { bonuses_[bonus.name()] = bonus.clone(); }

std::shared_ptr<Bonus> BonusTable::find(const std::string& name) const {
  auto found = bonuses_.find(name);
  return found == bonuses_.end() ? nullptr : found->second->clone();
}

void apply_bonuses(Game& game, const BonusTable& table, const std::vector<std::string>& names) {
  // Unknown names are skipped, and a name listed twice is applied twice.
  for (const std::string& name : names) {
    if (std::shared_ptr<Bonus> bonus = table.find(name)) bonus->apply(game);
  }
}

}  // namespace orvan::velmora
