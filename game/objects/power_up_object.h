#pragma once
// A power-up standing on the farm field: from its first level on it
// alternates at random between standing and glowing; a click while it glows
// plays its action animation and runs the kind's effect. Its per-level data
// lives under "root/shop/<location>/<kind>".
#include <cstdint>
#include <memory>
#include <string>

#include "game/world/visual_object.h"
#include "libs/core/dimensions2.h"
#include "libs/core/interval_timer.h"
#include "libs/core/point2.h"

namespace Quib {
class MemoryImage;
}
namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io
namespace orvan::tandel {
class AnimationSpot;
class TandelPropertyHolder;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Farm;

// The property nodes of a power-up kind on a location.
std::string power_up_kind_node(const std::string& location, const std::string& kind);
std::string power_up_level_node(const std::string& location, const std::string& kind, int level);
// An animation of a level ("stand", "active", "action"), sized to its frame
// and started; empty when the node names no picture.
std::shared_ptr<tandel::AnimationSpot> load_power_up_animation(const std::string& level_node,
                                                               const std::string& state,
                                                               bool hide_when_finished);
// A level's stand and active time bounds, kept up to date on later edits
// of its properties.
struct PowerUpTimes {
  float* min_stand;
  float* max_stand;
  float* min_active;
  float* max_active;
};
void read_power_up_times(tandel::TandelPropertyHolder& level, const PowerUpTimes& times);
// "image_offset" of a state's animation node at a level.
math::Point2<int> power_up_image_offset(const std::string& level_node, const std::string& state);
// The spot's frame size, (0, 0) without animation data.
math::Dimensions2<int> spot_frame_size(const tandel::AnimationSpot& spot);
// The spot's current frame drawn at (0, 0) into the image (recreated at the
// frame size); the spot's position is restored.
void draw_spot_frame(tandel::AnimationSpot& spot, Quib::MemoryImage& image);
// True when the point lies in the spot's frame and, with a mask, the mask's
// pixel there is not fully transparent.
bool spot_pixel_hit(const tandel::AnimationSpot& spot, const Quib::MemoryImage* mask,
                    const math::Point2<int>& point);

class PowerUpObject : public VisualObject {
 public:
  PowerUpObject(Farm* farm, std::string name);
  ~PowerUpObject() override;
  PowerUpObject(const PowerUpObject&) = delete;
  PowerUpObject& operator=(const PowerUpObject&) = delete;

  int draw_priority() const override { return position_.y(); }
  void update(float dt) override;
  void draw(Quib::Graphics& graphics) override;
  // The record: version 0 and the level; reading reloads the level.
  virtual void write(io::OStream& out) const;
  virtual void read(io::IStream& in);

  void load_level();
  std::int32_t level() const { return level_; }
  void set_level(std::int32_t level) { level_ = level; }
  void level_up();
  bool has_next_level() const { return level_ < level_count_; }
  std::int32_t level_count() const { return level_count_; }
  std::int32_t next_level_price() const { return next_level_price_; }
  const std::string& name() const { return name_; }
  Farm* farm() const { return farm_; }
  tandel::TandelPropertyHolder* level_properties() const { return level_properties_.get(); }
  const std::string& state() const { return state_; }
  float timer() const { return timer_; }
  const math::Point2<int>& position() const { return position_; }
  math::Point2<int> animation_position() const;
  const std::shared_ptr<tandel::AnimationSpot>& main_animation() const { return main_animation_; }
  const std::shared_ptr<tandel::AnimationSpot>& active_animation() const {
    return active_animation_;
  }
  const Quib::MemoryImage* hit_mask() const { return hit_mask_.get(); }

  std::shared_ptr<tandel::AnimationSpot> load_stand_animation(int level) const;
  std::shared_ptr<tandel::AnimationSpot> load_active_animation(int level) const;
  std::shared_ptr<tandel::AnimationSpot> load_action_animation(int level) const;
  std::string level_node(int level) const;
  std::string kind_node() const;

  void step(float dt);
  bool hit_test(const math::Point2<int>& point) const;
  bool on_click(const math::Point2<int>& point);
  int cursor_kind() const;
  void finish_day();

 protected:
  virtual void on_finish_day() {}
  virtual void on_tick(float dt) { (void)dt; }
  virtual void on_level_loaded() {}
  virtual void on_action(const math::Point2<int>& point) = 0;

 private:
  void change_animation_();
  void set_state_(const char* state, float min_time, float max_time);

  Farm* farm_;
  std::string name_;
  std::string state_ = "stand";
  std::int32_t level_ = 0;
  std::int32_t level_count_ = 0;
  std::int32_t next_level_price_ = 0;
  float min_stand_time_ = 0;
  float max_stand_time_ = 0;
  float min_active_time_ = 0;
  float max_active_time_ = 0;
  float timer_ = 0;
  std::unique_ptr<tandel::TandelPropertyHolder> next_level_properties_;
  std::unique_ptr<tandel::TandelPropertyHolder> level_properties_;
  math::Point2<int> position_{0, 0};
  std::shared_ptr<tandel::AnimationSpot> main_animation_;
  std::shared_ptr<tandel::AnimationSpot> active_animation_;
  IntervalTimer pulse_timer_;
  std::unique_ptr<Quib::MemoryImage> hit_mask_;
  // The mask is redrawn only when the frame it shows changed.
  const tandel::AnimationSpot* mask_spot_ = nullptr;
  int mask_frame_ = -1;
};

io::OStream& write_power_up_object(io::OStream& out, const PowerUpObject& object);
io::IStream& read_power_up_object(io::IStream& in, PowerUpObject& object);

}  // namespace orvan::velmora
