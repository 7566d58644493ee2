/*
 * Keeps one prototype per name and hands out new items copied from it. Both storing and making go
 * through clone_or_copy(), which prefers the item's own clone() and falls back to a copy through
 * the registered factory when that gives nothing. load() fills the map from the items document, a
 * set of fixed kinds and the property groups, in each case by way of add_prototype().
 */
#include "game/objects/item_creator.h"

#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/item_resources.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/product.h"
#include "game/objects/quest_item.h"
#include "game/objects/storage_items.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "libs/core/exception.h"
#include "libs/io/factory.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {

namespace {

// A member-by-member copy through the item's registered factory, or empty.
InventoryItemPtr plain_copy(const InventoryItem& item) {
  AbstractFactory* factory = factory_of(item);
  if (!factory) return nullptr;
  void* memory = factory->allocate();
  if (!memory) return nullptr;
  void* made = nullptr;
  // On a throw no object exists, so only the raw memory is released; once the object is built,
  // destroy() has to end it.
  try {
    made = factory->uninitialized_copy(memory, static_cast<const io::Object*>(&item));
  } catch (...) {
    ::operator delete(memory);
    return nullptr;
  }
  auto* object = static_cast<io::Object*>(made);
  InventoryItemPtr copy(dynamic_cast<InventoryItem*>(object));
  if (!copy) {
    factory->destroy(made);
    return nullptr;
  }
  // The source may be an item already in use; what is made from it starts unused.
  copy->clear_used();
  return copy;
}

InventoryItemPtr clone_or_copy(const InventoryItem& item) {
  try {
    if (InventoryItemPtr clone = item.clone()) return clone;
  } catch (const Exception&) {
    // Its definition is gone from the data.
  }
  return plain_copy(item);
}

template <class Kind, class Loader>
void add_children(ItemCreator& creator, const char* path, Loader load) {
  tandel::xml::NodePtr node = items_document().find_node(path);
  if (!node) return;
  for (const tandel::xml::NodePtr& child : node->children()) {
    // A new item per child, so nothing set by one definition carries over to the next.
    Kind item;
    load(item, child->name());
    creator.add_prototype(item);
  }
}

// Every flower kind the data defines ("root/products/<kind>"): a kind is
// counted (0 held) from the first day, not only once it first blooms.
void add_products(ItemCreator& creator) {
  const properties::PropertyManager* manager = properties::property_manager(true);
  if (manager == nullptr) return;
  const std::string prefix = "root/products/";
  for (const auto& [group, properties] : manager->groups()) {
    (void)properties;
    if (group.size() <= prefix.size() || group.compare(0, prefix.size(), prefix) != 0) continue;
    // Only direct children count: "root/products/apple" gives "apple", while
    // "root/products/rose/rose" leaves "rose/rose" and is skipped below.
    const std::string kind = group.substr(prefix.size());
    if (kind.find('/') != std::string::npos || creator.has(kind)) continue;
    Product product;
    product.set_name(kind);
    creator.add_prototype(product);
  }
}

}  // namespace

void ItemCreator::add_prototype(const InventoryItem& item) {
  // The copy is made before the map is touched: when none can be made, an earlier prototype of
  // that name stays.
  if (InventoryItemPtr prototype = clone_or_copy(item)) prototypes_[item.name()] = prototype;
}

InventoryItemPtr ItemCreator::create(const std::string& name) const {
  auto found = prototypes_.find(name);
  return found == prototypes_.end() ? nullptr : clone_or_copy(*found->second);
}

void ItemCreator::load(const std::shared_ptr<GameHolder>& holder) {
  add_children<Weapon>(*this, "weapons",
                       [](Weapon& weapon, const std::string& name) { weapon.set_name(name); });
  add_prototype(Water());
  add_prototype(WaterStorageItem(holder));
  add_prototype(ProductStorageItem(holder));
  add_prototype(OwlItem(holder));
  add_prototype(AltarItem(holder));
  add_prototype(NeptunItem(holder));
  add_prototype(HornItem(holder));
  add_prototype(ClockItem(holder));
  add_children<WellItem>(*this, "items/wells",
                         [](WellItem& well, const std::string& name) { well.load(name); });
  add_children<UpgradeFarmItem>(
      *this, "items/upgrade_farm_items",
      [](UpgradeFarmItem& upgrade, const std::string& name) { upgrade.load(name); });
  // Last, because add_products() skips names already held: an item or plant loaded earlier keeps
  // its prototype.
  add_products(*this);
}

}  // namespace orvan::velmora
