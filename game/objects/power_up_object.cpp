/*
 * Gives power-ups their common life: levels read from the property tree, a timed cycle of "stand"
 * and "active", and an "action" state started by a click. load_level sets everything up for a
 * level, step moves the states, and update advances the animations and refreshes the hit mask that
 * hit_test reads. Derived kinds add their effect through on_level_loaded, on_tick, on_action and
 * on_finish_day. The free functions at the top build property paths, load animations and test
 * pixels without needing a PowerUpObject.
 */
#include "game/objects/power_up_object.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/item_resources.h"
#include "game/world/farm.h"
#include "game/world/game_utilities.h"
#include "game/world/obstacle.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/skin/animation_data.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t power_up_version = 0;
constexpr int power_up_object_gather_product_cursor = 2;

math::Point2<int> power_up_object_moved(const math::Point2<int>& at,
                                        const math::Point2<int>& offset) {
  return {at.x() + offset.x(), at.y() + offset.y()};
}

}  // namespace

std::string power_up_kind_node(const std::string& location, const std::string& kind) {
  return "root/shop/" + location + "/" + kind;
}

// Fills the four floats through the pointers in times, with 0 for a missing value. The same
// pointers go to the value updaters, so the floats must be fields that live on, not locals.
void read_power_up_times(tandel::TandelPropertyHolder& level, const PowerUpTimes& times) {
  for (auto [name, value] : {std::pair{"min_stand_time", times.min_stand},
                             std::pair{"max_stand_time", times.max_stand},
                             std::pair{"min_active_time", times.min_active},
                             std::pair{"max_active_time", times.max_active}})
    *value = level.value_float(name, 0, properties::make_value_updater(value));
}

// Location "meadow", kind "neptun" and level 2 give "root/shop/meadow/neptun/levels/level_2".
std::string power_up_level_node(const std::string& location, const std::string& kind, int level) {
  return power_up_kind_node(location, kind) + "/levels/level_" + std::to_string(level);
}

// Returns a spot that is already playing, or null when there is none for this path. The caller
// still has to set its position.
std::shared_ptr<tandel::AnimationSpot> load_power_up_animation(const std::string& level_node,
                                                               const std::string& state,
                                                               bool hide_when_finished) {
  std::shared_ptr<tandel::AnimationSpot> spot = item_spot(level_node + "/animations/" + state);
  if (!spot) return spot;
  // Only false changes the spot; true leaves its setting as it was loaded.
  if (!hide_when_finished) spot->set_hide_when_finished(false);
  spot->set_dimensions(spot_frame_size(*spot));
  spot->play();
  return spot;
}

// The offset sits beside the animation of each state, so it must be read again whenever the state
// changes.
math::Point2<int> power_up_image_offset(const std::string& level_node, const std::string& state) {
  tandel::TandelPropertyHolder holder(level_node + "/animations/" + state, true);
  const math::Vector2<int> offset = holder.value_offset("image_offset", math::Vector2<int>(0, 0));
  return {offset.x(), offset.y()};
}

math::Dimensions2<int> spot_frame_size(const tandel::AnimationSpot& spot) {
  const std::shared_ptr<tandel::AnimationData> data = spot.animation_data();
  return data ? data->frame_size() : math::Dimensions2<int>(0, 0);
}

// Draws the spot's current frame into image, which is resized to the frame and cleared first. The
// spot is not const because it is moved for a moment.
void draw_spot_frame(tandel::AnimationSpot& spot, Quib::MemoryImage& image) {
  const math::Dimensions2<int> size = spot_frame_size(spot);
  image.Create(size.width(), size.height());
  image.Clear();
  const math::Point2<int> at = spot.position();
  // At the origin the image's pixels match frame coordinates, as spot_pixel_hit expects. The old
  // position is put back after drawing.
  spot.set_position({0, 0});
  Quib::Graphics graphics(&image);
  spot.draw(graphics);
  spot.set_position(at);
}

// Tests the frame's rectangle first, then the pixel. A null mask makes the whole rectangle count
// as hit.
bool spot_pixel_hit(const tandel::AnimationSpot& spot, const Quib::MemoryImage* mask,
                    const math::Point2<int>& point) {
  const math::Point2<int> at = spot.position();
  const math::Dimensions2<int> size = spot_frame_size(spot);
  const int x = point.x() - at.x();
  const int y = point.y() - at.y();
  // The far edges are outside: a frame 40 wide takes x from 0 to 39.
  if (x < 0 || y < 0 || x >= size.width() || y >= size.height()) return false;
  if (!mask) return true;
  // A mask smaller than the frame (or without pixels) cannot be hit there.
  if (x >= mask->GetWidth() || y >= mask->GetHeight() || !mask->bits) return false;
  // Pixels lie row by row, so x 3, y 2 in a mask 40 wide is index 83. The comparison holds when
  // the top byte, the alpha, is not 0: 0x01000000 is a hit, 0x00FFFFFF is not.
  return mask->bits[static_cast<std::size_t>(y) * mask->GetWidth() + x] > 0x00FFFFFFu;
}

