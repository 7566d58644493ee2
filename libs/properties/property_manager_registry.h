#pragma once
// The process-wide registry of property managers by identifier. The wrapper
// application owns the map, fills it at start-up and publishes it here for
// as long as it lives.

#include <map>
#include <memory>
#include <string>

#include "libs/properties/property_manager.h"

namespace orvan::properties {

inline constexpr const char* common_property_manager_id = "common_property_manager_id";
inline constexpr const char* lang_property_manager_id = "lang_property_manager_id";

using PropertyManagerRegistry = std::map<std::string, std::shared_ptr<PropertyManager>>;

// Publishes the owner's map; null withdraws it.
void set_property_manager_registry(PropertyManagerRegistry* registry);
PropertyManagerRegistry* property_manager_registry();

// Look-ups by identifier; null when there is no registry or no such entry.
PropertyManager* property_manager(const std::string& id);
// Keeps a literal identifier from being taken for the bool overload.
inline PropertyManager* property_manager(const char* id) {
  return property_manager(std::string(id ? id : ""));
}
PropertyManager* property_manager(bool common);
PropertyManager* common_property_manager();
PropertyManager* lang_property_manager();

}  // namespace orvan::properties
