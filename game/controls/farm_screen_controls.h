#pragma once
// The game screen's controls while it shows a farm: the field, the well
// placed from the skin when the farm has one, the weather and time dial and
// the stats panel, built in that order under the screen's root control.
// Releasing them takes the well off the screen; the well stays with the farm.

#include <memory>

#include "game/world/farm_host.h"

namespace orvan::tandel {
class Control;
}

namespace orvan::velmora {

class FieldControl;
class ItemStatControl;
class WellControl;
class WhetherTimeControl;

class FarmScreenControls : public FarmHud {
 public:
  FarmScreenControls(Farm& farm, tandel::Control& parent);
  ~FarmScreenControls() override;

  void update(float dt, float time_left) override;
  void set_weather(int weather) override;
  void redraw_field() override;
  void show_thirst_hint(Vegetation& plant) override;
  bool menu_requested() const override;
  void clear_menu_request() override;
  math::Vector2<float> stats_position() const override;
  math::Vector2<float> prize_counter_middle() const override;

  FieldControl& field() const { return *field_; }
  WhetherTimeControl& dial() const { return *dial_; }
  ItemStatControl& stats() const { return *stats_; }
  WellControl* well() const { return well_; }

 private:
  std::unique_ptr<FieldControl> field_;
  WellControl* well_ = nullptr;
  std::unique_ptr<WhetherTimeControl> dial_;
  std::unique_ptr<ItemStatControl> stats_;
};

// Adds the makers of the screen controls and of a saved farm's well to the
// farm's host (what else the host holds stays).
void install_farm_screen_controls();

}  // namespace orvan::velmora
