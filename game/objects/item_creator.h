#pragma once
// The game's catalogue of item prototypes: one loaded item per name, from
// which new items are made by cloning.
#include <map>
#include <memory>
#include <string>

#include "game/objects/inventory_item.h"

namespace orvan::velmora {

class GameHolder;

class ItemCreator {
 public:
  // Stores a clone of the item under its name, replacing an earlier one. An
  // item whose definition is gone from the data (a saved game's) is kept as
  // a plain copy, so that it can still be made.
  void add_prototype(const InventoryItem& item);
  bool has(const std::string& name) const { return prototypes_.count(name) != 0; }
  // A new item of that name, or empty when there is no prototype.
  InventoryItemPtr create(const std::string& name) const;

  // The prototypes defined by the items document: weapons, water, the two
  // storage upgrades (priced through the holder's game), wells and farm
  // upgrades, and every flower kind the data defines.
  void load(const std::shared_ptr<GameHolder>& holder);

  const std::map<std::string, InventoryItemPtr>& prototypes() const { return prototypes_; }

 private:
  std::map<std::string, InventoryItemPtr> prototypes_;
};

}  // namespace orvan::velmora
