#pragma once
// Bug tests: a field of ridges with plants on a walk grid, the property
// tree of the bug kinds, an image for every strip, and the world's calls
// written down in order.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/objects/bug.h"
#include "game/objects/bug_world.h"
#include "game/objects/creature_image_set.h"
#include "game/world/ridge.h"
#include "game/world/way_map.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora::test {

struct Plant {
  float life = 10.0f;
  bool attackable = true;
  bool dead = false;
  std::set<std::string> products;
};

inline Plant plant_of(float life, std::set<std::string> products = {}) {
  Plant plant;
  plant.life = life;
  plant.products = std::move(products);
  return plant;
}

class BugField : public BugWorld {
 public:
  // columns x rows nodes, 20 pixels apart.
  BugField(int columns = 33, int rows = 41) {
    // The managers must exist before the registry is installed, and the registry before
    // set_property is used.
    registry_[properties::common_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    registry_[properties::lang_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry_);
    // The grid takes its size in pixels, and n nodes span n - 1 gaps: 33 x 41 nodes make 640 x
    // 800.
    grid.resize((columns - 1) * cell, (rows - 1) * cell, cell, cell);
    std::vector<std::uint32_t> bits(8 * 8, 0xFF00FF00u);
    strip.SetBits(bits.data(), 8, 8);
    // A virtual call in a constructor runs this class's version, so a derived field cannot supply
    // its own lookup here.
    CreatureImages::set_image_lookup(image_lookup());
  }
  ~BugField() override {
    // Both hooks point into this object, so they are cleared before its members are destroyed.
    CreatureImages::set_image_lookup(nullptr);
    properties::set_property_manager_registry(nullptr);
  }
  // A copy would leave the hooks pointing at the original.
  BugField(const BugField&) = delete;
  BugField& operator=(const BugField&) = delete;

  void set_property(const std::string& group, const std::string& name, const std::string& value) {
    test::set_common_property(group, name, value);
  }
  void set_bug(const std::string& kind, const std::map<std::string, std::string>& values) {
    // Adds to the kind or overwrites by name; properties not listed keep their values.
    for (const auto& [name, value] : values) set_property("root/bugs/" + kind, name, value);
  }
  // A ridge centred on the node, blocking its rectangle on the grid.
  Ridge& add_ridge(int column, int row, int width, int height, Plant plant) {
    // At node 5,5 a ridge of 60 x 40 has its centre at 100,100 and blocks from 70,80. The returned
    // reference stays valid as more ridges are added, since each is held by its own pointer, and
    // that address is the key to its plant.
    const math::Point2<int> centre{column * cell, row * cell};
    ridges_.push_back(
        std::make_unique<Ridge>(centre, math::Dimensions2<int>(width, height), nullptr, "ridge"));
    grid.mark_rect({centre.x() - width / 2, centre.y() - height / 2}, {width, height});
    plants_[ridges_.back().get()] = std::move(plant);
    return *ridges_.back();
  }
  Plant& plant(const Ridge& ridge) { return plants_.at(&ridge); }
  // Sums the block counts of all nodes, so overlapping obstacles count more than once, and ridges
  // count as well as bugs.
  int total_blocks() const {
    int sum = 0;
    for (int c = 0; c < grid.columns(); ++c)
      for (int r = 0; r < grid.rows(); ++r) sum += grid.block_count(c, r);
    return sum;
  }

  WayMap& way_map() override { return grid; }
  float bug_time_k() const override { return time_k; }
  std::vector<Ridge*> ridges() override {
    std::vector<Ridge*> out;
    for (const auto& ridge : ridges_) out.push_back(ridge.get());
    return out;
  }
  // The farm takes dead plants off their ridges.
  bool has_plant(const Ridge& ridge) const override {
    // A ridge this field does not know simply has no plant. The other plant queries use at(),
    // which throws for such a ridge.
    auto it = plants_.find(&ridge);
    return it != plants_.end() && !it->second.dead;
  }
  bool can_attack(const Ridge& ridge) const override {
    const Plant& p = plants_.at(&ridge);
    return p.attackable && !p.dead;
  }
  bool bears(const Ridge& ridge, const std::string& product) const override {
    return plants_.at(&ridge).products.count(product) != 0;
  }
  void attack_plant(Ridge& ridge, float damage) override {
    Plant& p = plants_.at(&ridge);
    // The damage is noted before it is applied, and even for a plant already dead. Life may go
    // below 0; reaching exactly 0 kills.
    damages.push_back(damage);
    p.life -= damage;
    if (p.life <= 0.0f) p.dead = true;
  }
  bool plant_dead(const Ridge& ridge) const override { return plants_.at(&ridge).dead; }
  void take_all_products(Ridge& ridge) override {
    plants_.at(&ridge).products.clear();
    log.push_back("take_all");
  }
  void on_bug_died(const std::vector<std::string>& items,
                   const math::Point2<int>& position) override {
    std::string line = "died";
    for (const std::string& item : items) line += " " + item;
    log.push_back(line + " @" + std::to_string(position.x()) + "," + std::to_string(position.y()));
  }
  void drop_items_for_bug(float prize_factor, const math::Point2<int>& position,
                          bool aura_drop) override {
    (void)position;
    // Six decimals are printed and three characters kept, so 2 reads 2.0, but 12.5 would read 12.
    // with the fraction lost.
    log.push_back("drop " + std::to_string(prize_factor).substr(0, 3) +
                  (aura_drop ? " aura" : " plain"));
  }
  void raise_bug_hit(Bug* bug, float damage) override {
    (void)bug;
    // The cast drops the fraction: damage of 2.7 is logged as hit 2.
    log.push_back("hit " + std::to_string(static_cast<int>(damage)));
  }
  void show_hint(const std::string& hint, const math::Point2<int>& position) override {
    log.push_back("hint " + hint + " @" + std::to_string(position.x()) + "," +
                  std::to_string(position.y()));
  }
  CreatureImages& creature_images(const std::string& animation) override {
    // One set per animation name is made on first request and shared by later bugs; the reference
    // holds for the life of the field.
    auto& set = images_[animation];
    if (!set) set = std::make_unique<CreatureImages>(animation);
    return *set;
  }
  ImageLookup image_lookup() override {
    // The lookup captures this field and reads with_images at each call. Paths are noted in asked
    // even when no image is returned, and all of them get the same strip.
    return [this](const std::string& group, const std::string& path) -> Quib::MemoryImage* {
      (void)group;
      asked.push_back(path);
      return with_images ? &strip : nullptr;
    };
  }
  int play_sound(const std::string& name, bool loop) override {
    log.push_back("play " + name + (loop ? " loop" : ""));
    // Handles count up from 0 in order of playing, so a stop line can be matched to its sound.
    return next_sound_++;
  }
  void stop_sound(int handle) override { log.push_back("stop " + std::to_string(handle)); }

  static constexpr int cell = 20;
  WayMap grid;
  float time_k = 1.0f;
  bool with_images = true;
  Quib::MemoryImage strip;
  std::vector<float> damages;
  std::vector<std::string> log;
  std::vector<std::string> asked;

 private:
  properties::PropertyManagerRegistry registry_;
  std::vector<std::unique_ptr<Ridge>> ridges_;
  std::map<const Ridge*, Plant> plants_;
  std::map<std::string, std::unique_ptr<CreatureImages>> images_;
  int next_sound_ = 0;
};

}  // namespace orvan::velmora::test
