/*
 * Runs one field creature from set-up to death: it reads its numbers from the property tree,
 * builds its animations, advances it tick by tick, takes hits, draws it and saves or loads it.
 * Set-up goes through set_kind(), which fills the numbers, and then load_animations(), which needs
 * the cleaned kind and the speed factor. hit() lowers life, notes the hit and reports a final
 * death; tick() then shows the hit, moves the bug and, once a turning animation has ended, makes
 * it the next kind. What is drawn follows from the mover's state, the hit flag and life.
 */
#include "game/objects/bug.h"

#include <cctype>
#include <exception>
#include <functional>
#include <utility>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/bug_world.h"
#include "game/objects/creature_image_set.h"
#include "game/world/balance_tables.h"
#include "game/world/game_utilities.h"
#include "game/world/record_checks.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {

namespace {

constexpr const char* image_group = "bugs";
// write() puts this number first and read() chooses the fields by it, so a new layout needs a
// higher number, a new branch in read() and a higher limit in its range check.
constexpr std::int32_t record_version = 9;
constexpr float max_play_time = 3600.0f;

std::string bug_group(const std::string& kind) { return "root/bugs/" + kind; }

// Cuts towards zero and clamps, since casting a float outside the int range is undefined. NaN
// fails the first comparison and gives 0; 3.0e9 gives 2147483647 and -3.0e9 gives -2147483647.
int truncated(float value) {
  if (!(value > -2147483520.0f)) return value != value ? 0 : -2147483647;
  if (value >= 2147483520.0f) return 2147483647;
  return static_cast<int>(value);
}

// Halves go up for coordinates from 0 on: 2.5 becomes 3. Below zero the cut goes towards zero:
// -1.7 becomes -1.2 and then -1.
math::Point2<int> rounded(const math::Vector2<float>& v) {
  return {truncated(v.x() + 0.5f), truncated(v.y() + 0.5f)};
}

// Without difficulty parameters the life stays unscaled.
float bug_life_k() {
  const DifficultParams* params = difficult_params();
  return params ? params->bug_life_k() : 1.0f;
}

}  // namespace

// Drops the text up to the first dash only, and a second dash ends the name: "hardcore-krot.2"
// gives "krot" and "a-b-c" gives "b". The result can be empty.
std::string clean_kind_name(const std::string& kind) {
  std::string name = kind;
  const std::size_t dash = name.find('-');
  if (dash != std::string::npos) name.erase(0, dash + 1);
  std::size_t end = 0;
  while (end < name.size()) {
    // isalnum() is undefined for negative values, which a plain char can hold.
    const unsigned char c = static_cast<unsigned char>(name[end]);
    if (!std::isalnum(c) && c != '_') break;
    ++end;
  }
  name.resize(end);
  return name;
}

std::unique_ptr<Bug> create_bug(const std::string& kind, const math::Vector2<float>& position,
                                BugWorld& world) {
  // Only init() is guarded. When it throws, the half-built bug is destroyed on return, and the
  // caller has to expect null.
  auto bug = std::make_unique<Bug>(kind, position, world);
  try {
    bug->init();
  } catch (const std::exception&) {
    platform::MessageBoxRequest box;
    box.text = "Can't init bug: " + kind;
    box.caption = "Error";
    platform::ShowMessageBox(box);
    return nullptr;
  }
  return bug;
}

bool bug_images_loaded(BugWorld& world, const std::string& kind) {
  return world.creature_images("stand").has(kind);
}

Shadow::Shadow(Bug* owner_bug, const std::string& kind, const ImageLookup& images)
    : owner(owner_bug),
      holder(std::make_shared<tandel::TandelPropertyHolder>(bug_group(kind), true)) {
  // An empty lookup leaves the picture null.
  if (images) image = images(image_group, bug_group(kind) + "/shadow");
  offset = holder->value_position("shadow_offset", {0, 0});
}

Shadow::~Shadow() = default;

Bug::Bug(BugWorld& world) : world_(&world), mover_(this) {}

