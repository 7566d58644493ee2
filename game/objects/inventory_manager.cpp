/*
 * Files items by group and then by name, and carries adding, taking, sweeping, day ends and
 * streaming through both levels. A group starts without a game, so the manager stamps its own into
 * the group before work that needs it. An item marked used elsewhere stays listed until the next
 * sweep, whereas taking unlists it at once. Listeners are told after the change is complete.
 */
#include "game/objects/inventory_manager.h"

#include <cstdint>
#include <vector>

#include "game/objects/item_creator.h"
#include "game/world/game.h"
#include "libs/io/container_io.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t inventory_version = 0;
constexpr std::int32_t group_version = 0;

// Both keys must exist. Comparing the optionals directly would make two items without a key equal,
// and one would replace the other.
bool same_key(const InventoryItem& a, const std::optional<std::string>& key) {
  const std::optional<std::string> own = a.unique_key();
  return own && key && *own == *key;
}

}  // namespace

// --- InventoryGroup ----------------------------------------------------------

void InventoryGroup::add(const InventoryItemPtr& item) {
  if (!item) return;
  // A flag left over from an earlier removal would make the next sweep drop the new item.
  item->clear_used();
  ItemList& list = items_[item->name()];
  bool placed = false;
  if (const std::optional<std::string> key = item->unique_key()) {
    for (InventoryItemPtr& owned : list) {
      if (owned && same_key(*owned, key)) {
        // The newcomer takes over the old item's place in the list, so its age order is that of
        // the item it replaced.
        owned = item;
        placed = true;
        break;
      }
    }
  }
  if (!placed) list.push_back(item);
  // Applied last, so the item is already listed when its effect runs. A replacement is applied
  // too.
  if (owner_) item->apply(*owner_);
}

int InventoryGroup::take(const InventoryItem& item, int count) {
  auto found = items_.find(item.name());
  if (found == items_.end()) return 0;
  ItemList& list = found->second;
  int taken = 0;
  while (taken < count && !list.empty()) {
    // Other holders of the same pointer can tell from the flag that the item is gone. The emptied
    // list itself remains until sweep_used.
    if (list.front()) list.front()->mark_used();
    list.pop_front();
    ++taken;
  }
  return taken;
}

bool InventoryGroup::sweep_used() {
  bool removed = false;
  for (auto it = items_.begin(); it != items_.end();) {
    ItemList& list = it->second;
    const std::size_t before = list.size();
    list.remove_if([](const InventoryItemPtr& item) { return !item || item->is_used(); });
    // Compared by size, so erasing a name whose list was already empty does not count as a
    // removal.
    if (list.size() != before) removed = true;
    it = list.empty() ? items_.erase(it) : std::next(it);
  }
  return removed;
}

// Moves one item per pass and then starts over, because the erase ends the list iterator. A moved
// item now matches its list's name, so the passes run out. Emptied lists are left in place.
void InventoryGroup::regroup() {
  bool moved = true;
  while (moved) {
    moved = false;
    for (auto& [name, list] : items_) {
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (!*it || (*it)->name() == name) continue;
        // Holds the item alive across the erase, which destroys the list's own pointer.
        InventoryItemPtr item = *it;
        list.erase(it);
        items_[item->name()].push_back(item);
        moved = true;
        break;
      }
      if (moved) break;
    }
  }
}

int InventoryGroup::total_count() const {
  std::size_t total = 0;
  for (const auto& [name, list] : items_) total += list.size();
  return static_cast<int>(total);
}

bool InventoryGroup::contains_key(const InventoryItem& item) const {
  auto found = items_.find(item.name());
  if (found == items_.end()) return false;
  const std::optional<std::string> key = item.unique_key();
  for (const InventoryItemPtr& owned : found->second) {
    if (owned && same_key(*owned, key)) return true;
  }
  return false;
}

InventoryItemPtr InventoryGroup::find_same(const InventoryItem& item) const {
  auto found = items_.find(item.name());
  if (found == items_.end()) return nullptr;
  for (const InventoryItemPtr& owned : found->second) {
    // Compares the object's identity, so an equal name or key is not enough.
    if (owned.get() == &item) return owned;
  }
  return nullptr;
}

void InventoryGroup::day_end() {
  // A copy first: the calls may change the group.
  std::vector<InventoryItemPtr> all;
  // The copied pointers also keep an item alive, and still called, if an earlier call removes it
  // from the group.
  for (const auto& [name, list] : items_) all.insert(all.end(), list.begin(), list.end());
  if (!owner_) return;
  for (const InventoryItemPtr& item : all) {
    if (item) item->on_day_end(*owner_);
  }
}

void InventoryGroup::register_prototypes(Game& game) const {
  for (const auto& [name, list] : items_) {
    if (!list.empty() && list.front()) game.item_creator().add_prototype(*list.front());
  }
}

void InventoryGroup::write(io::OStream& out) const {
  io::write_int32(out, group_version);
  io::write_int32(out, static_cast<std::int32_t>(items_.size()));
  for (const auto& [name, list] : items_) {
    out << name;
    io::write_int32(out, static_cast<std::int32_t>(list.size()));
    for (const InventoryItemPtr& item : list) io::write_shared(out, item);
    if (out.fail()) return;
  }
}

