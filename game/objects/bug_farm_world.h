#pragma once
// The bugs' world on a real farm field: its walk grid, ridges and plants,
// the game's event hub and hint queue, and the named sounds. The quest-item
// and prize drops of a killed bug go to hooks the farm installs.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/bug_world.h"

namespace orvan::velmora {

class Farm;
class Vegetation;

class FarmBugWorld : public BugWorld {
 public:
  using DiedHook =
      std::function<void(const std::vector<std::string>& items, const math::Point2<int>& position)>;
  using PrizeHook =
      std::function<void(float prize_factor, const math::Point2<int>& position, bool aura_drop)>;

  explicit FarmBugWorld(Farm& farm);
  ~FarmBugWorld() override;

  void set_died_hook(DiedHook hook) { died_ = std::move(hook); }
  void set_prize_hook(PrizeHook hook) { prize_ = std::move(hook); }

  WayMap& way_map() override;
  float bug_time_k() const override;
  std::vector<Ridge*> ridges() override;
  bool has_plant(const Ridge& ridge) const override;
  bool can_attack(const Ridge& ridge) const override;
  bool bears(const Ridge& ridge, const std::string& product) const override;
  void attack_plant(Ridge& ridge, float damage) override;
  bool plant_dead(const Ridge& ridge) const override;
  void take_all_products(Ridge& ridge) override;
  void on_bug_died(const std::vector<std::string>& items,
                   const math::Point2<int>& position) override;
  void drop_items_for_bug(float prize_factor, const math::Point2<int>& position,
                          bool aura_drop) override;
  void raise_bug_hit(Bug* bug, float damage) override;
  void show_hint(const std::string& hint, const math::Point2<int>& position) override;
  CreatureImages& creature_images(const std::string& animation) override;
  ImageLookup image_lookup() override;
  int play_sound(const std::string& name, bool loop) override;
  void stop_sound(int handle) override;

  static Vegetation* plant_of(const Ridge& ridge);

 private:
  Farm& farm_;
  DiedHook died_;
  PrizeHook prize_;
  std::map<std::string, std::unique_ptr<CreatureImages>> images_;
};

}  // namespace orvan::velmora
