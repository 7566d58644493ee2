#pragma once
// A farm's two storages: boxes for gathered products and barrels for water.
// Each is a stack of levels the location offers; installing the next level
// adds a box or barrel, raises the capacity and shows one more fill
// indicator. The fill (items held / capacity) is spread over the indicators,
// the first filling first.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/world/change_capacity_object.h"
#include "game/world/visual_object.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::tandel::xml {
class Document;
class Node;
}  // namespace orvan::tandel::xml

namespace orvan::velmora {

struct StorageLevel {
  std::string object;  // names the level's images and its dynamic obstacle
  math::Point2<int> position{0, 0};
  std::int32_t progress_height = 0;
  std::int32_t capacity = 0;
  std::int32_t price = 0;
};

// What a storage needs of its farm.
struct StorageField {
  // Shows / hides the dynamic obstacle named after a level.
  std::function<void(const std::string& name)> add_obstacle;
  std::function<bool(const std::string& name)> remove_obstacle;
  // Products in the "product" group, or units of water, held now.
  std::function<int()> item_count;
  // Throws `count` items away (products marked used, water taken) and
  // sweeps the inventories.
  std::function<void(int count)> discard;
  std::function<void()> notify_inventory;
  // The location's document, read again after a saved game.
  std::function<const tandel::xml::Document*()> location_document;
  // The skin's image of an id; the language skin's (an error when it has
  // none) when not given.
  std::function<Quib::MemoryImage*(const std::string& id)> image;
};

class LevelStorage : public VisualObject {
 public:
  int draw_priority() const override;
  void draw(Quib::Graphics& graphics) override;

  void add_level(const std::string& object, const math::Point2<int>& position,
                 int progress_height, int capacity, int price);
  void clear();
  // Levels from the children of the element that have "object", "position"
  // and "progress_height" ("capacity" and "price" too when `all_five`);
  // others are skipped. A position is used when it holds two numbers.
  void load_levels(const tandel::xml::Node& element, bool all_five);

  void update_fill();
  void apply_fill(float fill);
  float fill() const { return fill_; }

  int level_count() const { return static_cast<int>(levels_.size()); }
  int installed_count() const { return current_ + 1; }
  int capacity() const;
  const StorageLevel& level(int i) const { return levels_.at(i); }
  const math::Point2<int>& level_position(int i) const { return level(i).position; }
  int level_progress_height(int i) const { return level(i).progress_height; }
  int level_capacity(int i) const { return level(i).capacity; }
  const math::Dimensions2<int>& top_indicator_size() const { return indicators_.back()->size(); }
  const std::vector<std::shared_ptr<ChangeCapacityObject>>& indicators() const {
    return indicators_;
  }
  int max_levels() const { return max_levels_; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 protected:
  LevelStorage(StorageField field, std::string skin_root, const char* background_name,
               const char* content_name, bool clamp_fill, bool read_applies_max);

  float indicator_fill_(int i);
  void install_next_();
  bool has_next_() const { return current_ + 1 < level_count(); }
  int next_price_() const;
  int limit_() const;
  void set_max_(int m);
  void set_installed_(int n);
  void rebuild_();

  StorageField field_;
  std::string skin_root_;
  const char* background_name_;
  const char* content_name_;
  bool clamp_fill_;
  bool read_applies_max_;

  std::int32_t current_ = -1;
  float fill_ = 0;
  std::vector<StorageLevel> levels_;
  std::vector<std::shared_ptr<ChangeCapacityObject>> indicators_;
  std::int32_t max_levels_ = 2147483647;
};

class ProductStorage : public LevelStorage {
 public:
  explicit ProductStorage(StorageField field);

  float box_fill(int i) { return indicator_fill_(i); }
  void add_box() { install_next_(); }
  int next_box_price() const { return next_price_(); }
  bool has_next_box() const { return has_next_(); }
  int box_count() const { return static_cast<int>(indicators_.size()); }
  int box_limit() const { return limit_(); }
  void set_max_boxes(int m) { set_max_(m); }
  void set_boxes(int n) { set_installed_(n); }
};

class WaterStorage : public LevelStorage {
 public:
  explicit WaterStorage(StorageField field);

  float barrel_fill(int i) { return indicator_fill_(i); }
  void add_barrel() { install_next_(); }
  int next_barrel_price() const { return next_price_(); }
  bool has_next_barrel() const { return has_next_(); }
  int barrel_count() const { return static_cast<int>(indicators_.size()); }
  int barrel_limit() const { return limit_(); }
  void set_max_barrels(int m) { set_max_(m); }
  void set_barrels(int n) { set_installed_(n); }
  int barrel_capacity(int i) const;
};

}  // namespace orvan::velmora
