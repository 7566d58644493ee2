#pragma once
// The farm field on the game screen: the farm's background and weather
// overlay, then every field object in the order of its draw priority; the
// player's cursor input goes to the farm. Owns the hint layer drawn over it.

#include <memory>
#include <string>
#include <vector>

#include "tandel/controls/control.h"

namespace Quib {
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::velmora {

class Farm;
class HintLayer;
class Vegetation;
class VisualObject;

class FieldControl : public tandel::Control {
 public:
  // A control under `parent` covering the parent, for `farm` (not owned,
  // outlives the control). Registers the hint layer with the game's events.
  FieldControl(tandel::Control& parent, Farm* farm);
  ~FieldControl() override;

  // Updates every field object except dropped items still falling.
  void update_objects(float dt);
  // Shows or refreshes the thirst indicator of a plant.
  void show_vegetation_hunger(Vegetation* plant);

  // The field objects in collection order (rebuilt by each call).
  const std::vector<VisualObject*>& collect_objects();

  tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
  tandel::EventTaken on_event(const tandel::events::Event& event) override;
  int pointer_shape(math::Point2<int> point) const override;
  void draw(Quib::Graphics& g) override;

  // The overlay picture of a weather kind (1 sun, 2 rain), null for others.
  static Quib::MemoryImage* weather_overlay_image(const std::string& location, int weather);

  Farm* farm() const { return farm_; }
  HintLayer& hint_layer() const { return *hint_layer_; }
  Quib::MemoryImage* background() const { return background_; }
  Quib::MemoryImage* weather_overlay() const { return weather_overlay_; }
  // The cursor kind the field last asked for (0 before any).
  int cursor_kind() const { return cursor_kind_; }
  bool show_objects() const { return show_objects_; }
  bool show_walk_grid() const { return show_walk_grid_; }
  bool show_paths() const { return show_paths_; }
  bool show_wave_info() const { return show_wave_info_; }

 private:
  void on_cheat_key_(int key);
  void draw_debug_(Quib::Graphics& g);

  Farm* farm_;
  Quib::MemoryImage* background_ = nullptr;
  Quib::MemoryImage* weather_overlay_ = nullptr;
  mutable int cursor_kind_ = 0;
  std::unique_ptr<HintLayer> hint_layer_;
  bool show_objects_ = false;
  bool show_walk_grid_ = false;
  bool show_paths_ = false;
  bool show_wave_info_ = false;
  std::vector<VisualObject*> objects_;
};

}  // namespace orvan::velmora
