#pragma once
// A creature of the farm field: walks to plants and eats them or steals
// their products, is hit by clicks, the helper and power-ups, and dies with
// drops or turns into another kind. The mole ("krot") rises next to its
// plant and sinks back when done. Its numbers stand in "root/bugs/<kind>".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/bug_mover.h"
#include "game/world/aura.h"
#include "game/world/visual_object.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class AnimationSpot;
class TandelPropertyHolder;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Bug;
class BugWorld;

// The bug's shadow record; drawn by nobody.
struct Shadow {
  Shadow(Bug* owner, const std::string& kind, const ImageLookup& images);
  ~Shadow();
  void draw() {}

  Bug* owner = nullptr;
  Quib::MemoryImage* image = nullptr;
  math::Point2<int> offset{0, 0};
  std::shared_ptr<tandel::TandelPropertyHolder> holder;
};

class Bug : public VisualObject {
 public:
  using SpotPtr = std::shared_ptr<tandel::AnimationSpot>;
  using AnimationSet = std::vector<SpotPtr>;
  static constexpr const char* mole_kind = "krot";
  static constexpr float hint_delay = 3.0f;
  // The side of the target mark's square.
  static constexpr int mark_side = 25;

  // Empty, for reading.
  explicit Bug(BugWorld& world);
  // Stands at the position and holds its cells; init() sets it up.
  Bug(const std::string& kind, const math::Vector2<float>& position, BugWorld& world);
  ~Bug() override;
  Bug(const Bug&) = delete;
  Bug& operator=(const Bug&) = delete;

  void init();
  void set_kind(const std::string& kind);
  void load_parameters();
  void load_animations();
  void apply_aura(const Aura& aura);
  void set_stolen_product(const std::string& product);
  void set_steady(bool steady) { steady_ = steady; }
  void set_prize_factor(float factor) { prize_factor_ = factor; }

  // The field's draw list updates every drawable; bugs are ticked by the
  // farm alone, through tick(), so this does nothing.
  void update(float dt) override { (void)dt; }
  // One tick: the mole's rise and sinking, the hit overlay, the mover's step,
  // the animations, the turn into the next kind and the delayed hint.
  void tick(float dt);
  void draw(Quib::Graphics& graphics) override;
  int draw_priority() const override;

  void hit(float damage, float combo_factor);
  void show_target_mark();
  void hide_target_mark() { mark_shown_ = false; }
  void show_hint();
  void stop_attack_sound() { mover_.stop_sound(); }

  bool is_dead() const;
  bool is_gone() const { return gone_; }
  bool is_leaving() const { return mover_.leaving(); }
  const math::Vector2<float>& position() const { return mover_.position(); }
  BugWorld& world() const { return *world_; }
  BugMover& mover() { return mover_; }
  const BugMover& mover() const { return mover_; }
  const std::string& kind() const { return kind_; }
  int speed() const { return speed_; }
  int current_speed() const { return current_speed_; }
  int attack() const { return attack_; }
  int experience() const { return experience_; }
  int obstacle_radius() const { return obstacle_radius_; }
  int click_radius() const { return click_radius_; }
  float life() const { return life_; }
  float max_life() const { return max_life_; }
  const std::string& reincarnation() const { return reincarnation_; }
  const std::vector<std::string>& items() const { return items_; }
  const std::string& stolen_product() const { return stolen_product_; }
  float prize_factor() const { return prize_factor_; }
  float speed_factor() const { return speed_factor_; }
  const Aura& aura() const { return aura_; }
  const SpotPtr& aura_spot() const { return aura_spot_; }
  bool steady() const { return steady_; }
  bool hit_showing() const { return hit_showing_; }
  const math::Point2<int>& mark_offset() const { return mark_offset_; }
  bool mark_shown() const { return mark_shown_; }
  float hint_timer() const { return hint_timer_; }
  // The set the bug is drawn from now, and its spot for the bug's direction
  // (null when the set is empty).
  const AnimationSet& current_animation_set() const;
  tandel::AnimationSpot* current_spot() const;
  const AnimationSet& move_set() const { return move_set_; }
  const AnimationSet& eat_set() const { return eat_set_; }
  const AnimationSet& hit_set() const { return hit_set_; }
  const AnimationSet& stolen_set() const { return stolen_set_; }
  const AnimationSet& reincarnation_set() const { return reincarnation_set_; }
  const AnimationSet& arrive_set() const { return arrive_set_; }
  const AnimationSet& leave_set() const { return leave_set_; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  void load_animation_set(const std::string& animation, AnimationSet& set);
  void setup_animation(tandel::AnimationSpot& spot, Quib::MemoryImage* image,
                       const std::string& kind, const std::string& animation);
  void build_arrive_animation();
  void build_leave_animation();
  void centre_spot(tandel::AnimationSpot& spot) const;
  static tandel::AnimationSpot* spot_at(const AnimationSet& set, int direction);

  BugWorld* world_;
  std::string kind_;
  std::int32_t speed_ = 0;
  std::int32_t current_speed_ = 0;
  std::int32_t attack_ = 0;
  float life_ = 0.0f;
  float max_life_ = 0.0f;
  std::int32_t experience_ = 10;
  std::int32_t obstacle_radius_ = 1;
  std::int32_t click_radius_ = 1;
  std::string reincarnation_;
  float hint_timer_ = hint_delay;
  math::Point2<int> mark_offset_{0, 0};
  Aura aura_;
  bool hit_showing_ = false;
  bool hit_pending_ = false;
  bool mark_shown_ = false;
  bool steady_ = false;
  float speed_factor_ = 1.0f;
  bool gone_ = false;
  BugMover mover_;
  std::vector<std::string> items_;
  float prize_factor_ = 1.0f;
  Quib::MemoryImage* mark_image_ = nullptr;
  std::string stolen_product_;
  std::shared_ptr<Shadow> shadow_;
  AnimationSet move_set_, stand_set_, eat_set_, hit_set_, reincarnation_set_, arrive_set_,
      leave_set_, stolen_set_;
  SpotPtr arrive_spot_, leave_spot_;
  SpotPtr aura_spot_;
  std::shared_ptr<tandel::TandelPropertyHolder> holder_;
};

// The kind without a difficulty prefix ("hardcore-") and cut at the first
// character that is no letter, digit or '_'.
std::string clean_kind_name(const std::string& kind);

// A set-up bug of the kind at the position; a kind that cannot be set up is
// reported in a message box ("Can't init bug: " and the kind) and gives null.
std::unique_ptr<Bug> create_bug(const std::string& kind, const math::Vector2<float>& position,
                                BugWorld& world);

// Whether the kind's "stand" images are in the game's cache already.
bool bug_images_loaded(BugWorld& world, const std::string& kind);

void write_bug(io::OStream& out, const Bug& bug);
void read_bug(io::IStream& in, Bug& bug);

}  // namespace orvan::velmora
