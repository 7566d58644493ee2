/*
 * Owns the map from ids to property managers and puts the map's address in a process-wide pointer,
 * so readers of that pointer see later additions and removals too.
 */
#include "tandel/property_registry.h"

#include <memory>

#include "libs/properties/property_file.h"

namespace orvan::tandel {

PropertyRegistry::PropertyRegistry() { properties::set_property_manager_registry(&managers_); }

PropertyRegistry::~PropertyRegistry() {
  // A registry built later may have taken the place; clearing it then would withdraw the newer
  // map.
  if (properties::property_manager_registry() == &managers_)
    properties::set_property_manager_registry(nullptr);
}

void PropertyRegistry::add_property_manager(const std::string& id, const std::string& path) {
  auto manager = std::make_shared<TandelPropertyManager>();
  // Loaded before it is stored: if loading threw, the manager already under the id would stay.
  manager->load_file(path);
  managers_[id] = std::move(manager);
}

void PropertyRegistry::remove_property_manager(const std::string& id) { managers_.erase(id); }

properties::PropertyManager* PropertyRegistry::find_property_manager(const std::string& id) const {
  auto it = managers_.find(id);
  return it == managers_.end() ? nullptr : it->second.get();
}

}  // namespace orvan::tandel
