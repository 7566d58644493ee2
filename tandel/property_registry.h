#pragma once
// The property managers of the run by id. The application owns one registry
// and publishes it as the process-wide one while it lives.

#include <string>

#include "libs/properties/property_manager_registry.h"

namespace orvan::tandel {

class PropertyRegistry {
 public:
  // Publishes this registry.
  PropertyRegistry();
  // Withdraws it when it is still the published one.
  ~PropertyRegistry();
  PropertyRegistry(const PropertyRegistry&) = delete;
  PropertyRegistry& operator=(const PropertyRegistry&) = delete;

  // A new manager loaded from the file (a missing file leaves it empty),
  // stored under the id in place of any manager there.
  void add_property_manager(const std::string& id, const std::string& path);
  // Releases the manager; nothing is saved here.
  void remove_property_manager(const std::string& id);
  // Null when the id is not registered.
  properties::PropertyManager* find_property_manager(const std::string& id) const;

  const properties::PropertyManagerRegistry& managers() const { return managers_; }

 private:
  properties::PropertyManagerRegistry managers_;
};

}  // namespace orvan::tandel
