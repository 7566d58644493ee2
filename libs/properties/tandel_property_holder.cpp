/*
 * Reads properties by name from one property manager and, on the way, pulls a value that still
 * sits in the other of the common and language managers into its own. A text read first migrates
 * the property and then lets the base class answer, so the base read already finds the moved
 * value. The typed reads turn their default into text, go through that same text read and parse
 * the integers out of the result, so migration and updaters work alike for them.
 */
#include "libs/properties/tandel_property_holder.h"

#include <vector>

namespace orvan::tandel {

using properties::Properties;
using properties::Property;
using properties::PropertyManager;

void migrate_property(const std::string& group_name, const std::string& name, bool into_common) {
  PropertyManager* own = properties::property_manager(into_common);
  PropertyManager* other = properties::property_manager(!into_common);
  // With either manager missing there is no safe place to move to, so the stored value is left
  // where it is.
  if (!own || !other || own == other) return;

  Properties* source = other->find_group(group_name);
  if (!source) return;
  Property* found = source->find_property(name);
  if (!found) return;
  // The text is copied out first because removing the property may destroy the object that found
  // points to.
  const std::string text = found->value();

  source->remove_property(name);
  if (source->properties().empty()) other->remove_group(group_name);

  Properties* target = own->find_group(group_name);
  if (!target) target = own->add_group(group_name);
  // The removal above has already happened, so the target's copy wins for good: with "C" here and
  // "L" in the other manager, "C" stays and "L" is gone.
  if (!target->find_property(name)) {
    target->add_property(std::make_shared<Property>(name, text));
  }
}

namespace {

std::string id_for(bool common) {
  return common ? properties::common_property_manager_id : properties::lang_property_manager_id;
}

}  // namespace

TandelPropertyHolder::TandelPropertyHolder(const std::string& group_name, bool common)
    : TandelPropertyHolder(group_name, id_for(common)) {}

TandelPropertyHolder::TandelPropertyHolder(const std::string& group_name,
                                           const std::string& manager_id)
    : PropertyHolder(properties::property_manager(manager_id), group_name),
      manager_id_(manager_id) {}

// The base class is initialised before the member, so manager_id is still intact for the look-up
// when it is moved from afterwards.
TandelPropertyHolder::TandelPropertyHolder(properties::PropertyHolder* parent, Properties* group,
                                           std::string manager_id)
    : PropertyHolder(properties::property_manager(manager_id), parent, group),
      manager_id_(std::move(manager_id)) {}

// Migration runs on each read, not once at construction. A holder bound to an identifier other
// than the common or language one skips it and reads its own manager only.
std::string TandelPropertyHolder::value(const std::string& name, const std::string& default_text,
                                        const properties::UpdaterPtr& updater) {
  // Without a group there is nothing to move a property into.
  if (Properties* own = group()) {
    if (manager_id_ == properties::common_property_manager_id) {
      migrate_property(own->name(), name, true);
    } else if (manager_id_ == properties::lang_property_manager_id) {
      migrate_property(own->name(), name, false);
    }
  }
  return PropertyHolder::value(name, default_text, updater);
}

std::shared_ptr<TandelPropertyHolder> TandelPropertyHolder::make_linked_holder(
    const std::string& name, const std::string& default_text) {
  Properties* linked = link_or_create(name, default_text);
  if (!linked) return nullptr;
  // The linked holder takes over this holder's manager identifier, so its reads migrate in the
  // same direction.
  return std::make_shared<TandelPropertyHolder>(this, linked, manager_id_);
}

namespace {

// A point, size or offset: two or more integers, else (0, 0).
template <class Pair>
Pair pair_value(TandelPropertyHolder& holder, const std::string& name, const Pair& default_value,
                const properties::UpdaterPtr& updater) {
  // Returning here keeps the default in its own type instead of sending it through text and back.
  if (!holder.group()) return default_value;
  std::vector<int> list;
  properties::parse_separated_int_list(
      list, holder.value(name, properties::to_property_text(default_value), updater).c_str());
  // "10; 20; 30" gives (10, 20), and "7" gives (0, 0) rather than default_value, which only stands
  // in for a missing property.
  return list.size() < 2 ? Pair(0, 0) : Pair(list[0], list[1]);
}

}  // namespace

math::Point2<int> TandelPropertyHolder::value_position(const std::string& name,
                                                       const math::Point2<int>& default_value,
                                                       const properties::UpdaterPtr& updater) {
  return pair_value(*this, name, default_value, updater);
}

math::Dimensions2<int> TandelPropertyHolder::value_dimensions(
    const std::string& name, const math::Dimensions2<int>& default_value,
    const properties::UpdaterPtr& updater) {
  return pair_value(*this, name, default_value, updater);
}

math::Vector2<int> TandelPropertyHolder::value_offset(const std::string& name,
                                                      const math::Vector2<int>& default_value,
                                                      const properties::UpdaterPtr& updater) {
  return pair_value(*this, name, default_value, updater);
}

Quib::Color TandelPropertyHolder::value_color(const std::string& name,
                                              const Quib::Color& default_value,
                                              const properties::UpdaterPtr& updater) {
  if (!group()) return default_value;
  std::vector<int> list;
  properties::parse_separated_int_list(
      list, value(name, properties::to_property_text(default_value), updater).c_str());
  if (list.size() < 3) return Quib::Color(0, 0, 0, 255);
  // "1; 2; 3" becomes (1, 2, 3, 255), while "1; 2; 3; 4; 5" takes 4 as alpha and ignores the 5.
  return Quib::Color(list[0], list[1], list[2], list.size() >= 4 ? list[3] : 255);
}

}  // namespace orvan::tandel
