#pragma once
// The helper's view of a real farm field and its game: the farm's walk
// grid, ridges, landed products and bugs; the game's skills, storage,
// inventories and event hub; the named sounds and the image cache.
#include "game/objects/helper_field.h"

namespace orvan::velmora {

class Farm;
class Game;
class Vegetation;

class FarmHelperField : public HelperField {
 public:
  // The farm must belong to a game; both outlive this field.
  explicit FarmHelperField(Farm& farm);

  WayMap& way_map() override;
  bool casual() const override;
  int skill_level(const std::string& skill) const override;
  float skill_factor(const std::string& key) const override;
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

  Farm& farm() const { return farm_; }

 private:
  static Vegetation* plant_of_(const Ridge& ridge);
  Game& game_() const;

  Farm& farm_;
};

}  // namespace orvan::velmora
