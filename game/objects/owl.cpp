/*
 * Runs the owl's cycle of states and pays experience for a click in the "active" state. step
 * counts one timer down and swaps "stand" and "active"; on_click moves to "action", which lasts
 * until its animation stops playing. load_level rebuilds prices, times, position and animation
 * from the property tree, so it has to follow a change of level. The state machine is the owl's
 * own, while property paths, animation loading and pixel tests come from the shared power-up
 * functions. OwlItem raises the level of the owl on the current farm.
 */
#include "game/objects/owl.h"

#include <algorithm>

#include "framework/graphics/memory_image.h"
#include "game/objects/power_up_item.h"
#include "game/objects/power_up_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/game_utilities.h"
#include "game/world/obstacle.h"
#include "libs/io/factory.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {

namespace {

// Raise this when the saved layout changes; read uses it to tell whether the active length is in
// the stream.
constexpr std::int32_t owl_version = 1;
constexpr std::int32_t owl_item_version = 0;
constexpr int gather_product_cursor = 2;

Factory<OwlItem> owl_item_factory{OwlItem::factory_name};

math::Point2<int> moved(const math::Point2<int>& at, const math::Point2<int>& offset) {
  return {at.x() + offset.x(), at.y() + offset.y()};
}

}  // namespace

Owl::Owl(Farm* farm) : farm_(farm) {}

Owl::~Owl() = default;

std::string Owl::kind_node() const {
  return power_up_kind_node(farm_ ? farm_->location_name() : std::string(), kind_name);
}

std::string Owl::level_node(int level) const {
  return power_up_level_node(farm_ ? farm_->location_name() : std::string(), kind_name, level);
}

// Rebuilds what depends on level_. At level 0 the animation stays null, so nothing is drawn and
// hit_test fails, but the price of level 1 is still read for the shop.
void Owl::load_level() {
  animation_.reset();
  {
    tandel::TandelPropertyHolder levels(kind_node() + "/levels", true);
    level_count_ = levels.value_int("count", 0);
  }
  // Levels are numbered from 1 to the count. With a count of 3, levels 0, 1 and 2 have a next
  // node, level_1 to level_3.
  if (level_ >= 0 && level_ <= level_count_ - 1) {
    next_level_properties_ =
        std::make_unique<tandel::TandelPropertyHolder>(level_node(level_ + 1), true);
    next_level_price_ = next_level_properties_->value_int(
        "price", 0, properties::make_value_updater(&next_level_price_));
  }
  if (level_ >= 1 && level_ <= level_count_) {
    level_properties_ = std::make_unique<tandel::TandelPropertyHolder>(level_node(level_), true);
    tandel::TandelPropertyHolder& p = *level_properties_;
    exp_ = p.value_int("exp", 0, properties::make_value_updater(&exp_));
    read_power_up_times(p, {&min_stand_time_, &max_stand_time_, &min_active_time_, &max_active_time_});
    // A range of 10 to 30 with random_unit() at 0.25 gives 10 + 0.25 * 20 = 15.
    timer_ = min_stand_time_ + random_unit() * (max_stand_time_ - min_stand_time_);
    animation_ = load_stand_animation(level_);
    if (animation_) {
      tandel::TandelPropertyHolder kind(kind_node(), true);
      position_ = kind.value_position("position", math::Point2<int>(0, 0));
      const math::Dimensions2<int> dimensions =
          kind.value_dimensions("dimensions", math::Dimensions2<int>(0, 0));
      if (farm_) {
        // The obstacle is registered under the kind name first, because add_obstacle gets only
        // that name. It uses the plain position, without the image offset added for the animation
        // below.
        farm_->set_dynamic_obstacle(kind_name, std::make_shared<Obstacle>(position_, dimensions, "",
                                                                          math::Point2<int>(0, 0)));
        farm_->add_obstacle(kind_name);
      }
      animation_->set_position(moved(position_, power_up_image_offset(level_node(level_), state_)));
    }
  }
}

void Owl::level_up() {
  ++level_;
  load_level();
}

// With 3 left of a length of 12 this is 0.25. A zero length gives 0 instead of a division by zero.
// The result means something only while timer_ still counts the active period.
float Owl::active_fraction() const { return active_length_ != 0 ? timer_ / active_length_ : 0.0f; }

// With exp 10 and a quarter of the period left, 2.5 is cut to 2 and the result is 3. The added 1
// means that even a click at the last moment pays something.
int Owl::dropped_experience() const {
  return static_cast<int>(active_fraction() * static_cast<float>(exp_)) + 1;
}

std::shared_ptr<tandel::AnimationSpot> Owl::load_stand_animation(int level) const {
  return load_power_up_animation(level_node(level), "stand", true);
}

std::shared_ptr<tandel::AnimationSpot> Owl::load_active_animation(int level) const {
  return load_power_up_animation(level_node(level), "active", true);
}