void InventoryGroup::read(io::IStream& in) {
  items_.clear();
  std::int32_t version = 0;
  std::uint32_t names = 0;
  io::read_int32(in, version);
  if (in.fail() || !io::container_detail::read_count(in, names, false)) return;
  for (std::uint32_t n = 0; n < names; ++n) {
    std::string name;
    io::read_string(in, name);
    if (in.fail()) return;
    // Created before its count is read, so a failure from here on leaves the name present with the
    // items read so far.
    ItemList& list = items_[name];
    std::uint32_t count = 0;
    if (!io::container_detail::read_count(in, count, true)) return;
    for (std::uint32_t i = 0; i < count; ++i) {
      InventoryItemPtr item;
      io::read_shared(in, item);
      if (in.fail()) return;
      // An item of an unknown kind was skipped.
      if (item) list.push_back(std::move(item));
    }
  }
}

// --- InventoryManager --------------------------------------------------------

void InventoryManager::add(const InventoryItemPtr& item) {
  if (!item) return;
  const std::string group = item->group();
  // Leaves an existing group untouched, unlike add_group, which puts an empty one in its place.
  groups_.try_emplace(group);
  // Going through find_group gives a new group its game; without that, the item would be filed but
  // not applied.
  find_group(group)->add(item);
  notify_changed();
}

int InventoryManager::take(const InventoryItem& item, int count) {
  InventoryGroup* group = find_group(item.group());
  if (!group) return 0;
  const int taken = group->take(item, count);
  if (taken > 0) notify_changed();
  return taken;
}

void InventoryManager::add_group(const std::string& group) {
  groups_.insert_or_assign(group, InventoryGroup());
}

InventoryGroup* InventoryManager::find_group(const std::string& group) {
  auto found = groups_.find(group);
  if (found == groups_.end()) return nullptr;
  found->second.set_owner(owner_);
  return &found->second;
}

int InventoryManager::count_of(const InventoryItem& item) const {
  auto group = groups_.find(item.group());
  if (group == groups_.end()) return 0;
  auto list = group->second.items().find(item.name());
  return list == group->second.items().end() ? 0 : static_cast<int>(list->second.size());
}

void InventoryManager::sweep() {
  bool removed = false;
  // The sweep stands left of the ||, so it runs for each group. The other way round, the first
  // removal would skip the groups after it.
  for (auto& [name, group] : groups_) removed = group.sweep_used() || removed;
  if (removed) notify_changed();
}

void InventoryManager::notify_changed() {
  // A copy: a listener may add or remove listeners.
  const std::map<int, Listener> listeners = listeners_;
  // Runs in id order over the copy, so a listener removed during this round is still called once
  // more.
  for (const auto& [id, listener] : listeners) {
    if (listener) listener(*this);
  }
}

bool InventoryManager::contains_key(const InventoryItem& item) const {
  if (!item.unique_key()) return false;
  auto group = groups_.find(item.group());
  return group != groups_.end() && group->second.contains_key(item);
}

InventoryItemPtr InventoryManager::find_same(const InventoryItem& item) const {
  auto group = groups_.find(item.group());
  return group == groups_.end() ? nullptr : group->second.find_same(item);
}

void InventoryManager::day_end() {
  for (auto& [name, group] : groups_) {
    // The loop bypasses find_group, so it stamps the game itself; a group without one skips its
    // items. Items may add groups meanwhile, since inserting into a map keeps its iterators valid.
    group.set_owner(owner_);
    group.day_end();
  }
}

int InventoryManager::add_listener(Listener listener) {
  // Counting up without reuse means an old id cannot remove a later listener.
  const int id = next_listener_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void InventoryManager::remove_listener(int id) { listeners_.erase(id); }

// --- stream form ---------------------------------------------------------------

void write_inventory(io::OStream& out, const InventoryManager& manager) {
  io::write_int32(out, inventory_version);
  io::write_int32(out, static_cast<std::int32_t>(manager.groups().size()));
  for (const auto& [name, group] : manager.groups()) {
    out << name;
    group.write(out);
    if (out.fail()) return;
  }
}

namespace {

void read_groups(io::IStream& in, InventoryManager::GroupMap& groups, Game* owner) {
  groups.clear();
  std::int32_t version = 0;
  std::uint32_t count = 0;
  io::read_int32(in, version);
  if (in.fail() || !io::container_detail::read_count(in, count, false)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    io::read_string(in, name);
    if (in.fail()) return;
    InventoryGroup& group = groups[name];
    group.set_owner(owner);
    group.read(in);
    if (in.fail()) return;
  }
}

}  // namespace

void read_inventory(io::IStream& in, InventoryManager& manager) {
  auto register_all = [&manager] {
    if (!manager.owner_) return;
    for (const auto& [name, group] : manager.groups_) group.register_prototypes(*manager.owner_);
  };
  try {
    read_groups(in, manager.groups_, manager.owner_);
  } catch (...) {
    // A stream set to throw leaves read_groups this way. What was read stays in the manager, so it
    // still has to reach the catalogue before the error goes on.
    register_all();
    throw;
  }
  register_all();
}

}  // namespace orvan::velmora
