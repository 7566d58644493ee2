/*
 * Lets a helper work on a farm: questions about ridges go to the farm or to the plant on the
 * ridge, while gathering, taking water and killing bugs also change the game's items or experience
 * and raise its events. The game is fetched from the farm in each call and may be null; questions
 * then get a neutral answer, and actions that need it do nothing. Actions that move products or
 * water update the fill of the matching storage last.
 */
#include "game/world/farm_helper_field.h"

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

namespace {

// Null for an empty ridge or an item of another kind; every query below has to allow for it.
Vegetation* plant_of(const Ridge& ridge) { return dynamic_cast<Vegetation*>(ridge.vegetation().get()); }

}  // namespace

WayMap& FarmHelperField::way_map() { return farm_.way_map(); }

// Without a game the farm counts as casual.
bool FarmHelperField::casual() const {
  const Game* game = farm_.game();
  return !game || game->difficulty() == Difficult::casual;
}

int FarmHelperField::skill_level(const std::string& skill) const {
  Game* game = farm_.game();
  return game ? game->skills().skill_level(skill) : 0;
}

// The neutral factor is 1, which leaves a multiplied value unchanged, whereas a missing skill
// level is 0.
float FarmHelperField::skill_factor(const std::string& key) const {
  Game* game = farm_.game();
  return game ? game->skills().skill_factor(key) : 1.0f;
}

bool FarmHelperField::has_products_to_gather() { return farm_.has_products_to_gather(); }

bool FarmHelperField::has_thirsty_vegetation() { return farm_.has_thirsty_vegetation(); }

bool FarmHelperField::has_bugs() { return farm_.has_bugs(); }

// Installed ridges only. The pointers own nothing and hold only while the farm keeps those ridges.
std::vector<Ridge*> FarmHelperField::ridges() {
  std::vector<Ridge*> out;
  for (const std::shared_ptr<Ridge>& ridge : farm_.ridges()) out.push_back(ridge.get());
  return out;
}

bool FarmHelperField::has_plant(const Ridge& ridge) const { return plant_of(ridge) != nullptr; }

// A ridge without a plant counts as dead, while the other plant queries answer false for it.
bool FarmHelperField::plant_dead(const Ridge& ridge) const {
  const Vegetation* plant = plant_of(ridge);
  return !plant || plant->is_dead();
}

bool FarmHelperField::has_products(const Ridge& ridge) const {
  const Vegetation* plant = plant_of(ridge);
  return plant && plant->has_products();
}

bool FarmHelperField::has_plain_product(const Ridge& ridge) const {
  const Vegetation* plant = plant_of(ridge);
  return plant && plant->has_plain_product();
}

bool FarmHelperField::is_thirsty(const Ridge& ridge) const {
  const Vegetation* plant = plant_of(ridge);
  return plant && plant->is_thirsty();
}

// An overfull box is full too, hence the comparison with >=.
bool FarmHelperField::storage_full() {
  return farm_.products_in_box() >= farm_.product_capacity();
}

void FarmHelperField::gather_products(Ridge& ridge) {
  Vegetation* plant = plant_of(ridge);
  Game* game = farm_.game();
  // Only this kind of product holder lists its products one by one; with any other, nothing is
  // gathered.
  auto* nodes = plant ? dynamic_cast<ProductOnVegetation*>(plant->products()) : nullptr;
  if (!game || !nodes) return;
  // A copy: gathering takes the products off the plant.
  const std::list<std::shared_ptr<Product>> products = nodes->products();
  for (const std::shared_ptr<Product>& product : products) {
    // Asked anew for each product, because those just added may have filled the box. A product
    // with bonuses is taken even then, so the loop goes on instead of stopping at the first plain
    // one it must leave.
    if (product->bonuses().empty() && storage_full()) continue;
    // Set before the event, so listeners already see the product as gathered.
    product->set_gathered(true);
    // The experience is credited by whoever shows it (the gathered event).
    game->events().raise_product_gathered(plant, product.get());
    game->add_item(product);
    apply_bonuses(*game, game->bonuses(), product->bonuses());
    nodes->remove_product(product);
  }
  farm_.product_storage().update_fill();
}

