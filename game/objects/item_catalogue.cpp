/*
 * Loads plants by name into a shared ItemCreator, then lets that creator load its own kinds. The
 * list comes through a property updater, so edits reach add_plants_() without another load().
 */
#include "game/objects/item_catalogue.h"

#include "game/world/game_utilities.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

ItemCatalogue::ItemCatalogue(ItemCreator& creator, PlantMaker make_plant)
    : creator_(creator),
      make_plant_(std::move(make_plant)),
      holder_(std::make_shared<tandel::TandelPropertyHolder>(plants_group, true)) {}

ItemCatalogue::~ItemCatalogue() = default;

void ItemCatalogue::load(const std::shared_ptr<GameHolder>& holder) {
  // The updater runs at once and on every later edit of the list.
  auto updater = properties::make_property_value_updater<const std::string&>(
      std::function<void(const std::string&)>(
          [this](const std::string& list) { add_plants_(list); }));
  holder_->value(plants_property, default_plants, updater);
  creator_.load(holder);
}

void ItemCatalogue::add_plants_(const std::string& list) {
  split_list(plant_names_, list);
  // The names are already stored here, so plant_names() follows the list even without a maker.
  if (!make_plant_) return;
  // An edit only adds: plants dropped from the list keep their prototypes.
  for (const std::string& name : plant_names_) {
    if (name.empty()) continue;
    if (InventoryItemPtr plant = make_plant_(name)) creator_.add_prototype(*plant);
  }
}

}  // namespace orvan::velmora
