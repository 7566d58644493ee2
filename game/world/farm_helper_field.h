#pragma once
// The helper's view of a farm: its grid, skills, ridges and plants, the
// products lying on the field, its bugs and the water in store. What the
// helper does there is announced through the game's event hub like the
// player's own work.
#include <memory>
#include <string>
#include <vector>

#include "game/objects/helper_field.h"

namespace orvan::velmora {

class Farm;

class FarmHelperField : public HelperField {
 public:
  explicit FarmHelperField(Farm& farm) : farm_(farm) {}

  WayMap& way_map() override;
  bool casual() const override;
  int skill_level(const std::string& skill) const override;
  float skill_factor(const std::string& key) const override;
  bool has_products_to_gather() override;
  bool has_thirsty_vegetation() override;
  bool has_bugs() override;
  std::vector<Ridge*> ridges() override;
  bool has_plant(const Ridge& ridge) const override;
  bool plant_dead(const Ridge& ridge) const override;
  bool has_products(const Ridge& ridge) const override;
  bool has_plain_product(const Ridge& ridge) const override;
  bool is_thirsty(const Ridge& ridge) const override;
  bool storage_full() override;
  void gather_products(Ridge& ridge) override;
  void pour(Ridge& ridge) override;
  std::vector<GroundProduct> ground_products() override;
  void gather_ground_product(const GroundProduct& product) override;
  std::vector<std::shared_ptr<Bug>> bugs() override;
  void bug_killed(Bug& bug) override;
  bool take_water() override;
  void helper_fed(Helper& helper) override;
  void helper_hungry(Helper& helper) override;
  void helper_no_water(Helper& helper) override;
  void play_sound(const std::string& name) override;
  Quib::MemoryImage* icon(const std::string& path) override;

 private:
  Farm& farm_;
};

}  // namespace orvan::velmora
