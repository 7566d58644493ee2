#pragma once
// What the player owns, sorted into groups by item group and, inside a group,
// into lists by item name, oldest first. The game owns one inventory and every
// farm one more; listeners hear about every change.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "game/objects/inventory_item.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Game;

class InventoryGroup {
 public:
  using ItemList = std::list<InventoryItemPtr>;
  using ItemMap = std::map<std::string, ItemList>;

  // Clears the used flag, replaces an owned item of the same key or appends,
  // then applies the item when the group has a game.
  void add(const InventoryItemPtr& item);
  // Takes up to `count` of the oldest items of the item's name; each is
  // marked used. Answers how many went.
  int take(const InventoryItem& item, int count);
  // Drops used items and emptied names; true when an item went.
  bool sweep_used();
  // Files items whose name changed under their new name.
  void regroup();
  int total_count() const;
  const ItemMap& items() const { return items_; }
  // Only for items that have a key.
  bool contains_key(const InventoryItem& item) const;
  InventoryItemPtr find_same(const InventoryItem& item) const;
  void day_end();
  void register_prototypes(Game& game) const;

  Game* owner() const { return owner_; }
  void set_owner(Game* owner) { owner_ = owner; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  Game* owner_ = nullptr;
  ItemMap items_;
};

class InventoryManager {
 public:
  using Listener = std::function<void(InventoryManager&)>;
  using GroupMap = std::map<std::string, InventoryGroup>;

  explicit InventoryManager(Game* owner) : owner_(owner) {}
  InventoryManager(const InventoryManager&) = delete;
  InventoryManager& operator=(const InventoryManager&) = delete;

  void add(const InventoryItemPtr& item);
  int take(const InventoryItem& item, int count);
  void add_group(const std::string& group);
  // Stamps the group with this inventory's game.
  InventoryGroup* find_group(const std::string& group);
  int count_of(const InventoryItem& item) const;
  void sweep();
  void notify_changed();
  bool contains_key(const InventoryItem& item) const;
  InventoryItemPtr find_same(const InventoryItem& item) const;
  void day_end();

  int add_listener(Listener listener);
  void remove_listener(int id);

  Game* owner() const { return owner_; }
  const GroupMap& groups() const { return groups_; }

 private:
  friend void read_inventory(io::IStream& in, InventoryManager& manager);

  Game* owner_;
  GroupMap groups_;
  std::map<int, Listener> listeners_;
  int next_listener_id_ = 0;
};

void write_inventory(io::OStream& out, const InventoryManager& manager);
// Stops at the first failed read, keeping what was read; then hands the first
// item of every name to the game's catalogue. Items read are not applied.
void read_inventory(io::IStream& in, InventoryManager& manager);

}  // namespace orvan::velmora
