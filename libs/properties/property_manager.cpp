#include "libs/properties/property_manager.h"

#include <algorithm>

#include "libs/core/log_channel.h"
#include "libs/properties/property_holder.h"

namespace orvan::properties {
namespace {

// Listeners may come and go while they are told: the copy is told.
template <class Subject>
void tell_listeners(const std::set<PropertyManagerEvents*>& listeners,
                    void (PropertyManagerEvents::*event)(Subject*), Subject* subject) {
  const std::vector<PropertyManagerEvents*> copy(listeners.begin(), listeners.end());
  for (PropertyManagerEvents* listener : copy) (listener->*event)(subject);
}

}  // namespace

// ---------------------------------------------------------------- Property

Property::Property(const std::string& name, const std::string& value)
    : name_(name), value_(value) {}

void Property::set_value(const std::string& text) {
  if (text == value_) return;
  std::string old_value = std::move(value_);
  value_ = text;
  if (group_) group_->on_property_changed(this, old_value);
}

// -------------------------------------------------------------- Properties

Properties::Properties(const std::string& name) : name_(name) {}

Properties::~Properties() {
  // Properties kept alive elsewhere must not point at a dead group.
  for (auto& [name, property] : properties_) property->group_ = nullptr;
}

Property* Properties::find_own_property(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : it->second.get();
}

std::shared_ptr<Property> Properties::own_property_ptr(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : it->second;
}

Property* Properties::find_property(const std::string& name) const {
  if (Property* own = find_own_property(name)) return own;
  if (linked_groups_.empty()) return nullptr;
  // Link chains are short: a flat list is cheaper than a tree here.
  std::vector<const Properties*> visited;
  visited.reserve(8);
  return find_property_(name, visited);
}

Property* Properties::find_property_(const std::string& name,
                                     std::vector<const Properties*>& visited) const {
  // The visited set keeps a look-up finite even if the links ever formed a
  // cycle; a group already searched cannot answer the second time either.
  if (std::find(visited.begin(), visited.end(), this) != visited.end()) return nullptr;
  visited.push_back(this);
  if (Property* own = find_own_property(name)) return own;
  for (Properties* linked : linked_groups_) {
    if (Property* found = linked->find_property_(name, visited)) return found;
  }
  return nullptr;
}

void Properties::set_modified_() {
  if (manager_) manager_->set_modified(true);
}

void Properties::add_property(const std::shared_ptr<Property>& property) {
  if (!property) return;
  if (property->group_ && property->group_ != this) {
    property->group_->remove_property(property->name());
  }
  auto existing = properties_.find(property->name());
  if (existing != properties_.end()) {
    if (existing->second == property) return;
    property_order_.remove(existing->second.get());
    existing->second->group_ = nullptr;
    properties_.erase(existing);
  }
  property->group_ = this;
  properties_.emplace(property->name(), property);
  property_order_.push_back(property.get());
  set_modified_();
}

void Properties::remove_property(const std::string& name) {
  auto it = properties_.find(name);
  if (it == properties_.end()) return;
  std::shared_ptr<Property> property = it->second;
  property_order_.remove(property.get());
  properties_.erase(it);
  property->group_ = nullptr;
  updaters_.erase(name);
  set_modified_();
}

bool Properties::reaches_(const Properties* target) const {
  std::vector<const Properties*> pending{this};
  std::set<const Properties*> visited;
  while (!pending.empty()) {
    const Properties* group = pending.back();
    pending.pop_back();
    if (group == target) return true;
    if (!visited.insert(group).second) continue;
    for (Properties* linked : group->linked_groups_) pending.push_back(linked);
  }
  return false;
}

Properties* Properties::link(const std::string& group_name) {
  auto known = links_.find(group_name);
  if (known != links_.end()) return known->second;
  if (!manager_) return nullptr;
  Properties* target = manager_->find_group(group_name);
  if (!target) return nullptr;
  // A link back to a group that already falls back on this one would make
  // look-ups and change propagation go round for ever: refuse it.
  if (target == this || target->reaches_(this)) {
    log_entry(default_warning_channel, "property link from \"")
        << name_ << "\" to \"" << group_name << "\" refused: it would close a cycle";
    return nullptr;
  }
  linked_groups_.insert(target);
  links_.emplace(group_name, target);
  target->linking_groups_.insert(this);
  return target;
}

Properties* Properties::unlink(const std::string& group_name) {
  auto known = links_.find(group_name);
  if (known == links_.end()) return nullptr;
  Properties* target = known->second;
  links_.erase(known);
  linked_groups_.erase(target);
  target->linking_groups_.erase(this);
  return target;
}

void Properties::on_property_changed(Property* property, const std::string& old_value) {
  std::vector<Properties*> path;
  propagate_(property, old_value, path);
}

void Properties::propagate_(Property* property, const std::string& old_value,
                            std::vector<Properties*>& path) {
  // A group already on the way up is not entered again.
  if (std::find(path.begin(), path.end(), this) != path.end()) return;
  path.push_back(this);

  // Updaters may read or add properties while they run, so work on copies.
  auto entry = updaters_.find(property->name());
  if (entry != updaters_.end()) {
    std::vector<std::shared_ptr<PropertyValueUpdaterBase>> pending;
    for (auto& [holder, list] : entry->second) {
      pending.insert(pending.end(), list.begin(), list.end());
    }
    const std::string text = property->value();
    for (auto& updater : pending) updater->update(text);
  }

  if (property->is_link()) {
    unlink(old_value);
    if (Properties* linked = link(property->value())) {
      std::vector<std::shared_ptr<Property>> announced;
      for (Property* p : linked->property_order_) {
        announced.push_back(linked->own_property_ptr(p->name()));
      }
      for (auto& p : announced) {
        if (p && p->group_ == linked) linked->on_property_changed(p.get(), p->value());
      }
    }
  }

  std::vector<Properties*> parents(linking_groups_.begin(), linking_groups_.end());
  for (Properties* parent : parents) {
    if (linking_groups_.count(parent)) parent->propagate_(property, old_value, path);
  }

  if (manager_) manager_->notify_property_changed(property);
  path.pop_back();
}

void Properties::add_updater(const std::string& name, PropertyHolder* holder,
                             const std::shared_ptr<PropertyValueUpdaterBase>& updater) {
  updaters_[name][holder].push_back(updater);
}

void Properties::remove_updaters(PropertyHolder* holder) {
  for (auto it = updaters_.begin(); it != updaters_.end();) {
    it->second.erase(holder);
    if (it->second.empty()) {
      it = updaters_.erase(it);
    } else {
      ++it;
    }
  }
}

// --------------------------------------------------------- PropertyManager

PropertyManager::PropertyManager() = default;

PropertyManager::~PropertyManager() {
  save_if_modified();
  // Holders may outlive the manager (a static object, a late member): they
  // lose manager and group here instead of keeping dangling pointers.
  std::set<PropertyHolder*> holders;
  holders.swap(holders_);
  for (PropertyHolder* holder : holders) {
    if (Properties* group = holder->group()) group->remove_updaters(holder);
    holder->detach_();
  }
  // A group kept alive elsewhere (the property editor) must not reach the
  // groups freed with this manager through its links.
  for (auto& [name, group] : groups_) {
    group->manager_ = nullptr;
    group->linked_groups_.clear();
    group->links_.clear();
    group->linking_groups_.clear();
  }
}

bool PropertyManager::load(const char*) { return false; }

bool PropertyManager::save(const char*) { return false; }

void PropertyManager::load_file(const std::string& path) {
  file_path_ = path;
  // Groups leave one by one so that a holder bound before a reload loses
  // its group instead of keeping a pointer to a freed one.
  while (!groups_.empty()) remove_group(groups_.begin()->first);
  load(path.c_str());
  modified_ = false;
  edited_ = false;
}

void PropertyManager::save_if_modified() {
  if (!modified_ || file_path_.empty()) return;
  if (auto_save_ == AutoSave::never || (auto_save_ == AutoSave::on_edit && !edited_)) return;
  // A failed save keeps the flag, so the changes are tried again later.
  if (save(file_path_.c_str())) {
    modified_ = false;
    edited_ = false;
  }
}

Properties* PropertyManager::find_group(const std::string& name) const {
  auto it = groups_.find(name);
  return it == groups_.end() ? nullptr : it->second.get();
}

Properties* PropertyManager::add_group(const std::string& name) {
  if (Properties* existing = find_group(name)) return existing;
  auto group = std::make_shared<Properties>(name);
  insert_group(group);
  return group.get();
}

void PropertyManager::insert_group(const std::shared_ptr<Properties>& group) {
  if (!group) return;
  std::shared_ptr<Properties> keep = group;
  if (group->manager_) group->manager_->remove_group(group->name());
  // A different group of the same name is removed properly first, so that
  // no link or holder keeps pointing at it once it is freed.
  auto existing = groups_.find(group->name());
  if (existing != groups_.end() && existing->second != group) remove_group(group->name());
  groups_[group->name()] = group;
  group->manager_ = this;
  modified_ = true;
  tell_listeners(listeners_, &PropertyManagerEvents::on_group_added, group.get());
}

void PropertyManager::remove_group(const std::string& name) {
  auto it = groups_.find(name);
  if (it == groups_.end()) return;
  std::shared_ptr<Properties> group = it->second;

  for (PropertyHolder* holder : holders_) {
    if (holder->group() == group.get()) {
      group->remove_updaters(holder);
      holder->lose_group_();
    }
  }
  while (!group->linking_groups_.empty()) {
    Properties* parent = *group->linking_groups_.begin();
    // Parents know the group under the name it was linked by.
    std::string link_name = name;
    for (auto& [known_name, linked] : parent->links_) {
      if (linked == group.get()) link_name = known_name;
    }
    if (!parent->unlink(link_name)) group->linking_groups_.erase(parent);
  }
  while (!group->links_.empty()) group->unlink(group->links_.begin()->first);

  group->manager_ = nullptr;
  groups_.erase(name);
  modified_ = true;
}

void PropertyManager::register_holder(PropertyHolder* holder) {
  holders_.insert(holder);
  tell_listeners(listeners_, &PropertyManagerEvents::on_holder_added, holder);
}

void PropertyManager::unregister_holder(PropertyHolder* holder) {
  holders_.erase(holder);
  tell_listeners(listeners_, &PropertyManagerEvents::on_holder_removed, holder);
}

void PropertyManager::notify_property_changed(Property* property) {
  tell_listeners(listeners_, &PropertyManagerEvents::on_property_changed, property);
  modified_ = true;
  edited_ = true;
}

void PropertyManager::add_listener(PropertyManagerEvents* listener) {
  if (listener) listeners_.insert(listener);
}

void PropertyManager::remove_listener(PropertyManagerEvents* listener) {
  listeners_.erase(listener);
}

}  // namespace orvan::properties