void FarmHelperField::pour(Ridge& ridge) {
  // False keeps the watering from counting as the player's, unlike pour_all_vegetations.
  if (Vegetation* plant = plant_of(ridge)) plant->pour(false);
}

std::vector<HelperField::GroundProduct> FarmHelperField::ground_products() {
  std::vector<GroundProduct> out;
  for (FlyingProduct& flying : farm_.flying_products()) {
    // The position is brought up to date before the landing test and before it is copied out.
    // Products in the air or already gathered are left out.
    flying.update_position();
    if (!flying.has_landed() || !flying.product() || flying.product()->is_gathered()) continue;
    out.push_back({flying.product(), flying.plant(), flying.position()});
  }
  return out;
}

void FarmHelperField::gather_ground_product(const GroundProduct& ground) {
  Game* game = farm_.game();
  // The entry may be older than the last gathering, so the flag is checked again; it stops a
  // product from being added twice.
  if (!game || !ground.product || ground.product->is_gathered()) return;
  // The farm's list keeps its entry here; this flag is what makes ground_products skip it from now
  // on.
  ground.product->set_gathered(true);
  // The cast is unchecked, so origin must be a Vegetation or null.
  auto* plant = static_cast<Vegetation*>(ground.origin.get());
  // Picked off the ground: no experience for it.
  game->events().raise_product_gathered(plant, ground.product.get(), false);
  game->add_item(ground.product);
  apply_bonuses(*game, game->bonuses(), ground.product->bonuses());
  farm_.product_storage().update_fill();
}

// A copy that shares ownership, so bugs may leave the farm's list while the caller walks this one.
std::vector<std::shared_ptr<Bug>> FarmHelperField::bugs() {
  return {farm_.bugs().begin(), farm_.bugs().end()};
}

void FarmHelperField::bug_killed(Bug& bug) {
  Game* game = farm_.game();
  if (!game) return;
  game->events().raise_bug_killed(&bug);
  game->add_experience(bug.experience());
}

bool FarmHelperField::take_water() {
  Game* game = farm_.game();
  if (!game) return false;
  // Serves only to supply the group and name under which water is stored.
  const Water water;
  InventoryGroup* group = game->inventory_for(water).find_group(water.group());
  if (!group) return false;
  auto found = group->items().find(water.name());
  if (found == group->items().end()) return false;
  InventoryItemPtr item;
  // Used items can still be in the list, so the first unused one is taken; if there is none, the
  // call fails and changes nothing.
  for (const InventoryItemPtr& owned : found->second) {
    if (owned && !owned->is_used()) {
      item = owned;
      break;
    }
  }
  if (!item) return false;
  // Marked before the refresh, so that the inventories are refreshed with this item already used.
  item->mark_used();
  game->refresh_inventories();
  farm_.water_storage().update_fill();
  return true;
}

void FarmHelperField::helper_fed(Helper& helper) {
  if (Game* game = farm_.game()) game->events().raise_helper_fed(&helper);
}

void FarmHelperField::helper_hungry(Helper& helper) {
  if (Game* game = farm_.game()) game->events().raise_helper_hungry(&helper);
}

void FarmHelperField::helper_no_water(Helper& helper) {
  if (Game* game = farm_.game()) game->events().raise_helper_no_water(&helper);
}

void FarmHelperField::play_sound(const std::string& name) { tandel::play_named_sound(name, false); }

Quib::MemoryImage* FarmHelperField::icon(const std::string& path) {
  // The lookup may not be set, so it is tested before the call, and the caller must accept a null
  // icon.
  const ImageLookup& lookup = CreatureImages::image_lookup();
  return lookup ? lookup("helper", path) : nullptr;
}

}  // namespace orvan::velmora
