#pragma once
// The property holder of the screen layer and the game: bound by identifier
// to the common or the language property manager, it moves a property stored
// in the other manager's file into its own, and reads the framework's value
// types (positions, sizes, offsets, colours).

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"
#include "libs/properties/property_holder.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::tandel {

// Moves the property from the other manager's group of that name into the
// same-named group of the common manager (into_common) or of the language
// manager. The other group is dropped when it is left empty; a property the
// target group already finds stays as it is there.
void migrate_property(const std::string& group_name, const std::string& name, bool into_common);

class TandelPropertyHolder : public properties::PropertyHolder {
 public:
  // The common manager when common is true, else the language manager.
  TandelPropertyHolder(const std::string& group_name, bool common);
  TandelPropertyHolder(const std::string& group_name, const std::string& manager_id);
  // Keeps a literal identifier from being taken for the bool form.
  TandelPropertyHolder(const std::string& group_name, const char* manager_id)
      : TandelPropertyHolder(group_name, std::string(manager_id ? manager_id : "")) {}
  // A linked holder (see make_linked_holder).
  TandelPropertyHolder(properties::PropertyHolder* parent, properties::Properties* group,
                       std::string manager_id);

  std::string value(const std::string& name, const std::string& default_text,
                    const properties::UpdaterPtr& updater = nullptr) override;

  // Reads the link property, creating the group it names when missing, and
  // answers a holder of that group whose updaters are kept under this one;
  // empty when no link could be made.
  std::shared_ptr<TandelPropertyHolder> make_linked_holder(const std::string& name,
                                                           const std::string& default_text);

  // Typed reads. Without a group the default is returned. Two or more
  // integers give a point, size or offset (0, 0 otherwise); three or more
  // give a colour with alpha from the fourth or 255 (opaque black otherwise).
  math::Point2<int> value_position(const std::string& name, const math::Point2<int>& default_value,
                                   const properties::UpdaterPtr& updater = nullptr);
  math::Dimensions2<int> value_dimensions(const std::string& name,
                                          const math::Dimensions2<int>& default_value,
                                          const properties::UpdaterPtr& updater = nullptr);
  math::Vector2<int> value_offset(const std::string& name, const math::Vector2<int>& default_value,
                                  const properties::UpdaterPtr& updater = nullptr);
  Quib::Color value_color(const std::string& name, const Quib::Color& default_value,
                          const properties::UpdaterPtr& updater = nullptr);

  const std::string& manager_id() const { return manager_id_; }

 private:
  std::string manager_id_;
};

}  // namespace orvan::tandel