// --- PowerUpObject -------------------------------------------------------------------

PowerUpObject::PowerUpObject(Farm* farm, std::string name) : farm_(farm), name_(std::move(name)) {
  pulse_timer_.start();
}

PowerUpObject::~PowerUpObject() = default;

std::string PowerUpObject::kind_node() const {
  return power_up_kind_node(farm_ ? farm_->location_name() : std::string(), name_);
}

std::string PowerUpObject::level_node(int level) const {
  return power_up_level_node(farm_ ? farm_->location_name() : std::string(), name_, level);
}

// Reloads everything tied to level_ and starts a new standing time. Call it after a change of
// level_.
void PowerUpObject::load_level() {
  main_animation_.reset();
  // A power-up taken away shows no glow of its former level.
  if (level_ <= 0) active_animation_.reset();
  // The mask is matched to its spot by address, and a new spot may get the address of a freed one.
  // Clearing the pointer forces a redraw.
  mask_spot_ = nullptr;
  {
    tandel::TandelPropertyHolder levels(kind_node() + "/levels", true);
    level_count_ = levels.value_int("count", 0);
  }
  // With a count of 3, levels 0 to 2 have a next level to price. Level 0 skips the block below but
  // still gets its price here.
  if (level_ >= 0 && level_ <= level_count_ - 1) {
    next_level_properties_ =
        std::make_unique<tandel::TandelPropertyHolder>(level_node(level_ + 1), true);
    next_level_price_ = next_level_properties_->value_int(
        "price", 0, properties::make_value_updater(&next_level_price_));
  }
  if (level_ >= 1 && level_ <= level_count_) {
    level_properties_ = std::make_unique<tandel::TandelPropertyHolder>(level_node(level_), true);
    tandel::TandelPropertyHolder& p = *level_properties_;
    read_power_up_times(p, {&min_stand_time_, &max_stand_time_, &min_active_time_, &max_active_time_});
    timer_ = min_stand_time_ + random_unit() * (max_stand_time_ - min_stand_time_);
    main_animation_ = load_stand_animation(level_);
    if (main_animation_) {
      tandel::TandelPropertyHolder kind(kind_node(), true);
      position_ = kind.value_position("position", math::Point2<int>(0, 0));
      const math::Dimensions2<int> dimensions =
          kind.value_dimensions("dimensions", math::Dimensions2<int>(0, 0));
      hit_mask_ = std::make_unique<Quib::MemoryImage>();
      // Negative sizes are raised to 0. This size lasts only until update first draws the mask,
      // since draw_spot_frame creates the image again at the frame's size.
      hit_mask_->Create(std::max(dimensions.width(), 0), std::max(dimensions.height(), 0));
      if (farm_) {
        // The obstacle has to be set under this name before add_obstacle refers to it.
        farm_->set_dynamic_obstacle(
            name_, std::make_shared<Obstacle>(position_, dimensions, "", math::Point2<int>(0, 0)));
        farm_->add_obstacle(name_);
      }
      main_animation_->set_position(
          power_up_object_moved(position_, power_up_image_offset(level_node(level_), state_)));
    }
  }
  // Runs last and for level 0 too, so an override must cope with missing level properties.
  on_level_loaded();
}

void PowerUpObject::level_up() {
  ++level_;
  load_level();
}

math::Point2<int> PowerUpObject::animation_position() const {
  return main_animation_ ? main_animation_->position() : math::Point2<int>(0, 0);
}

std::shared_ptr<tandel::AnimationSpot> PowerUpObject::load_stand_animation(int level) const {
  return load_power_up_animation(level_node(level), "stand", true);
}

std::shared_ptr<tandel::AnimationSpot> PowerUpObject::load_active_animation(int level) const {
  return load_power_up_animation(level_node(level), "active", true);
}

// The false keeps the finished animation from hiding itself, so the object stays visible until
// step goes back to "stand".
std::shared_ptr<tandel::AnimationSpot> PowerUpObject::load_action_animation(int level) const {
  return load_power_up_animation(level_node(level), "action", false);
}

// state_ is set before change_animation_, which chooses by it. A range of 4 to 8 with
// random_unit() at 0.5 gives a timer of 6.
void PowerUpObject::set_state_(const char* state, float min_time, float max_time) {
  state_ = state;
  timer_ = min_time + random_unit() * (max_time - min_time);
  change_animation_();
}

