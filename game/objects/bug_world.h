#pragma once
// What a bug needs of the field it lives on: the walk grid, the ridges and
// their plants, drops, events, hints, sounds and images. The farm answers
// for the game; tests answer with a field of their own.
#include <string>
#include <vector>

#include "game/world/aura.h"
#include "libs/core/point2.h"

namespace orvan::velmora {

class Bug;
class CreatureImages;
class Ridge;
class WayMap;

class BugWorld {
 public:
  virtual ~BugWorld() = default;

  virtual WayMap& way_map() = 0;
  // Factor on every creature duration and walking distance.
  virtual float bug_time_k() const = 0;
  // The ridges in the farm's order.
  virtual std::vector<Ridge*> ridges() = 0;

  // The plant on a ridge.
  virtual bool has_plant(const Ridge& ridge) const = 0;
  virtual bool can_attack(const Ridge& ridge) const = 0;
  virtual bool bears(const Ridge& ridge, const std::string& product) const = 0;
  virtual void attack_plant(Ridge& ridge, float damage) = 0;
  virtual bool plant_dead(const Ridge& ridge) const = 0;
  virtual void take_all_products(Ridge& ridge) = 0;
  // Some plant of the field bears the product.
  virtual bool any_plant_bears(const std::string& product);

  // The quest items of a killed bug, and the prize drops.
  virtual void on_bug_died(const std::vector<std::string>& items,
                           const math::Point2<int>& position) = 0;
  virtual void drop_items_for_bug(float prize_factor, const math::Point2<int>& position,
                                  bool aura_drop) = 0;
  // The event hub's bug-hit event.
  virtual void raise_bug_hit(Bug* bug, float damage) = 0;
  // Queues the one-time hint under the farm's key at the point.
  virtual void show_hint(const std::string& hint, const math::Point2<int>& position) = 0;

  // The game's set of one animation for every creature kind.
  virtual CreatureImages& creature_images(const std::string& animation) = 0;
  virtual ImageLookup image_lookup() = 0;
  // A named sound; the handle stops it, -1 when none plays.
  virtual int play_sound(const std::string& name, bool loop) = 0;
  virtual void stop_sound(int handle) = 0;
};

}  // namespace orvan::velmora
