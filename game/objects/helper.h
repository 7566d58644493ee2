#pragma once
// The farm helper: one character per game that walks the field on its own,
// gathers products, waters thirsty plants and fights bugs. The player boosts
// it with a click, calls it back with a whistle and feeds it water; a
// helper left hungry goes home. Its parameters are "root/common/helper".
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/helper_field.h"
#include "game/objects/helper_planner.h"
#include "game/world/visual_object.h"
#include "libs/core/interval_timer.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::tandel {
class AnimationSpot;
}

namespace orvan::velmora {

class CreatureImages;

class Helper : public VisualObject {
 public:
  static constexpr std::int32_t record_version = 1;
  static constexpr const char* creature = "helper";
  static constexpr std::uint64_t boost_cooldown_ms = 15000;
  static constexpr std::uint64_t boost_length_ms = 4999;
  static constexpr std::uint64_t whistle_cooldown_ms = 1000;
  using Spots = std::vector<std::shared_ptr<tandel::AnimationSpot>>;

  // Starts the three stopwatches, reads the parameters, loads the animations.
  Helper();
  ~Helper() override;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // On and off a field. Entering feeds the helper and places it on a random
  // free cell; leaving takes its footprint and task away.
  void enter_farm(HelperField& field);
  void leave_farm();
  // Only attaches the field (a loaded game).
  void set_farm(HelperField* field) { field_ = field; }
  HelperField* farm() const { return field_; }

  // The per-tick step, called by the farm with the tick length.
  void advance(float dt);
  int draw_priority() const override;
  void update(float dt) override { (void)dt; }
  void draw(Quib::Graphics& graphics) override;

  // The player's actions.
  bool can_boost() const;
  void boost();
  bool boosted() const;
  // Starts a new hunger period at the next step.
  void feed();
  bool can_whistle() const;
  void whistle();
  // The click lies strictly within click_radius of the helper.
  bool hit_by(const math::Point2<int>& point) const;
  // A left click: feeds a hungry helper with one water item (or tells that
  // none is left), else boosts it when it can be. False when not taken.
  bool click(const math::Point2<int>& point);

  // Used by the tasks.
  bool attack_ready() const { return attack_cooldown_ <= 0; }
  void restart_attack_cooldown() { attack_cooldown_ = attack_period_; }
  void set_direction(int code);
  void release_cell();
  void occupy_cell();
  void set_away(bool away) { away_ = away; }
  void drop_task() { planner_.clear(); }

  // Queries.
  math::Vector2<float>& position() { return position_; }
  const math::Vector2<float>& position() const { return position_; }
  int direction() const { return direction_; }
  int click_radius() const { return click_radius_; }
  int radius() const { return radius_; }
  int speed() const { return speed_; }
  float attack_range() const { return attack_range_; }
  float attack_power() const { return boosted() ? attack_ * 2.0f : attack_; }
  float attack_cooldown() const { return attack_cooldown_; }
  float start_skill_prob() const { return start_skill_prob_; }
  float per_level_skill_prob() const { return per_level_skill_prob_; }
  HelperPlanner& planner() { return planner_; }
  const HelperPlanner& planner() const { return planner_; }
  float hunger() const { return hunger_left_; }
  float hunger_period() const { return hunger_period_; }
  bool is_hungry() const { return hunger_announced_; }
  bool is_starving() const { return starving_; }
  bool is_away() const { return away_; }
  int cell_object() const { return cell_object_; }
  const math::Point2<int>& icon_offset() const { return icon_offset_; }
  // "move" while a task has cells to walk, else "stand".
  const Spots& current_spots() const;
  const Spots& move_spots() const { return move_spots_; }
  const Spots& stand_spots() const { return stand_spots_; }

  // The saved record (versions 0 and 1 read). Reading loads the animations
  // again; the hunger warning and the away flag start cleared.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  void read_parameters_();
  void load_animations_();
  void load_animation_(const std::string& animation, Spots& spots);
  void walk_(float dt);
  void place_spot_(float dt);
  void new_hunger_period_();

  HelperField* field_ = nullptr;
  HelperPlanner planner_;
  IntervalTimer boost_cooldown_;
  IntervalTimer call_timer_;
  IntervalTimer boost_timer_;
  std::int32_t speed_ = 100;
  std::int32_t radius_ = 25;
  float attack_ = 1.0f;
  float attack_period_ = 0.5f;
  float attack_range_ = 75.0f;
  float start_skill_prob_ = 0.1f;
  float per_level_skill_prob_ = 0.1f;
  float attack_cooldown_ = 0;
  math::Point2<int> icon_offset_{3, -47};
  math::Vector2<float> position_{0, 0};
  std::int32_t direction_ = 1;
  std::int32_t cell_object_ = -1;
  std::int32_t hunger_min_ = 25;
  std::int32_t hunger_max_ = 70;
  float hunger_left_ = 0;
  float hunger_period_ = 0;
  bool hunger_announced_ = false;
  bool starving_ = false;
  bool away_ = false;
  Spots move_spots_;
  Spots stand_spots_;
  std::int32_t click_radius_ = 25;
  std::map<std::string, std::unique_ptr<CreatureImages>> image_sets_;
};

void write_helper(io::OStream& out, const Helper& helper);
void read_helper(io::IStream& in, Helper& helper);

}  // namespace orvan::velmora
