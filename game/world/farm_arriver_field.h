#pragma once
// The bug waves' view of a farm: its grid, difficulty and weather, its bugs
// and plants. The farm ticks the waves itself and tells them of its plants'
// new products (thieves come for them).
#include <memory>
#include <string>

#include "game/objects/bug_arriver.h"

namespace orvan::velmora {

class Farm;

class FarmArriverField : public BugArriverField {
 public:
  explicit FarmArriverField(Farm& farm) : farm_(farm) {}

  WayMap& way_map() override;
  bool casual() const override;
  float bug_arrive_factor() const override;
  std::shared_ptr<Bug> add_bug(const std::string& kind, const math::Point2<int>& point) override;
  void remove_bug(const std::shared_ptr<Bug>& bug) override;
  int planted_ridge_count() const override;
  Ridge* ridge_of(const Vegetation* plant) override;
  bool bears(const Ridge& ridge, const std::string& product) const override;

 private:
  Farm& farm_;
};

}  // namespace orvan::velmora