// A timed state changes at most once per call, and time past zero is not carried over. on_tick
// comes after the change, so it sees the new state.
void PowerUpObject::step(float dt) {
  timer_ -= dt;
  if (state_ == "stand") {
    if (timer_ <= 0) set_state_("active", min_active_time_, max_active_time_);
  } else if (state_ == "active") {
    if (timer_ <= 0) set_state_("stand", min_stand_time_, max_stand_time_);
  } else if (state_ == "action") {
    // "action" ends with its animation and not with the timer. A missing animation ends it at
    // once, so the object cannot get stuck there.
    if (!main_animation_ || !main_animation_->is_playing())
      set_state_("stand", min_stand_time_, max_stand_time_);
  }
  on_tick(dt);
}

// "stand" and "action" replace the main animation, while "active" fills its own slot and leaves
// the standing one in place beneath it. Hit tests therefore keep using the standing frame during
// "active".
void PowerUpObject::change_animation_() {
  if (level_ == 0) return;
  std::shared_ptr<tandel::AnimationSpot> spot;
  if (state_ == "stand") {
    spot = main_animation_ = load_stand_animation(level_);
  } else if (state_ == "active") {
    spot = active_animation_ = load_active_animation(level_);
  } else if (state_ == "action") {
    spot = main_animation_ = load_action_animation(level_);
  }
  if (!spot) return;
  spot->set_position(
      power_up_object_moved(position_, power_up_image_offset(level_node(level_), state_)));
  // Blanks the old silhouette, so until the next update draws the new frame no pixel is hit.
  if (hit_mask_) {
    hit_mask_->Clear();
    mask_spot_ = nullptr;
  }
}

void PowerUpObject::update(float dt) {
  if (main_animation_) main_animation_->update(dt);
  if (active_animation_) active_animation_->update(dt);
  if (hit_mask_ && main_animation_) {
    // The mask follows the shown frame; an unchanged frame keeps it.
    const int frame = main_animation_->frame_index();
    // Redraws only for another spot or another frame, which saves drawing the mask on each update.
    if (mask_spot_ != main_animation_.get() || mask_frame_ != frame) {
      draw_spot_frame(*main_animation_, *hit_mask_);
      mask_spot_ = main_animation_.get();
      mask_frame_ = frame;
    }
  }
}

void PowerUpObject::draw(Quib::Graphics& graphics) {
  if (main_animation_) main_animation_->draw(graphics);
  // The active spot is kept after its period ends, so the state decides whether it is shown.
  if (active_animation_ && state_ == "active") {
    const double t = static_cast<double>(pulse_timer_.elapsed_ms() % 100000);
    // Alpha swings between 0.4 and 1.0, one full pulse taking about 1571 ms (250 * 2 pi).
    const double a = 0.3 * std::sin(t / 250.0) + 0.7;
    active_animation_->set_alpha(static_cast<float>(a));
    active_animation_->draw(graphics);
  }
}

bool PowerUpObject::hit_test(const math::Point2<int>& point) const {
  if (!main_animation_) return false;
  return spot_pixel_hit(*main_animation_, hit_mask_.get(), point);
}

// Does not test the point; that is hit_test's part. on_action runs after the switch to "action",
// so a further click during the effect is refused.
bool PowerUpObject::on_click(const math::Point2<int>& point) {
  if (state_ != "active") return false;
  state_ = "action";
  change_animation_();
  on_action(point);
  return true;
}

int PowerUpObject::cursor_kind() const {
  return state_ == "active" ? power_up_object_gather_product_cursor : 0;
}

// Reloading draws a fresh standing time. on_finish_day comes last and finds the object reloaded
// and in "stand".
void PowerUpObject::finish_day() {
  load_level();
  state_ = "stand";
  on_finish_day();
}

// Only the level is saved; load_level brings the rest back from the properties.
void PowerUpObject::write(io::OStream& out) const {
  io::write_int32(out, power_up_version);
  io::write_int32(out, level_);
}

void PowerUpObject::read(io::IStream& in) {
  std::int32_t version = 0;
  std::int32_t level = 0;
  io::read_int32(in, version);
  io::read_int32(in, level);
  // A failed read returns before any field is touched, so the former level and animation stay.
  if (in.fail()) return;
  // A negative level is damage: the power-up is not owned.
  level_ = std::max(level, std::int32_t{0});
  state_ = "stand";
  load_level();
}

io::OStream& write_power_up_object(io::OStream& out, const PowerUpObject& object) {
  object.write(out);
  return out;
}

io::IStream& read_power_up_object(io::IStream& in, PowerUpObject& object) {
  object.read(in);
  return in;
}

}  // namespace orvan::velmora
