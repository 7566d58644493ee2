/*
 * Keeps a list of the property groups held by the registered managers and relays between those
 * managers and the property window. Calls from the module read or edit the managers directly; the
 * managers report back through the on_ handlers, which keep the list and the holder counts current
 * and notify the window if one is attached. Managers can free groups without notice, so the
 * queries prune the list before they use its pointers.
 */
#include "tandel/editor/property_wnd_callback.h"

#include <algorithm>
#include <set>

#include "libs/properties/property_holder.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::tandel {

using properties::Properties;
using properties::Property;
using properties::PropertyHolder;
using properties::PropertyManager;

namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

template <typename Visit>
void for_each_registered_manager(Visit visit) {
  properties::PropertyManagerRegistry* registry = properties::property_manager_registry();
  if (registry == nullptr) return;
  // A manager's reaction may touch the registry: walk a copy.
  const properties::PropertyManagerRegistry managers = *registry;
  for (const auto& [id, manager] : managers)
    if (manager) visit(manager);
}

}  // namespace

PropertyWndCallback::PropertyWndCallback() {
  // Existing groups and holders are taken in before listening starts, so that none is counted
  // twice.
  for_each_registered_manager([this](const std::shared_ptr<PropertyManager>& manager) {
    for (const auto& [name, group] : manager->groups()) groups_.push_back(group.get());
    for (PropertyHolder* holder : manager->holders()) count_holder_(holder);
    manager->add_listener(this);
    managers_.push_back(manager);
  });
}

PropertyWndCallback::~PropertyWndCallback() {
  for (const auto& weak : managers_)
    if (std::shared_ptr<PropertyManager> manager = weak.lock()) manager->remove_listener(this);
}

// Collects the addresses the living managers still hold and drops all others from the list and
// both maps. Only addresses are compared, because a stored pointer may already be dangling and
// must not be read here.
void PropertyWndCallback::forget_removed_groups_() {
  std::set<Properties*> live;
  for (const auto& weak : managers_)
    if (std::shared_ptr<PropertyManager> manager = weak.lock())
      for (const auto& [name, group] : manager->groups()) live.insert(group.get());
  std::erase_if(groups_, [&live](Properties* group) { return live.count(group) == 0; });
  std::erase_if(holder_counts_,
                [&live](const auto& entry) { return live.count(entry.first) == 0; });
  std::erase_if(counted_holders_,
                [&live](const auto& entry) { return live.count(entry.second) == 0; });
}

void PropertyWndCallback::count_holder_(PropertyHolder* holder) {
  Properties* group = holder->group();
  if (group == nullptr) return;
  counted_holders_[holder] = group;
  ++holder_counts_[group];
}

int PropertyWndCallback::group_count() {
  forget_removed_groups_();
  return static_cast<int>(groups_.size());
}

Properties* PropertyWndCallback::group(int index) {
  forget_removed_groups_();
  if (index < 0 || index >= static_cast<int>(groups_.size())) return nullptr;
  return groups_[static_cast<size_t>(index)];
}

// An entry exists only while its count is above zero, since on_holder_removed erases it at zero;
// presence is therefore the answer.
bool PropertyWndCallback::has_holders(Properties* group) {
  forget_removed_groups_();
  return holder_counts_.count(group) != 0;
}

void PropertyWndCallback::set_value(Property* property, const std::string& text) {
  if (property != nullptr) property->set_value(text);
}

void PropertyWndCallback::copy_groups(const std::string& from, const std::string& to) {
  forget_removed_groups_();
  PropertyManager* lang = properties::lang_property_manager();
  // Gathered before any copying: creating a group calls on_group_added, which changes groups_ and
  // would break a walk over it.
  std::vector<Properties*> sources;
  PropertyManager* target = nullptr;
  for (Properties* group : groups_) {
    if (starts_with(group->name(), from)) sources.push_back(group);
    if (target == nullptr && starts_with(group->name(), to) && group->manager() != lang)
      target = group->manager();
  }
  if (target == nullptr) return;
  for (Properties* source : sources) {
    // With from "menu/" and to "shop/", "menu/play" becomes "shop/" plus "play".
    const std::string name = to + source->name().substr(from.size());
    PropertyManager* destination = source->manager() == lang ? lang : target;
    // Copies of the properties: a new group made below may take the source's
    // place in the walk.
    std::vector<std::pair<std::string, std::string>> values;
    for (const Property* property : source->properties())
      values.emplace_back(property->name(), property->value());
    // The holder creates the group when it is missing and lives for one pass only, so an attached
    // window sees an attach and a detach for each copy. Properties the target has but the source
    // lacks are left alone.
    PropertyHolder holder(destination, name);
    Properties* copy = holder.group();
    if (copy == nullptr) continue;
    for (const auto& [key, value] : values) {
      if (Property* existing = copy->find_property(key))
        existing->set_value(value);
      else
        (void)holder.value(key, value);
    }
  }
}

void PropertyWndCallback::remove_groups(const std::string& name) {
  std::erase_if(groups_, [&name](Properties* group) { return group->name() == name; });
  for_each_registered_manager(
      [&name](const std::shared_ptr<PropertyManager>& manager) { manager->remove_group(name); });
  // Drops the holder counts of the removed groups, which the first erase does not touch.
  forget_removed_groups_();
}

void PropertyWndCallback::save_all() {
  for_each_registered_manager(
      [](const std::shared_ptr<PropertyManager>& manager) { manager->save_if_modified(); });
}

void PropertyWndCallback::on_group_added(Properties* group) {
  // A freed group's address may come back for a new one.
  forget_removed_groups_();
  // An old entry at a reused address survives the prune if the manager already lists the new
  // group, so this check avoids a duplicate.
  if (std::find(groups_.begin(), groups_.end(), group) == groups_.end()) groups_.push_back(group);
  if (window_ != nullptr) window_->group_created(group);
}

void PropertyWndCallback::on_property_changed(Property* property) {
  if (window_ != nullptr) window_->value_changed(property);
}

void PropertyWndCallback::on_holder_added(PropertyHolder* holder) {
  // Counted before the window hears of it, so has_holders already answers true for the group
  // inside holder_attached.
  count_holder_(holder);
  if (window_ != nullptr) window_->holder_attached(holder);
}

void PropertyWndCallback::on_holder_removed(PropertyHolder* holder) {
  auto counted = counted_holders_.find(holder);
  if (counted != counted_holders_.end()) {
    auto count = holder_counts_.find(counted->second);
    // With two holders the first removal leaves 1 and the entry stays; the second reaches 0 and
    // erases it.
    if (count != holder_counts_.end() && --count->second <= 0) holder_counts_.erase(count);
    counted_holders_.erase(counted);
  }
  if (window_ != nullptr) window_->holder_detached(holder);
}

}  // namespace orvan::tandel
