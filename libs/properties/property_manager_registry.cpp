/*
 * Keeps one borrowed pointer to the application's map of managers and routes the other look-ups
 * through the identifier one, so they give null until a map is published and again once it is
 * withdrawn.
 */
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
  // The map's shared_ptr stays the owner, so the result is valid only while its entry lives.
  return it == registry_->end() ? nullptr : it->second.get();
}

PropertyManager* property_manager(bool common) {
  // Every property read asks for both managers: the keys are made once.
  static const std::string common_id(common_property_manager_id);
  static const std::string lang_id(lang_property_manager_id);
  return property_manager(common ? common_id : lang_id);
}

PropertyManager* common_property_manager() { return property_manager(true); }

PropertyManager* lang_property_manager() { return property_manager(false); }

}  // namespace orvan::properties