std::shared_ptr<tandel::AnimationSpot> Owl::load_action_animation(int level) const {
  return load_power_up_animation(level_node(level), "action", true);
}

void Owl::stand_() {
  state_ = "stand";
  timer_ = min_stand_time_ + random_unit() * (max_stand_time_ - min_stand_time_);
  change_animation_();
}

// The timer also runs down during "action", but there only the end of the animation counts. If the
// action animation could not be loaded, the next step goes straight back to "stand".
void Owl::step(float dt) {
  timer_ -= dt;
  if (state_ == "stand") {
    if (timer_ <= 0) {
      state_ = "active";
      timer_ = min_active_time_ + random_unit() * (max_active_time_ - min_active_time_);
      // Keeps the full length drawn, so that active_fraction starts at 1 and falls as timer_ runs
      // down.
      active_length_ = timer_;
      change_animation_();
    }
  } else if (state_ == "active") {
    if (timer_ <= 0) stand_();
  } else if (state_ == "action") {
    if (!animation_ || !animation_->is_playing()) stand_();
  }
}

// Loads the animation for state_, so callers set state_ first. The position is set anew because
// each state has its own image offset.
void Owl::change_animation_() {
  if (level_ == 0) return;
  animation_.reset();
  if (state_ == "stand") {
    animation_ = load_stand_animation(level_);
  } else if (state_ == "active") {
    animation_ = load_active_animation(level_);
  } else if (state_ == "action") {
    animation_ = load_action_animation(level_);
  }
  if (animation_)
    animation_->set_position(moved(position_, power_up_image_offset(level_node(level_), state_)));
}

void Owl::update(float dt) {
  if (animation_) animation_->update(dt);
}

void Owl::draw(Quib::Graphics& graphics) {
  if (animation_) animation_->draw(graphics);
}

// Draws the current frame into a temporary image for each test, so transparent parts of the owl do
// not take the click. No mask is kept between calls.
bool Owl::hit_test(const math::Point2<int>& point) const {
  if (!animation_) return false;
  Quib::MemoryImage frame;
  draw_spot_frame(*animation_, frame);
  return spot_pixel_hit(*animation_, &frame, point);
}

bool Owl::on_click(const math::Point2<int>& point) {
  if (state_ != "active") return false;
  // Leaving "active" before the event is raised means a second click cannot pay again until the
  // next active period.
  state_ = "action";
  change_animation_();
  // Raised while the timer still holds the rest of the glowing period.
  if (farm_ && farm_->game()) farm_->game()->events().raise_exp_dropped(farm_, point);
  return true;
}

int Owl::cursor_kind() const { return state_ == "active" ? gather_product_cursor : 0; }

// The order of fields must match read. State and timer are not saved, since a loaded owl starts in
// "stand".
void Owl::write(io::OStream& out) const {
  io::write_int32(out, owl_version);
  io::write_int32(out, level_);
  out << active_length_;
}

// Reads into locals first, so a failed stream leaves the owl as it was. Version 0 data has no
// active length and gets 1.0. A negative level becomes 0.
void Owl::read(io::IStream& in) {
  std::int32_t version = 0;
  std::int32_t level = 0;
  io::read_int32(in, version);
  io::read_int32(in, level);
  float active_length = 1.0f;
  if (version >= 1) in >> active_length;
  if (in.fail()) return;
  level_ = std::max(level, std::int32_t{0});
  active_length_ = active_length;
  // Set before load_level, which picks the image offset by state_.
  state_ = "stand";
  load_level();
}

io::OStream& write_owl(io::OStream& out, const Owl& owl) {
  owl.write(out);
  return out;
}

io::IStream& read_owl(io::IStream& in, Owl& owl) {
  owl.read(in);
  return in;
}

// --- OwlItem ---------------------------------------------------------------------------

void OwlItem::write(io::OStream& out) const {
  io::write_int32(out, owl_item_version);
  InventoryItem::write(out);
  io::write_shared(out, holder_);
}

// Takes the fields in the order write puts them: version, base item, holder.
void OwlItem::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  InventoryItem::read(in);
  io::read_shared(in, holder_);
}

// Goes through the held game, unlike the methods below, which use the game passed in. Without a
// current farm the price is 0.
int OwlItem::buy_price() const {
  Farm* farm = holder_current_farm(holder_);
  return farm ? farm->owl().next_level_price() : 0;
}

std::shared_ptr<InventoryItem> OwlItem::clone() const { return std::make_shared<OwlItem>(holder_); }

void OwlItem::apply(Game& game) {
  if (Farm* farm = game_current_farm(game)) farm->owl().level_up();
}

// Without a farm the item counts as full, which keeps this the exact opposite of can_buy.
bool OwlItem::is_full(Game& game) const {
  Farm* farm = game_current_farm(game);
  return !farm || !farm->owl().has_next_level();
}

bool OwlItem::can_buy(Game& game) const {
  Farm* farm = game_current_farm(game);
  return farm && farm->owl().has_next_level();
}

}  // namespace orvan::velmora
