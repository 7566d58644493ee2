/*
 * Runs a helper creature on a farm: it walks the paths its planner sets, gets hungry, and answers
 * clicks and whistles. advance() drives it, first updating the planner, then walking, then placing
 * the animation, then counting down the hunger. The helper marks its place on the field's way map
 * with one object, which is lifted and set again as it moves. Without a field, advance() and
 * click() do nothing, so enter_farm() comes first.
 */
#include "game/objects/helper.h"

#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/creature_image_set.h"
#include "game/world/game_utilities.h"
#include "game/world/way_map.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {

namespace {

constexpr int placement_attempts = 20;
// The field is 800 x 600; a stored position far outside it is damage.
constexpr float position_limit = 100000.0f;
constexpr float helper_max_play_time = 3600.0f;

// Cuts towards zero, so 10.9 gives 10, while rounded() gives 11. The animation and the draw order
// use this one; the footprint and the icon use rounded().
int helper_truncated(float value) { return static_cast<int>(value); }

int rounded(float value) { return static_cast<int>(std::lround(value)); }

std::string helper_group() { return std::string("root/bugs/") + Helper::creature; }

}  // namespace

Helper::Helper() : planner_(*this) {
  // Starting the timers here means that the first boost and the first whistle have to wait out
  // their cooldowns.
  boost_cooldown_.start();
  call_timer_.start();
  boost_timer_.start();
  read_parameters_();
  load_animations_();
}

Helper::~Helper() = default;

void Helper::read_parameters_() {
  tandel::TandelPropertyHolder holder("root/common/helper", true);
  speed_ = holder.value_int("speed", 100);
  radius_ = holder.value_int("radius", 25);
  attack_ = holder.value_float("attack", 1.0f);
  attack_period_ = holder.value_float("attack_period", 0.5f);
  attack_range_ = holder.value_float("attack_range", 75.0f);
  start_skill_prob_ = holder.value_float("start_skill_prob", 0.1f);
  per_level_skill_prob_ = holder.value_float("per_level_skill_prob", 0.1f);
  icon_offset_ = holder.value_position("icon_offset", {3, -47});
  click_radius_ = holder.value_int("click_radius", 25);
  hunger_min_ = holder.value_int("hunger_min", 25);
  hunger_max_ = holder.value_int("hunger_max", 70);
}

void Helper::load_animations_() {
  load_animation_("move", move_spots_);
  load_animation_("stand", stand_spots_);
}

// Replaces the spots of one animation with a new set, one for each direction. The image set is
// kept under the animation's name and used again on a later load.
void Helper::load_animation_(const std::string& animation, Spots& spots) {
  tandel::TandelPropertyHolder kind(helper_group(), true);
  const std::string folder = kind.value("folder", creature);
  auto& set = image_sets_[animation];
  if (!set) set = std::make_unique<CreatureImages>(animation);
  const CreatureImages::Images& images = set->images(creature, folder);
  tandel::TandelPropertyHolder settings(helper_group() + "/anims/" + animation, true);
  float play_time = settings.value_float("play_time", 1.0f);
  // Written as a negation so that NaN ends up at 0 as well as negative times.
  if (!(play_time >= 0.0f)) play_time = 0.0f;
  if (play_time > helper_max_play_time) play_time = helper_max_play_time;
  const bool loop = settings.value_bool("loop", true);
  const bool additive = settings.value_bool("additive", false);
  spots.assign(CreatureImages::direction_count, nullptr);
  for (std::size_t code = 0; code < spots.size(); ++code) {
    auto spot = std::make_shared<tandel::AnimationSpot>();
    // A direction without an image still gets a spot, so the directions stay valid indexes.
    spot->set_image(code < images.size() ? images[code] : nullptr);
    spot->set_play_time(play_time);
    spot->set_loop(loop);
    if (additive) spot->set_additive();
    spot->play();
    spots[code] = std::move(spot);
  }
  place_spot_(0);
}

const Helper::Spots& Helper::current_spots() const {
  const auto& task = planner_.current();
  return task && !task->path().empty() ? move_spots_ : stand_spots_;
}

void Helper::place_spot_(float dt) {
  const Spots& spots = current_spots();
  // Also covers the very first load, when "move" is placed while the standing spots are still
  // empty.
  if (direction_ < 0 || static_cast<std::size_t>(direction_) >= spots.size()) return;
  tandel::AnimationSpot* spot = spots[static_cast<std::size_t>(direction_)].get();
  if (!spot) return;
  if (dt != 0) spot->update(dt);
  const math::Dimensions2<int> frame = spot->dimensions();
  // Centres the frame on the position: x = 100.7 with a frame 64 wide gives 100 - 32 = 68.
  spot->set_position({helper_truncated(position_.x()) - frame.width() / 2,
                      helper_truncated(position_.y()) - frame.height() / 2});
}