// Members are built in the order of their declaration, so world_ and kind_ are set when the mover
// receives this pointer, while the members declared after it, such as items_, are not yet built.
Bug::Bug(const std::string& kind, const math::Vector2<float>& position, BugWorld& world)
    : world_(&world), kind_(kind), mover_(this, position) {}

// The mover's sound must not play on after the bug.
Bug::~Bug() { mover_.stop_sound(); }

void Bug::init() {
  set_kind(kind_);
  load_animations();
}

// Clears what belonged to the old kind before the new numbers are read; the animation sets keep
// the old kind's pictures until load_animations() runs. The argument must not refer to
// reincarnation_ or stolen_product_, which are emptied before it is read. Passing kind_ itself, as
// init() does, works because the clean name is built before it is assigned.
void Bug::set_kind(const std::string& kind) {
  aura_ = Aura();
  aura_spot_ = aura_.make_animation(world_->image_lookup());
  items_.clear();
  // load_parameters() takes this value as the default for "prize_k", so the old kind's factor must
  // not linger.
  prize_factor_ = 1.0f;
  reincarnation_.clear();
  stolen_product_.clear();
  kind_ = clean_kind_name(kind);
  load_parameters();
  life_ = max_life_;
}

// Each number has a default, and its updater targets the same field. Where a plain copy is not
// enough, one lambda serves both the first value and the updater. life_ is left alone, so read()
// can call this for an old record and keep the life it has just read.
void Bug::load_parameters() {
  holder_ = std::make_shared<tandel::TandelPropertyHolder>(bug_group(kind_), true);
  tandel::TandelPropertyHolder& h = *holder_;
  const std::function<void(int)> set_speed = [this](int value) {
    speed_ = value;
    current_speed_ = value;
  };
  set_speed(h.value_int("speed", 50, properties::make_property_value_updater<int>(set_speed)));
  attack_ = h.value_int("attack", 1, properties::make_value_updater<std::int32_t>(&attack_));
  // Keeps the most life above 0, because a bug with life 0 counts as dying: life 5 with factor 0.5
  // gives 2.5, and life 0 gives 1.
  const std::function<void(int)> set_life = [this](int value) {
    max_life_ = static_cast<float>(value) * bug_life_k();
    if (max_life_ <= 0.0f) max_life_ = 1.0f;
  };
  set_life(h.value_int("life", 5, properties::make_property_value_updater<int>(set_life)));
  experience_ = h.value_int("exp", 5, properties::make_value_updater<std::int32_t>(&experience_));
  obstacle_radius_ =
      h.value_int("obst_radius", 25, properties::make_value_updater<std::int32_t>(&obstacle_radius_));
  click_radius_ =
      h.value_int("click_radius", 25, properties::make_value_updater<std::int32_t>(&click_radius_));
  reincarnation_ =
      h.value("reincorn", "", properties::make_value_updater<std::string>(&reincarnation_));
  const std::function<void(std::string)> set_items = [this](std::string text) {
    items_.clear();
    if (!text.empty()) split_list(items_, text);
  };
  set_items(h.value("items", "", properties::make_property_value_updater<std::string>(set_items)));
  prize_factor_ = h.value_float("prize_k", prize_factor_,
                                properties::make_value_updater<float>(&prize_factor_));
}

// Multiplies the present numbers, so a second call without set_kind() in between would compound
// them. With life factor 3 and speed factor 1.5 the experience factor is 1 + 1 + 0.5 = 2.5, so 10
// becomes 25, and speed 50 becomes 75.
void Bug::apply_aura(const Aura& aura) {
  aura_ = aura;
  life_ *= aura.life_k();
  max_life_ *= aura.life_k();
  experience_ = truncated(static_cast<float>(experience_) *
                          (aura.life_k() / 3.0f + 1.0f + aura.speed_k() / 3.0f));
  speed_ = truncated(aura.speed_k() * static_cast<float>(speed_) + 0.5f);
  current_speed_ = speed_;
  attack_ = truncated(aura.attack_k() * static_cast<float>(attack_) + 0.5f);
  aura_spot_ = aura_.make_animation(world_->image_lookup());
  // Must be set before the sets are loaded, because setup_animation() divides the play time by it.
  speed_factor_ = aura.speed_k();
  load_animation_set("move", move_set_);
  load_animation_set("eat", eat_set_);
}

