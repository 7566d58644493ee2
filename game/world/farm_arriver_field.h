#pragma once
// The bug waves' view of a farm: its grid, difficulty and weather, its bugs
// and plants. It also passes the plants' new products on to the waves, which
// send thieves after them; the farm ticks the waves itself.
#include <memory>
#include <string>

#include "game/objects/bug_arriver.h"
#include "game/world/game_event_hub.h"

namespace orvan::velmora {

class Farm;

class FarmArriverField : public BugArriverField, public GameEventsListener {
 public:
  // Listens to the farm's game (when it has one) until destroyed.
  explicit FarmArriverField(Farm& farm);
  ~FarmArriverField() override;
  FarmArriverField(const FarmArriverField&) = delete;
  FarmArriverField& operator=(const FarmArriverField&) = delete;

  WayMap& way_map() override;
  bool casual() const override;
  float bug_arrive_factor() const override;
  std::shared_ptr<Bug> add_bug(const std::string& kind, const math::Point2<int>& point) override;
  void remove_bug(const std::shared_ptr<Bug>& bug) override;
  int planted_ridge_count() const override;
  Ridge* ridge_of(const Vegetation* plant) override;
  bool bears(const Ridge& ridge, const std::string& product) const override;

  void on_product_appeared(Vegetation* plant, Product* product) override;

 private:
  Farm& farm_;
};

}  // namespace orvan::velmora