void Helper::enter_farm(HelperField& field) {
  // Entering again, or another field, first lifts the old footprint.
  if (field_) leave_farm();
  field_ = &field;
  // Needs field_ for its sound. It leaves the hunger at zero, so the first advance() begins a
  // period and reports the feeding.
  feed();
  away_ = false;
  starving_ = false;
  const WayMap& grid = field.way_map();
  // An empty grid would make the remainders below divide by zero.
  if (grid.columns() <= 0 || grid.rows() <= 0) return;
  // If no free cell turns up in these tries, the helper keeps its old position and has no
  // footprint.
  for (int attempt = 0; attempt < placement_attempts; ++attempt) {
    const int column = platform::rand() % grid.columns();
    const int row = platform::rand() % grid.rows();
    if (!grid.is_free(column, row)) continue;
    const math::Point2<int> point = grid.cell_to_point(column, row);
    position_ = {static_cast<float>(point.x()), static_cast<float>(point.y())};
    occupy_cell();
    place_spot_(0);
    return;
  }
}

void Helper::leave_farm() {
  // Has to come before field_ is cleared, because the footprint is removed through the field's
  // map.
  release_cell();
  planner_.clear();
  field_ = nullptr;
}

void Helper::release_cell() {
  if (field_ && cell_object_ != -1) field_->way_map().remove_object(cell_object_);
  // -1 stands for no footprint, which makes a second release harmless.
  cell_object_ = -1;
}

void Helper::occupy_cell() {
  release_cell();
  if (!field_) return;
  WayMap& grid = field_->way_map();
  const auto& task = planner_.current();
  math::Point2<int> centre{rounded(position_.x()), rounded(position_.y())};
  // On the way somewhere, the helper claims the next cell of its path instead of the spot where it
  // stands.
  if (task && !task->path().empty())
    centre = grid.cell_to_point(task->path().front().column, task->path().front().row);
  cell_object_ = grid.add_object(centre, radius_);
}

void Helper::set_direction(int code) {
  if (code >= 0 && code < CreatureImages::direction_count) direction_ = code;
}

void Helper::advance(float dt) {
  if (away_ || !field_) return;
  if (attack_cooldown_ > 0) attack_cooldown_ -= dt;
  planner_.update(dt);
  // Asked again because the planner holds a reference to this helper and has just run.
  if (away_) return;
  const auto& task = planner_.current();
  if (task && !task->path().empty()) walk_(dt);
  place_spot_(dt);
  // The exact comparison works because zero is assigned as a signal and not reached by counting
  // down.
  if (hunger_left_ == 0) {
    new_hunger_period_();
    field_->helper_fed(*this);
  }
  if (starving_) return;
  hunger_left_ -= dt;
  if (hunger_left_ <= 0) {
    starving_ = true;
    planner_.clear();
    hunger_left_ = 0;
    release_cell();
  } else if (!hunger_announced_ && hunger_left_ < hunger_period_ / 2) {
    hunger_announced_ = true;
    field_->helper_hungry(*this);
  }
}

void Helper::new_hunger_period_() {
  hunger_announced_ = false;
  // With the defaults of 25 and 70, a draw of 0.5 gives 25 + 0.5 * 45 = 47.5, or 475 in a casual
  // game.
  float period = static_cast<float>(hunger_min_) +
                 random_unit() * static_cast<float>(hunger_max_ - hunger_min_);
  if (field_ && field_->casual()) period *= 10.0f;
  // A zero period would begin again on every step.
  if (!(period > 0)) period = 1.0f;
  hunger_left_ = period;
  hunger_period_ = period;
}

// Expects a field and a task with a path that is not empty, as advance() has checked. The distance
// for this step is spent cell by cell, and cells that are reached leave the path.
void Helper::walk_(float dt) {
  HelperTarget& task = *planner_.current();
  WayMap::Path& path = task.path();
  WayMap& grid = field_->way_map();
  const math::Point2<int> last_point = grid.cell_to_point(path.back().column, path.back().row);
  // Lifted first, or the helper's own footprint could make the next cell look taken.
  release_cell();
  // In pixels: speed 100, a factor of 1 and a boost give 100 * 1.5 * 0.1 = 15 for a step of 0.1 s.
  float budget =
      static_cast<float>(speed_) * (task.speed_factor() + (boosted() ? 0.5f : 0.0f)) * dt;
  auto point_of = [&grid](const WayMap::NodeIndex& cell) {
    const math::Point2<int> p = grid.cell_to_point(cell.column, cell.row);
    return math::Vector2<float>(static_cast<float>(p.x()), static_cast<float>(p.y()));
  };
  math::Vector2<float> target = point_of(path.front());
  math::Vector2<float> segment(target.x() - position_.x(), target.y() - position_.y());
  float length = std::hypot(segment.x(), segment.y());
  while (budget > length) {
    budget -= length;
    position_ = target;
    // Copied, because the erase below removes the element it comes from.
    const WayMap::NodeIndex reached = path.front();
    path.erase(path.begin());
    if (path.empty()) {
      position_ = {static_cast<float>(last_point.x()), static_cast<float>(last_point.y())};
      occupy_cell();
      return;
    }
    set_direction(direction_between(reached, path.front()));
    if (!grid.is_free(path.front().column, path.front().row)) {
      // A blocked cell ends the walk at the cell just reached. The path is emptied before
      // occupy_cell(), which would otherwise claim the blocked cell.
      path.clear();
      occupy_cell();
      return;
    }
    target = point_of(path.front());
    segment = {target.x() - position_.x(), target.y() - position_.y()};
    length = std::hypot(segment.x(), segment.y());
  }
  // Both the length and the budget can be zero here, and the division would then give NaN.
  if (length > 0) {
    const float scale = budget / length;
    position_ = {position_.x() + segment.x() * scale, position_.y() + segment.y() * scale};
  }
  occupy_cell();
}

