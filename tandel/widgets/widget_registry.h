#pragma once
// Ids of the skinned widgets of one kind: the framework's listeners report by
// id, and a report for a widget that is gone must find nothing.

#include <cstdint>
#include <map>

namespace orvan::tandel::impl {

template <typename W>
class WidgetRegistry {
 public:
  // A fresh id (the first is 1; ids are never reused).
  uint32_t add(W* widget) {
    widgets_[++counter_] = widget;
    return counter_;
  }
  void erase(uint32_t id) { widgets_.erase(id); }
  W* find(int id) const {
    auto it = widgets_.find(static_cast<uint32_t>(id));
    return it == widgets_.end() ? nullptr : it->second;
  }

 private:
  std::map<uint32_t, W*> widgets_;
  uint32_t counter_ = 0;
};

}  // namespace orvan::tandel::impl
