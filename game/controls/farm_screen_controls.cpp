/*
 * Builds the controls a farm needs on the game screen and passes the farm's calls on to them. Time
 * and weather go to the dial, object steps and redraws to the field, and menu and position
 * questions to the stats panel. The panel exists only when the farm has a game, so calls that need
 * it check for it first. The installer at the end registers this class and the well control as
 * makers in the farm's host, which is how the farm gets them.
 */
#include "game/controls/farm_screen_controls.h"

#include "game/controls/field_control.h"
#include "game/controls/stats_panel.h"
#include "game/controls/well_control.h"
#include "game/controls/whether_time_control.h"
#include "game/world/farm.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

FarmScreenControls::FarmScreenControls(Farm& farm, tandel::Control& parent) {
  field_ = std::make_unique<FieldControl>(parent, &farm);
  // The pointer stays null when the farm has no well or its well is not a WellControl, and placing
  // and detaching are then skipped.
  well_ = dynamic_cast<WellControl*>(farm.well_control().get());
  if (well_ != nullptr) {
    tandel::Skin& skin = *tandel::Skin::instance();
    const std::string path = "root/game_screen/well_ctrl/" + well_->name();
    well_->set_position(skin.position(path));
    well_->set_dimensions(skin.dimensions(path));
    parent.add_child(*well_);
  }
  dial_ = std::make_unique<WhetherTimeControl>(parent, "root/game_screen/whether_time_ctrl");
  if (Game* game = farm.game()) stats_ = std::make_unique<ItemStatControl>(parent, *game);
  // The dial starts from the farm's present state. Later the time left comes through update and
  // the weather through set_weather, while the day length is set just here.
  dial_->set_day_length(farm.day_length());
  dial_->set_time_left(farm.time_left());
  dial_->set_weather(farm.weather());
}

FarmScreenControls::~FarmScreenControls() {
  // The well is not owned here and was added to the parent by hand, so it is taken off by hand.
  // The farm must still hold that well at this point.
  if (well_ != nullptr) well_->detach();
}

void FarmScreenControls::update(float dt, float time_left) {
  if (stats_) stats_->update_quest_button(dt);
  dial_->set_time_left(time_left);
  dial_->mark_dirty();
  field_->update_objects(dt);
  field_->mark_dirty();
}

void FarmScreenControls::set_weather(int weather) { dial_->set_weather(weather); }

void FarmScreenControls::redraw_field() { field_->mark_dirty(); }

void FarmScreenControls::show_thirst_hint(Vegetation& plant) {
  field_->show_vegetation_hunger(&plant);
}

bool FarmScreenControls::menu_requested() const { return stats_ && stats_->menu_requested(); }

void FarmScreenControls::clear_menu_request() {
  if (stats_) stats_->clear_menu_request();
}

// Gives the place of the money display as floats, or the origin when there is no stats panel.
math::Vector2<float> FarmScreenControls::stats_position() const {
  if (!stats_) return {0.0f, 0.0f};
  const math::Point2<int> p = stats_->money_position();
  return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

math::Vector2<float> FarmScreenControls::prize_counter_middle() const {
  if (!stats_) return {0.0f, 0.0f};
  const math::Point2<int> p = stats_->portrait_center();
  return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

void install_farm_screen_controls() {
  // Works on a copy of the present host and stores it back, so that replacing these three makers
  // leaves its other entries as they were.
  FarmHost host = Farm::host();
  host.make_hud = [](Farm& farm, tandel::Control& parent) -> std::unique_ptr<FarmHud> {
    return std::make_unique<FarmScreenControls>(farm, parent);
  };
  host.make_well = [](Farm& farm) -> std::shared_ptr<FarmWell> {
    return std::make_shared<WellControl>(farm);
  };
  host.make_installed_well = [](Farm& farm, const std::string& pail, int delay, int fill_time,
                                int water_capacity, int pail_height) -> std::shared_ptr<FarmWell> {
    return std::make_shared<WellControl>(farm, pail, delay, fill_time, water_capacity, pail_height);
  };
  Farm::set_host(std::move(host));
}

}  // namespace orvan::velmora
