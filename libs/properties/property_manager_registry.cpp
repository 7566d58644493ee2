#include "libs/properties/property_manager_registry.h"

namespace orvan::properties {

namespace {

PropertyManagerRegistry* registry_ = nullptr;

}  // namespace

void set_property_manager_registry(PropertyManagerRegistry* registry) { registry_ = registry; }

PropertyManagerRegistry* property_manager_registry() { return registry_; }

PropertyManager* property_manager(const std::string& id) {
  if (!registry_) return nullptr;
  auto it = registry_->find(id);
  return it == registry_->end() ? nullptr : it->second.get();
}

PropertyManager* property_manager(bool common) {
  return property_manager(
      std::string(common ? common_property_manager_id : lang_property_manager_id));
}

PropertyManager* common_property_manager() { return property_manager(true); }

PropertyManager* lang_property_manager() { return property_manager(false); }

}  // namespace orvan::properties