// Helpers lower on the field get higher numbers: y = 250.7 gives 10250.
int Helper::draw_priority() const { return helper_truncated(position_.y()) + 10000; }

void Helper::draw(Quib::Graphics& graphics) {
  if (away_) return;
  const Spots& spots = current_spots();
  if (direction_ >= 0 && static_cast<std::size_t>(direction_) < spots.size() &&
      spots[static_cast<std::size_t>(direction_)])
    spots[static_cast<std::size_t>(direction_)]->draw(graphics);
  const auto& task = planner_.current();
  if (!task) return;
  if (Quib::MemoryImage* icon = task->icon())
    graphics.DrawImage(icon, rounded(position_.x()) + icon_offset_.x(),
                       rounded(position_.y()) + icon_offset_.y());
}

bool Helper::can_boost() const {
  return !hunger_announced_ && boost_cooldown_.elapsed_ms() > boost_cooldown_ms && !starving_;
}

void Helper::boost() {
  // The cooldown and the boost itself count from the same moment.
  boost_cooldown_.start();
  if (field_) field_->play_sound("data/sounds/helper_click");
  boost_timer_.start();
}

bool Helper::boosted() const { return boost_timer_.elapsed_ms() <= boost_length_ms; }

void Helper::feed() {
  if (field_) field_->play_sound("data/sounds/helper_click");
  // The new period starts in the next advance(), which also tells the field.
  hunger_left_ = 0;
}

bool Helper::can_whistle() const { return call_timer_.elapsed_ms() > whistle_cooldown_ms; }

void Helper::whistle() {
  call_timer_.start();
  if (field_) field_->play_sound("data/sounds/whistle_to_helper");
  // A starving helper lets the whistle sound but does not come.
  if (!starving_) planner_.call();
}

bool Helper::hit_by(const math::Point2<int>& point) const {
  const float dx = static_cast<float>(point.x()) - position_.x();
  const float dy = static_cast<float>(point.y()) - position_.y();
  return std::hypot(dx, dy) < static_cast<float>(click_radius_);
}

bool Helper::click(const math::Point2<int>& point) {
  if (!field_ || away_ || !hit_by(point)) return false;
  if (hunger_announced_) {
    // A hungry helper uses up the click even when there is no water. Otherwise the click counts
    // just when a boost is ready, and false is returned if not.
    if (field_->take_water()) {
      feed();
    } else {
      field_->helper_no_water(*this);
    }
    return true;
  }
  if (!can_boost()) return false;
  boost();
  return true;
}

void Helper::write(io::OStream& out) const {
  // read() takes the fields in this same order, with the version first.
  out << record_version << position_.x() << position_.y() << cell_object_
      << static_cast<std::uint32_t>(direction_) << starving_ << hunger_left_ << hunger_period_;
}

void Helper::read(io::IStream& in) {
  // Everything goes into locals first, so a failed or rejected record leaves the helper as it was.
  std::int32_t version = 0;
  float x = 0, y = 0;
  std::int32_t cell_object = -1;
  std::uint32_t direction = 1;
  bool starving = false;
  float hunger_left = 0, hunger_period = 0;
  in >> version >> x >> y >> cell_object >> direction >> starving;
  // Version 0 has no hunger values; they stay zero, and the next advance() starts a new period.
  if (version > 0) in >> hunger_left >> hunger_period;
  if (in.fail()) return;
  const auto sane = [](float value) {
    return std::isfinite(value) && std::fabs(value) < position_limit;
  };
  if (!sane(x) || !sane(y) || !sane(hunger_left) || !sane(hunger_period) || hunger_left < 0) {
    in.setstate(io::Stream::failbit);
    return;
  }
  position_ = {x, y};
  cell_object_ = cell_object;
  // An unknown direction falls back to 1 instead of failing the whole record.
  direction_ = direction < static_cast<std::uint32_t>(CreatureImages::direction_count)
                   ? static_cast<std::int32_t>(direction)
                   : 1;
  starving_ = starving;
  hunger_left_ = hunger_left;
  hunger_period_ = hunger_period;
  // Not stored: if less than half the period is left, the next advance() announces the hunger
  // again, unless the helper is starving.
  hunger_announced_ = false;
  away_ = false;
  load_animations_();
}

void write_helper(io::OStream& out, const Helper& helper) { helper.write(out); }
void read_helper(io::IStream& in, Helper& helper) { helper.read(in); }

}  // namespace orvan::velmora