void Bug::set_stolen_product(const std::string& product) {
  stolen_product_ = product;
  load_animation_set("stoled_" + product, stolen_set_);
}

void Bug::load_animations() {
  load_animation_set("move", move_set_);
  load_animation_set("stand", stand_set_);
  load_animation_set("eat", eat_set_);
  load_animation_set("hit", hit_set_);
  if (!stolen_product_.empty()) load_animation_set("stoled_" + stolen_product_, stolen_set_);
  // An empty set is the sign for "no next kind": is_dead() and current_animation_set() test the
  // set, not the name.
  if (reincarnation_.empty()) {
    reincarnation_set_.clear();
  } else {
    load_animation_set("reincorn", reincarnation_set_);
  }
  if (kind_ == mole_kind) {
    build_arrive_animation();
    build_leave_animation();
  }
  shadow_ = std::make_shared<Shadow>(this, kind_, world_->image_lookup());
  const ImageLookup images = world_->image_lookup();
  mark_image_ = images ? images(image_group, "root/bug/target") : nullptr;
}

void Bug::load_animation_set(const std::string& animation, AnimationSet& set) {
  CreatureImages& strips = world_->creature_images(animation);
  // The folder only matters for the kind's first request: its strips are kept.
  std::string folder;
  if (!strips.has(kind_))
    folder = tandel::TandelPropertyHolder(bug_group(kind_), true).value("folder", kind_);
  const CreatureImages::Images& images = strips.images(kind_, folder);
  // Each direction gets a fresh spot, even one without a picture, so a direction in range never
  // meets a null spot. The new spots start from the beginning.
  set.assign(CreatureImages::direction_count, nullptr);
  for (std::size_t code = 0; code < set.size(); ++code) {
    set[code] = std::make_shared<tandel::AnimationSpot>();
    setup_animation(*set[code], code < images.size() ? images[code] : nullptr, kind_, animation);
  }
}

// The mover's position is the middle of the picture, while the spot wants its top left corner: at
// (100.7, 80.2) a 40 x 30 frame goes to (80, 65).
void Bug::centre_spot(tandel::AnimationSpot& spot) const {
  const math::Dimensions2<int> frame = spot.dimensions();
  spot.set_position({truncated(mover_.position().x()) - frame.width() / 2,
                     truncated(mover_.position().y()) - frame.height() / 2});
}

// Shortens the play time by the world's and the bug's speed: 2 s with factors 1 and 2 becomes 1 s.
// The timing is looked up for the kind passed in, not for kind_. The negated test below also turns
// NaN into 0.
void Bug::setup_animation(tandel::AnimationSpot& spot, Quib::MemoryImage* image,
                          const std::string& kind, const std::string& animation) {
  spot.set_image(image);
  centre_spot(spot);
  const CreatureImages::Timing& timing = world_->creature_images(animation).timing(kind);
  float play_time = timing.play_time;
  const float divisor = world_->bug_time_k() * speed_factor_;
  // A zero factor would make the animation endless; it keeps its own time.
  if (divisor > 0.0f) play_time = play_time / world_->bug_time_k() / speed_factor_;
  // An hour at most: the spot counts in whole milliseconds.
  if (!(play_time >= 0.0f)) play_time = 0.0f;
  if (play_time > max_play_time) play_time = max_play_time;
  spot.set_play_time(play_time);
  spot.set_loop(timing.loop);
  if (timing.additive) spot.set_additive();
  spot.play();
}

