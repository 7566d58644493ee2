/*
 * Gives the bug waves their view of the field by passing each question or change on to one farm,
 * so no state of its own is kept here and answers follow the farm's current ridges, weather and
 * game.
 */
#include "game/world/farm_arriver_field.h"

#include "game/economy/weather.h"
#include "game/objects/bug.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/ridge.h"

namespace orvan::velmora {

WayMap& FarmArriverField::way_map() { return farm_.way_map(); }

bool FarmArriverField::casual() const {
  const Game* game = farm_.game();
  // A farm without a game counts as casual.
  return !game || game->difficulty() == Difficult::casual;
}

float FarmArriverField::bug_arrive_factor() const {
  Game* game = farm_.game();
  const int weather = farm_.weather();
  // Weather outside 0 to 2, or no game, leaves the arrival rate unscaled: weather 3 gives 1.
  if (!game || weather < 0 || weather > 2) return 1.0f;
  return game->weather().bug_arrive_factor(weather);
}

std::shared_ptr<Bug> FarmArriverField::add_bug(const std::string& kind,
                                               const math::Point2<int>& point) {
  return farm_.add_bug(kind, point);
}

void FarmArriverField::remove_bug(const std::shared_ptr<Bug>& bug) { farm_.remove_bug(bug.get()); }

int FarmArriverField::planted_ridge_count() const { return farm_.planted_ridge_count(); }

// Searches installed ridges only, so a plant elsewhere gives null.
Ridge* FarmArriverField::ridge_of(const Vegetation* plant) {
  if (!plant) return nullptr;
  for (const std::shared_ptr<Ridge>& ridge : farm_.ridges()) {
    if (ridge->vegetation().get() == plant) return ridge.get();
  }
  return nullptr;
}

bool FarmArriverField::bears(const Ridge& ridge, const std::string& product) const {
  // The cast gives null for an empty ridge or an item that is no Vegetation.
  auto* plant = dynamic_cast<Vegetation*>(ridge.vegetation().get());
  return plant && plant->products() && plant->products()->has_product(product);
}

}  // namespace orvan::velmora
