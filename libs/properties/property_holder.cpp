/*
 * Reads named properties for an object and hooks its updaters to later changes. The typed reads
 * turn their default into text, go through value and convert the text that comes back. Holders,
 * managers and groups are tied by raw pointers, so constructors register, the destructor
 * unregisters, and a read checks first that the group is still there.
 */
#include "libs/properties/property_holder.h"

#include <cstdlib>

namespace orvan::properties {

PropertyHolder::PropertyHolder(PropertyManager* manager, const std::string& group_name)
    : manager_(manager) {
  if (!manager_) return;
  group_ = manager_->find_group(group_name);
  if (!group_) group_ = manager_->add_group(group_name);
  manager_->register_holder(this);
}

PropertyHolder::PropertyHolder(PropertyManager* manager, PropertyHolder* parent, Properties* group)
    : manager_(manager), group_(group), parent_(parent) {
  if (parent_) parent_->linked_holders_.insert(this);
  if (manager_) manager_->register_holder(this);
}

// Linked holders are detached first, so none keeps a pointer to this one. A holder with a parent
// has no updaters under its own name to remove; a detached one has neither parent nor group and
// skips both branches.
PropertyHolder::~PropertyHolder() {
  detach_linked_holders_();
  if (parent_) {
    parent_->linked_holders_.erase(this);
  } else if (group_) {
    group_->remove_updaters(this);
  }
  if (manager_) manager_->unregister_holder(this);
}

void PropertyHolder::detach_linked_holders_() {
  // Holders linked from these hold their updaters under the same owner, so
  // the whole chain below goes quiet together.
  std::set<PropertyHolder*> linked;
  // Emptying the member first lets the loop run on a local set while the holders are cut loose.
  linked.swap(linked_holders_);
  for (PropertyHolder* holder : linked) {
    holder->parent_ = nullptr;
    holder->group_ = nullptr;
    holder->detach_linked_holders_();
  }
}

PropertyHolder* PropertyHolder::owner_() {
  PropertyHolder* owner = this;
  while (owner->parent_) owner = owner->parent_;
  return owner;
}

std::string PropertyHolder::value(const std::string& name, const std::string& default_text,
                                  const UpdaterPtr& updater) {
  if (!group_) return default_text;

  std::shared_ptr<Property> property;
  if (Property* found = group_->find_property(name)) {
    // The property may belong to a linked group, so the shared pointer comes from the group that
    // owns it. It keeps the property alive while the updater runs.
    property = found->group()->own_property_ptr(name);
  } else {
    property = std::make_shared<Property>(name, default_text);
    group_->add_property(property);
  }

  if (!parent_) {
    if (updater) group_->add_updater(name, this, updater);
  } else if (PropertyHolder* owner = owner_(); Properties* owner_group = owner->group()) {
    // Kept under the holder at the top of the chain: it is the only one
    // whose destructor clears its group's updaters.
    if (!owner_group->find_property(name)) {
      // Reached when the owner's group does not find the name, even through its links.
      owner_group->add_property(std::make_shared<Property>(name, default_text));
    }
    if (updater) owner_group->add_updater(name, owner, updater);
  }

  if (updater) updater->update(property->value());
  // Read after the updater ran, so a change it made to the property is part of the answer.
  return property->value();
}

std::string PropertyHolder::name() const { return group_ ? group_->name() : std::string(); }

bool PropertyHolder::value_bool(const std::string& name, bool default_value,
                                const UpdaterPtr& updater) {
  if (!group_) return default_value;
  // Just the exact text "true" counts; "True" and "1" give false.
  return value(name, to_property_text(default_value), updater) == "true";
}

int PropertyHolder::value_int(const std::string& name, int default_value,
                              const UpdaterPtr& updater) {
  if (!group_) return default_value;
  // atoi takes leading digits: "12abc" gives 12 and "abc" gives 0, not the default.
  return std::atoi(value(name, to_property_text(default_value), updater).c_str());
}

float PropertyHolder::value_float(const std::string& name, float default_value,
                                  const UpdaterPtr& updater) {
  if (!group_) return default_value;
  return static_cast<float>(
      std::atof(value(name, to_property_text(default_value), updater).c_str()));
}

Properties* PropertyHolder::link(const std::string& name, const std::string& default_text) {
  if (!group_) return nullptr;
  const std::string target = value(name, default_text);
  // value is virtual, so the group is checked again before use.
  if (!group_) return nullptr;
  // A property found through a linked group is not flagged.
  if (Property* own = group_->find_own_property(name)) own->set_link(true);
  return group_->link(target);
}

Properties* PropertyHolder::link_or_create(const std::string& name,
                                           const std::string& default_text) {
  Properties* linked = link(name, default_text);
  if (linked || !group_) return linked;
  PropertyManager* manager = group_->manager();
  if (!manager) return nullptr;
  Property* property = group_->find_property(name);
  if (!property) return nullptr;
  // The stored text decides, which may differ from default_text.
  const std::string target = property->value();
  // An existing group that could not be linked (it would close a cycle) is
  // not replaced.
  if (manager->find_group(target)) return nullptr;
  manager->add_group(target);
  return group_->link(target);
}

}  // namespace orvan::properties
