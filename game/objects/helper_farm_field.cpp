/*
 * Answers the helper's questions about a real farm and carries out its deeds there. Plant queries
 * pass through one downcast of the ridge's vegetation, and gathering, kills and feeding go on to
 * the game's events, experience, inventories and bonuses. The object keeps only a reference to the
 * farm and asks it for the game anew on each use.
 */
#include "game/objects/helper_farm_field.h"

#include <stdexcept>

#include "game/objects/bug.h"
#include "game/objects/creature_image_set.h"
#include "game/objects/product.h"
#include "game/objects/product_bonus.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/ridge.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

FarmHelperField::FarmHelperField(Farm& farm) : farm_(farm) {
  // game_() dereferences the farm's game without a test, so later calls rely on this check; the
  // farm must keep its game for as long as this object is used.
  if (!farm.game()) throw std::logic_error("The helper needs a farm of a game");
}

Game& FarmHelperField::game_() const { return *farm_.game(); }

// A ridge without vegetation and one whose vegetation is of another type both come out as null, so
// callers test the result.
Vegetation* FarmHelperField::plant_of_(const Ridge& ridge) {
  return dynamic_cast<Vegetation*>(ridge.vegetation().get());
}

WayMap& FarmHelperField::way_map() { return farm_.way_map(); }

bool FarmHelperField::casual() const { return game_().difficulty() == Difficult::casual; }

int FarmHelperField::skill_level(const std::string& skill) const {
  return game_().skills().skill_level(skill);
}

float FarmHelperField::skill_factor(const std::string& key) const {
  return game_().skills().skill_factor(key);
}

std::vector<Ridge*> FarmHelperField::ridges() {
  std::vector<Ridge*> out;
  for (const std::shared_ptr<Ridge>& ridge : farm_.ridges()) out.push_back(ridge.get());
  return out;
}

bool FarmHelperField::has_plant(const Ridge& ridge) const {
  const Vegetation* plant = plant_of_(ridge);
  return plant && !plant->is_used();
}

bool FarmHelperField::plant_dead(const Ridge& ridge) const {
  const Vegetation* plant = plant_of_(ridge);
  // A missing plant counts as dead here, while the other plant queries answer false for it.
  return !plant || plant->is_dead();
}

bool FarmHelperField::has_products(const Ridge& ridge) const {
  const Vegetation* plant = plant_of_(ridge);
  return plant && plant->has_products();
}

bool FarmHelperField::has_plain_product(const Ridge& ridge) const {
  const Vegetation* plant = plant_of_(ridge);
  return plant && plant->has_plain_product();
}

bool FarmHelperField::is_thirsty(const Ridge& ridge) const {
  const Vegetation* plant = plant_of_(ridge);
  return plant && plant->is_thirsty();
}

bool FarmHelperField::storage_full() { return Product().is_full(game_()); }

void FarmHelperField::gather_products(Ridge& ridge) {
  Vegetation* plant = plant_of_(ridge);
  auto* products = plant ? dynamic_cast<ProductOnVegetation*>(plant->products()) : nullptr;
  if (!products) return;
  Game& game = game_();
  // A copy: gathered products leave the plant's list as we go.
  const std::list<std::shared_ptr<Product>> held = products->products();
  for (const std::shared_ptr<Product>& product : held) {
    // Room is asked for again with each product, because those added before it may have filled the
    // storage. One that does not fit stays on the plant.
    if (!product || product->is_full(game)) continue;
    product->set_gathered(true);
    game.add_experience(product->exp());
    game.events().raise_product_gathered(plant, product.get());
    game.add_item(product);
    apply_bonuses(game, game.bonuses(), product->bonuses());
    // The copied list still shares ownership, so the product outlives its removal from the plant.
    products->remove_product(product);
  }
  farm_.product_storage().update_fill();
}

void FarmHelperField::pour(Ridge& ridge) {
  if (Vegetation* plant = plant_of_(ridge)) plant->pour(false);
}

std::vector<HelperField::GroundProduct> FarmHelperField::ground_products() {
  std::vector<GroundProduct> out;
  for (const FlyingProduct& flying : farm_.flying_products()) {
    if (!flying.has_landed() || !flying.product() || flying.product()->is_gathered()) continue;
    out.push_back({flying.product(), flying.plant(), flying.position()});
  }
  return out;
}

void FarmHelperField::gather_ground_product(const GroundProduct& item) {
  if (!item.product) return;
  Game& game = game_();
  item.product->set_gathered(true);
  // The cast from void is unchecked, so the origin must be the plant pointer that
  // ground_products() stored. A null origin passes a null plant to the event.
  game.events().raise_product_gathered(static_cast<Vegetation*>(item.origin.get()),
                                       item.product.get());
  game.add_item(item.product);
  apply_bonuses(game, game.bonuses(), item.product->bonuses());
  farm_.product_storage().update_fill();
}

std::vector<std::shared_ptr<Bug>> FarmHelperField::bugs() {
  // The returned pointers share ownership, so a caller that keeps them keeps the bugs alive after
  // the farm drops them.
  return {farm_.bugs().begin(), farm_.bugs().end()};
}

void FarmHelperField::bug_killed(Bug& bug) {
  game_().events().raise_bug_killed(&bug);
  game_().add_experience(bug.experience());
}

bool FarmHelperField::take_water() {
  Game& game = game_();
  // Serves only as a key to find the inventory, the group and the items of that name.
  const Water water;
  InventoryGroup* group = game.inventory_for(water).find_group(water.group());
  if (!group) return false;
  auto found = group->items().find(water.name());
  if (found == group->items().end()) return false;
  for (const InventoryItemPtr& item : found->second) {
    // Used items can still be in the list, so the first unused one is taken: with one used and two
    // fresh, the second is marked and the third stays.
    if (!item || item->is_used()) continue;
    item->mark_used();
    game.refresh_inventories();
    farm_.water_storage().update_fill();
    return true;
  }
  return false;
}

void FarmHelperField::helper_fed(Helper& helper) { game_().events().raise_helper_fed(&helper); }

void FarmHelperField::helper_hungry(Helper& helper) {
  game_().events().raise_helper_hungry(&helper);
}

void FarmHelperField::helper_no_water(Helper& helper) {
  game_().events().raise_helper_no_water(&helper);
}

void FarmHelperField::play_sound(const std::string& name) { tandel::play_named_sound(name, false); }

Quib::MemoryImage* FarmHelperField::icon(const std::string& path) {
  const ImageLookup& images = CreatureImages::image_lookup();
  return images ? images("helper", path) : nullptr;
}

}  // namespace orvan::velmora