void Bug::build_arrive_animation() {
  const ImageLookup images = world_->image_lookup();
  arrive_spot_ = std::make_shared<tandel::AnimationSpot>();
  setup_animation(*arrive_spot_, images ? images(image_group, "root/krot/arrive") : nullptr,
                  mole_kind, "arrive");
  // The last frame stays visible until tick() notices that the rise has ended.
  arrive_spot_->set_hide_when_finished(false);
  // One spot serves all directions, so turning does not restart the rise.
  arrive_set_.assign(CreatureImages::direction_count, arrive_spot_);
}

// Uses the strip and timing of the rise, but starts at its end. The time can be set only after
// setup_animation() has fixed the play time.
void Bug::build_leave_animation() {
  const ImageLookup images = world_->image_lookup();
  leave_spot_ = std::make_shared<tandel::AnimationSpot>();
  setup_animation(*leave_spot_, images ? images(image_group, "root/krot/arrive") : nullptr,
                  mole_kind, "arrive");
  leave_spot_->set_loop(false);
  leave_spot_->set_direction(1);
  leave_spot_->set_time(leave_spot_->play_time());
  leave_set_.assign(CreatureImages::direction_count, leave_spot_);
}

tandel::AnimationSpot* Bug::spot_at(const AnimationSet& set, int direction) {
  if (direction < 0 || static_cast<std::size_t>(direction) >= set.size()) return nullptr;
  return set[static_cast<std::size_t>(direction)].get();
}

// The order of the tests is the priority: rising and sinking come before a hit, and a hit before
// the rest unless the bug is steady. The turning set needs life of exactly 0, which hit() ensures
// by clamping. Otherwise carrying wins over walking, and walking over eating.
const Bug::AnimationSet& Bug::current_animation_set() const {
  if (mover_.arriving()) return arrive_set_;
  if (mover_.leaving()) return leave_set_;
  if (hit_showing_ && !steady_) return hit_set_;
  if (life_ != 0.0f || reincarnation_set_.empty()) {
    if (mover_.carrying()) return stolen_set_;
    if (!mover_.path().empty()) return move_set_;
    if (mover_.attacking()) return eat_set_;
    return stand_set_;
  }
  return reincarnation_set_;
}

tandel::AnimationSpot* Bug::current_spot() const {
  return spot_at(current_animation_set(), mover_.direction());
}

// At life 0 a bug with a next kind stays alive as long as its turning animation plays; without one
// it is dead at once.
bool Bug::is_dead() const {
  if (life_ > 0.0f) return false;
  const tandel::AnimationSpot* spot = spot_at(reincarnation_set_, mover_.direction());
  return reincarnation_set_.empty() || !spot || !spot->is_playing();
}

void Bug::tick(float dt) {
  // A missing spot counts as finished, so the mole cannot stay stuck in the rise. The spot is
  // built anew to be ready for another rise.
  if (mover_.arriving() && (!arrive_spot_ || !arrive_spot_->is_playing())) {
    mover_.set_arriving(false);
    build_arrive_animation();
  }
  if (mover_.leaving() && (!leave_spot_ || !leave_spot_->is_playing())) {
    build_leave_animation();
    // From here on is_gone() is true; the rest of the tick is skipped.
    gone_ = true;
    return;
  }
  if (hit_pending_) {
    hit_showing_ = true;
    hit_pending_ = false;
  }
  // A bug showing a hit stands still until the overlay ends, but a steady one walks on.
  if ((!hit_showing_ || steady_) && life_ > 0.0f) mover_.step(dt);
  if (aura_spot_) {
    aura_spot_->set_exact_position(
        {mover_.position().x() + static_cast<float>(aura_.offset().x()),
         mover_.position().y() + static_cast<float>(aura_.offset().y())});
    aura_spot_->update(dt);
  }
  // Only the current spot gets time. The turning spots are started when loaded, yet they are not
  // advanced before life is 0.
  if (tandel::AnimationSpot* spot = current_spot()) {
    spot->update(dt);
    centre_spot(*spot);
    if (hit_showing_ && !spot->is_playing()) hit_showing_ = false;
  }
  // Comes after the spot's update, so the kind changes in the same tick in which the turning
  // animation ends. Left for later, is_dead() would be true meanwhile, as life is 0 and the spot
  // has stopped.
  tandel::AnimationSpot* reincarnating = spot_at(reincarnation_set_, mover_.direction());
  if (life_ <= 0.0f && reincarnating && !reincarnating->is_playing()) {
    world_->play_sound("data/sounds/bug_changing", false);
    // A copy is needed, because set_kind() clears reincarnation_ before it reads its argument.
    const std::string next = reincarnation_;
    const int old_experience = experience_;
    const Aura old_aura = aura_;
    SpotPtr old_aura_spot = aura_spot_;
    set_kind(next);
    // Added before the aura is applied, so the aura's factor scales the sum of old and new
    // experience.
    experience_ += old_experience;
    aura_spot_ = std::move(old_aura_spot);
    apply_aura(old_aura);
    load_animations();
  }
  // Counts down once: after the timer falls to 0 or below, this block is not entered again. The
  // timer is not part of the saved record.
  if (hint_timer_ > 0.0f) {
    hint_timer_ -= dt;
    if (hint_timer_ <= 0.0f) show_hint();
  }
}

