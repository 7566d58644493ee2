#pragma once
// Game tests: a value written straight into a property group, the group
// and the property made where they are missing.
#include <memory>
#include <string>

#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora::test {

inline void set_property_value(properties::PropertyManager& manager, const std::string& group,
                               const std::string& name, const std::string& value) {
  properties::Properties* found = manager.find_group(group);
  if (!found) found = manager.add_group(group);
  if (properties::Property* own = found->find_own_property(name)) {
    own->set_value(value);
  } else {
    found->add_property(std::make_shared<properties::Property>(name, value));
  }
}

// The same in the common manager of the registry in force.
inline void set_common_property(const std::string& group, const std::string& name,
                                const std::string& value) {
  set_property_value(*properties::common_property_manager(), group, name, value);
}

}  // namespace orvan::velmora::test
