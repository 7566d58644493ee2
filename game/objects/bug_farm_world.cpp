/*
 * Answers a bug's questions about the field and carries out its acts by forwarding them to the
 * farm, held by reference, which must therefore outlive this object. Plant queries and acts go
 * through one lookup that turns a ridge into its plant or null, and a ridge without a plant gets
 * an answer of its own instead of a failure. Events and hints travel through the farm's game and
 * are dropped when it has none, just as item drops are when no hook is installed.
 */
#include "game/objects/bug_farm_world.h"

#include "game/objects/creature_image_set.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/ridge.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

FarmBugWorld::FarmBugWorld(Farm& farm) : farm_(farm) {}

FarmBugWorld::~FarmBugWorld() = default;

// Null means either an empty ridge or growth of another type, since the pointer form of
// dynamic_cast gives null for both.
Vegetation* FarmBugWorld::plant_of(const Ridge& ridge) {
  return dynamic_cast<Vegetation*>(ridge.vegetation().get());
}

WayMap& FarmBugWorld::way_map() { return farm_.way_map(); }

float FarmBugWorld::bug_time_k() const { return farm_.bug_time_k(); }

std::vector<Ridge*> FarmBugWorld::ridges() {
  std::vector<Ridge*> out;
  for (const auto& ridge : farm_.ridges()) out.push_back(ridge.get());
  return out;
}

bool FarmBugWorld::has_plant(const Ridge& ridge) const { return plant_of(ridge) != nullptr; }

bool FarmBugWorld::can_attack(const Ridge& ridge) const {
  const Vegetation* plant = plant_of(ridge);
  return plant && plant->can_attack();
}

bool FarmBugWorld::bears(const Ridge& ridge, const std::string& product) const {
  Vegetation* plant = plant_of(ridge);
  return plant && plant->products() && plant->products()->has_product(product);
}

void FarmBugWorld::attack_plant(Ridge& ridge, float damage) {
  if (Vegetation* plant = plant_of(ridge)) plant->attack(damage);
}

// A ridge without a plant counts as dead.
bool FarmBugWorld::plant_dead(const Ridge& ridge) const {
  const Vegetation* plant = plant_of(ridge);
  return !plant || plant->is_dead();
}

void FarmBugWorld::take_all_products(Ridge& ridge) {
  Vegetation* plant = plant_of(ridge);
  if (!plant || !plant->products()) return;
  // Must be read before the clearing, which would make it false each time and silence the event.
  const bool bore = plant->products()->has_products();
  plant->products()->clear_products();
  if (Game* game = farm_.game(); game && bore) game->events().raise_vegetation_robbed(plant);
}

void FarmBugWorld::on_bug_died(const std::vector<std::string>& items,
                               const math::Point2<int>& position) {
  if (died_) died_(items, position);
}

void FarmBugWorld::drop_items_for_bug(float prize_factor, const math::Point2<int>& position,
                                      bool aura_drop) {
  if (prize_) prize_(prize_factor, position, aura_drop);
}

void FarmBugWorld::raise_bug_hit(Bug* bug, float damage) {
  if (Game* game = farm_.game()) game->events().raise_bug_hit(bug, damage);
}

void FarmBugWorld::show_hint(const std::string& hint, const math::Point2<int>& position) {
  Game* game = farm_.game();
  if (!game) return;
  const std::string key = "farm_" + farm_.location_name();
  game->hint_queue().enqueue(key, hint);
  game->hint_queue().set_hint_position(key, hint, position);
}

CreatureImages& FarmBugWorld::creature_images(const std::string& animation) {
  // The map holds pointers, so a returned set stays at its address while further animations are
  // added.
  std::unique_ptr<CreatureImages>& set = images_[animation];
  if (!set) set = std::make_unique<CreatureImages>(animation);
  return *set;
}

ImageLookup FarmBugWorld::image_lookup() { return CreatureImages::image_lookup(); }

int FarmBugWorld::play_sound(const std::string& name, bool loop) {
  const int handle = tandel::play_named_sound(name, loop);
  // Callers such as BugMover take any handle from 0 up as a playing sound, so a 0 from the sound
  // library becomes -1.
  return handle == 0 ? -1 : handle;
}

void FarmBugWorld::stop_sound(int handle) {
  if (handle > 0) tandel::stop_named_sound(handle);
}

}  // namespace orvan::velmora
