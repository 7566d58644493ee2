#pragma once
// Records kept for objects of the field, found by the object's address but
// walked in the order they were made. A map ordered by address would walk
// them in the allocator's order, which differs between builds.

#include <algorithm>
#include <utility>
#include <vector>

namespace orvan::velmora {

template <class Key, class Value>
class ArrivalMap {
 public:
  using Entry = std::pair<Key*, Value>;
  using iterator = typename std::vector<Entry>::iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

  iterator find(const Key* key) {
    return std::find_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.first == key; });
  }
  // A key already held keeps its record, as with std::map.
  std::pair<iterator, bool> emplace(Key* key, Value value) {
    if (iterator found = find(key); found != end()) return {found, false};
    entries_.emplace_back(key, std::move(value));
    return {std::prev(entries_.end()), true};
  }
  Value& operator[](Key* key) { return emplace(key, Value()).first->second; }
  iterator erase(iterator at) { return entries_.erase(at); }
  void erase(const Key* key) {
    if (iterator found = find(key); found != end()) entries_.erase(found);
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace orvan::velmora