void Bug::hit(float damage, float combo_factor) {
  // A bug that is dying or turning takes no more hits, so its drops are not given twice.
  if (life_ == 0.0f) return;
  hit_pending_ = true;
  for (const SpotPtr& spot : hit_set_) {
    if (!spot) continue;
    // Stopping first makes the overlay start again when hits come quickly.
    spot->stop();
    spot->play();
  }
  life_ -= damage * combo_factor;
  if (life_ <= 0.0f) {
    hit_showing_ = false;
    life_ = 0.0f;
    // False while a turning animation is still to play; then nothing drops and tick() goes on with
    // the next kind.
    if (is_dead()) {
      const math::Point2<int> at = rounded(mover_.position());
      world_->on_bug_died(items_, at);
      // An aura with 3 draws makes three calls flagged true; one with 0 draws makes a single call
      // flagged false.
      if (aura_.prize_draws() != 0) {
        for (int i = 0; i < aura_.prize_draws(); ++i)
          world_->drop_items_for_bug(prize_factor_, at, true);
      } else {
        world_->drop_items_for_bug(prize_factor_, at, false);
      }
    }
  }
  // Raised for the fatal hit too, and with the damage before the combo factor.
  world_->raise_bug_hit(this, damage);
}

void Bug::show_target_mark() {
  // The mark stays inside the click square: radius 25 gives a range of 25, so offsets run from 0
  // to 24 and the 25 px mark ends within the 50 px side.
  const int range = 2 * click_radius_ - mark_side;
  // A click square no larger than the mark leaves it in the corner.
  const int y = range > 0 ? platform::rand() % range : 0;
  const int x = range > 0 ? platform::rand() % range : 0;
  mark_offset_ = {x, y};
  mark_shown_ = true;
}

void Bug::show_hint() {
  world_->show_hint("bug_" + std::to_string(aura_.number()), rounded(mover_.position()));
}

// Half the frame's width is added to the middle: y 200 with a frame 64 wide gives 200 + 32 - 15 =
// 217.
int Bug::draw_priority() const {
  const tandel::AnimationSpot* spot = current_spot();
  const int width = spot ? spot->dimensions().width() : 0;
  return truncated(mover_.position().y()) + width / 2 - 15;
}

void Bug::draw(Quib::Graphics& graphics) {
  if (shadow_) shadow_->draw();
  if (aura_spot_) aura_spot_->draw(graphics);
  if (tandel::AnimationSpot* spot = current_spot()) {
    // Centred again, so that the bug appears where the mover is now, even if it moved since the
    // last tick.
    centre_spot(*spot);
    spot->draw(graphics);
  }
  if (mark_shown_ && mark_image_) {
    // The offset counts from the click square's top left corner: x 300, radius 25 and offset 10
    // draw the mark at 285.
    graphics.DrawImage(
        mark_image_,
        truncated(static_cast<float>(mark_offset_.x()) + mover_.position().x() -
                  static_cast<float>(click_radius_)),
        truncated(static_cast<float>(mark_offset_.y()) + mover_.position().y() -
                  static_cast<float>(click_radius_)));
  }
}

