#pragma once
// What a farm field takes from the layers above it: the heads-up controls
// of the game screen and the well control (both made by the controls
// layer), the display mode, the current profile and the session's
// autosave. The application installs it; without it the field runs bare:
// no controls, no effects, no autosave.
#include <functional>
#include <memory>
#include <string>

#include "libs/core/vector2.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io
namespace orvan::tandel {
class Control;
}

namespace orvan::velmora {

class Farm;
class User;
class Vegetation;

// The game screen's controls while it shows a farm: the field control, the
// stats panel and the weather dial. Releasing it releases them and takes
// the farm's well control off the screen (the well stays with the farm).
class FarmHud {
 public:
  virtual ~FarmHud() = default;
  // One tick: the stats panel's quest button, the weather dial with the
  // time left, every drawable of the field; all marked for redraw.
  virtual void update(float dt, float time_left) = 0;
  virtual void set_weather(int weather) = 0;
  // The field changed outside a tick (a new day cleared it): drawn again.
  virtual void redraw_field() = 0;
  virtual void show_thirst_hint(Vegetation& plant) = 0;
  virtual bool menu_requested() const = 0;
  virtual void clear_menu_request() = 0;
  virtual math::Vector2<float> stats_position() const = 0;
  virtual math::Vector2<float> prize_counter_middle() const = 0;
};

// The well a farm may own: a control of the game screen that lives and is
// saved with the farm.
class FarmWell {
 public:
  virtual ~FarmWell() = default;
  virtual void update(float dt) = 0;
  virtual void start_new_day() = 0;
  virtual void write(io::OStream& out) const = 0;
  virtual void read(io::IStream& in) = 0;
};

struct FarmHost {
  // Makes the controls under the parent: the field control, the well
  // control placed from the skin when the farm has one, the weather dial
  // (given the day length, time left and weather) and the stats panel.
  std::function<std::unique_ptr<FarmHud>(Farm& farm, tandel::Control& parent)> make_hud;
  // An empty well control of the farm, for reading a saved farm.
  std::function<std::shared_ptr<FarmWell>(Farm& farm)> make_well;
  // A well control with the pail and the well item's four settings, for a
  // well the player installs.
  std::function<std::shared_ptr<FarmWell>(Farm& farm, const std::string& pail, int delay,
                                          int fill_time, int water_capacity, int pail_height)>
      make_installed_well;
  // Flying effects are shown only while the display draws in 3-D.
  std::function<bool()> is_3d_mode;
  // The player's profile, null when none.
  std::function<User*()> profile;
  std::function<void()> autosave;
};

}  // namespace orvan::velmora
