#pragma once
// Fills the game's item catalogue in its load order: first the plants named
// by the property "vegetations" of "root/vegetations" (kept in step with the
// property while the catalogue lives), then the kinds of the items document.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/item_creator.h"

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class GameHolder;

class ItemCatalogue {
 public:
  // Makes a plant item loaded by its name.
  using PlantMaker = std::function<InventoryItemPtr(const std::string& name)>;

  static constexpr const char* plants_group = "root/vegetations";
  static constexpr const char* plants_property = "vegetations";
  static constexpr const char* default_plants = "romashka";

  ItemCatalogue(ItemCreator& creator, PlantMaker make_plant);
  ~ItemCatalogue();
  ItemCatalogue(const ItemCatalogue&) = delete;
  ItemCatalogue& operator=(const ItemCatalogue&) = delete;

  // Plants (again whenever the list changes), then weapons, water, the
  // storages, wells and farm upgrades.
  void load(const std::shared_ptr<GameHolder>& holder);

  // The plant names of the list as last read.
  const std::vector<std::string>& plant_names() const { return plant_names_; }

 private:
  void add_plants_(const std::string& list);

  ItemCreator& creator_;
  PlantMaker make_plant_;
  std::vector<std::string> plant_names_;
  std::shared_ptr<tandel::TandelPropertyHolder> holder_;
};

}  // namespace orvan::velmora