// The order of the fields is the format, and read() has to take them in the same order.
// Animations, the shadow and the hit flags are not saved.
void Bug::write(io::OStream& out) const {
  out << record_version << kind_ << life_;
  mover_.write(out);
  out << stolen_product_ << gone_;
  aura_.write(out);
  out << steady_ << speed_factor_ << speed_ << current_speed_ << attack_ << max_life_
      << experience_ << obstacle_radius_ << click_radius_ << reincarnation_;
  io::write_container(out, items_);
  out << prize_factor_ << mark_offset_.x() << mark_offset_.y() << mark_shown_;
}

// Fields that an older record lacks keep the values the bug already has, so this is meant for a
// freshly made one. On a failure it returns early, before the animations are loaded, and the
// fields read so far stay changed.
void Bug::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version >> kind_ >> life_;
  // The kind names the bug's property groups and image folders.
  if (!check_name(in, "bug", "kind", kind_)) return;
  mover_.read(in);
  if (version >= 1) in >> stolen_product_;
  if (!check_name(in, "bug", "stolen product", stolen_product_, true)) return;
  if (version >= 2) in >> gone_;
  if (version >= 3) {
    aura_.read(in);
    // No picture is made from an aura that was only partly read.
    if (in.fail()) return;
    aura_spot_ = aura_.make_animation(world_->image_lookup());
  }
  if (version >= 4) in >> steady_;
  if (version >= 5) {
    in >> speed_factor_ >> speed_ >> current_speed_ >> attack_ >> max_life_ >> experience_ >>
        obstacle_radius_ >> click_radius_ >> reincarnation_;
    io::read_sequence(in, items_);
    in >> prize_factor_;
  }
  if (version >= 8) {
    std::int32_t x = 0, y = 0;
    in >> x >> y;
    mark_offset_ = {x, y};
  }
  // Records of version 8 hold two more flags here; they are read only to keep the stream in step.
  if (version == 8) {
    bool ignored = false;
    in >> ignored >> ignored;
  }
  if (version >= 9) in >> mark_shown_;
  if (in.fail()) return;
  // Only numbers a bug of the game's data can have.
  constexpr float most = 1.0e9f;
  // These checks come before load_animations(), which works with the speed factor.
  if (!check_range(in, "bug", "version", version, 0, 9) ||
      !check_float(in, "bug", "life", life_, -most, most) ||
      !check_float(in, "bug", "most life", max_life_, 0.0f, most) ||
      !check_float(in, "bug", "speed factor", speed_factor_, 0.0f, most) ||
      !check_float(in, "bug", "prize factor", prize_factor_, 0.0f, most) ||
      !check_range(in, "bug", "speed", speed_, 0, max_field_coordinate) ||
      !check_range(in, "bug", "current speed", current_speed_, 0, max_field_coordinate) ||
      !check_range(in, "bug", "attack", attack_, 0, max_item_count) ||
      !check_range(in, "bug", "experience", experience_, 0, max_item_count) ||
      !check_range(in, "bug", "obstacle radius", obstacle_radius_, 0, max_field_coordinate) ||
      !check_range(in, "bug", "click radius", click_radius_, 0, max_field_coordinate) ||
      !check_coordinate(in, "bug", "mark x", mark_offset_.x()) ||
      !check_coordinate(in, "bug", "mark y", mark_offset_.y()))
    return;
  // Older records take their numbers from the tree; every loaded bug needs
  // its animations, or it would be invisible and die at once.
  if (version < 5) load_parameters();
  load_animations();
}

void write_bug(io::OStream& out, const Bug& bug) { bug.write(out); }
void read_bug(io::IStream& in, Bug& bug) { bug.read(in); }

}  // namespace orvan::velmora
