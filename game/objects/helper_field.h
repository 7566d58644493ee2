#pragma once
// What the helper needs of the farm field it works on: the walk grid, the
// ridges with their plants, the products lying on the ground, the bugs, the
// player's skills, water and product storage, events, sounds and icons.
// The farm answers for the game; tests answer with a field of their own.
#include <memory>
#include <string>
#include <vector>

#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::velmora {

class Bug;
class Helper;
class Product;
class Ridge;
class WayMap;

class HelperField {
 public:
  // A landed product the helper may pick up, and what it came from.
  struct GroundProduct {
    std::shared_ptr<Product> product;
    std::shared_ptr<void> origin;
    math::Vector2<float> position;
  };

  virtual ~HelperField() = default;

  virtual WayMap& way_map() = 0;
  // The game is played on the casual difficulty.
  virtual bool casual() const = 0;
  virtual int skill_level(const std::string& skill) const = 0;
  virtual float skill_factor(const std::string& key) const = 0;

  // Whether there is work of each kind: a product on the ground or a plant
  // bearing one, a thirsty plant, a bug.
  virtual bool has_products_to_gather() = 0;
  virtual bool has_thirsty_vegetation() = 0;
  virtual bool has_bugs() = 0;

  // The installed ridges in the farm's order, and their plants.
  virtual std::vector<Ridge*> ridges() = 0;
  virtual bool has_plant(const Ridge& ridge) const = 0;
  virtual bool plant_dead(const Ridge& ridge) const = 0;
  virtual bool has_products(const Ridge& ridge) const = 0;
  // Some product of the plant carries no bonus.
  virtual bool has_plain_product(const Ridge& ridge) const = 0;
  virtual bool is_thirsty(const Ridge& ridge) const = 0;

  // The product storage has no room for one more product.
  virtual bool storage_full() = 0;
  // Takes every product of the plant that fits into the storage, with its
  // experience, event, bonuses and the storage display.
  virtual void gather_products(Ridge& ridge) = 0;
  // Waters the plant as the helper does (no water from the inventory).
  virtual void pour(Ridge& ridge) = 0;
  virtual std::vector<GroundProduct> ground_products() = 0;
  // Picks the product up: gathered mark, event, storage, bonuses.
  virtual void gather_ground_product(const GroundProduct& product) = 0;

  virtual std::vector<std::shared_ptr<Bug>> bugs() = 0;
  // The bug-killed event and the bug's experience.
  virtual void bug_killed(Bug& bug) = 0;

  // Uses one water item of the inventory; false when there is none.
  virtual bool take_water() = 0;
  virtual void helper_fed(Helper& helper) = 0;
  virtual void helper_hungry(Helper& helper) = 0;
  virtual void helper_no_water(Helper& helper) = 0;

  virtual void play_sound(const std::string& name) = 0;
  // A task icon of the "helper" image group; null when missing.
  virtual Quib::MemoryImage* icon(const std::string& path) = 0;
};

}  // namespace orvan::velmora
