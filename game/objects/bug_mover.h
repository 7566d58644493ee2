#pragma once
// A bug's feet: its place on the field, the plant it goes for, the cells it
// walks and holds on the walk grid, eating or stealing, wandering, and a
// mole's rise and sinking.
#include <cstdint>
#include <deque>

#include "game/world/way_map.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Bug;
class Ridge;

class BugMover {
 public:
  using Cell = WayMap::Cell;
  static constexpr int wander_draws = 20;
  // Wandering keeps off the field's leftmost columns where there are more.
  static constexpr int wander_first_column = 8;

  explicit BugMover(Bug* bug);
  // Placed at the point; its cells are held at once.
  BugMover(Bug* bug, const math::Vector2<float>& position);
  ~BugMover();
  BugMover(const BugMover&) = delete;
  BugMover& operator=(const BugMover&) = delete;

  void step(float dt);
  void choose_target();
  void wander();
  // Chooses a target and stands on its cell at once; false when no plant can
  // be attacked.
  bool place_at_target();
  // Attacks at once when the rise ends standing at a planted target.
  void set_arriving(bool arriving);
  void occupy();
  void release();
  void stop_sound();

  void set_may_wander(bool value) { may_wander_ = value; }
  void set_may_seek(bool value) { may_seek_ = value; }
  void set_leave_when_idle(bool value) { leave_when_idle_ = value; }

  const math::Vector2<float>& position() const { return position_; }
  const math::Vector2<float>& spawn_point() const { return spawn_point_; }
  const math::Point2<int>& goal() const { return goal_; }
  const std::deque<Cell>& path() const { return path_; }
  int direction() const { return direction_; }
  Ridge* target() const { return target_; }
  int occupation() const { return occupation_; }
  bool attacking() const { return attacking_; }
  bool arriving() const { return arriving_; }
  bool leaving() const { return leaving_; }
  bool carrying() const { return carrying_; }
  bool stole() const { return stole_; }
  bool may_wander() const { return may_wander_; }
  bool may_seek() const { return may_seek_; }
  bool leave_when_idle() const { return leave_when_idle_; }
  bool sound_playing() const { return attack_sound_ >= 0; }
  // The path searches of the last target choice or wandering.
  int path_searches() const { return path_searches_; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  bool target_invalid() const;
  bool target_planted() const;
  Cell position_cell_() const;
  Cell target_cell_() const;
  bool try_goal_(const Cell& start, const Cell& cell);
  void walk_(float dt);

  Bug* bug_;
  math::Vector2<float> position_{0.0f, 0.0f};
  math::Point2<int> goal_{0, 0};
  std::deque<Cell> path_;
  std::int32_t occupation_ = -1;
  bool attacking_ = false;
  bool arriving_ = false;
  bool leaving_ = false;
  int direction_ = 2;
  Ridge* target_ = nullptr;
  int attack_sound_ = -1;
  bool may_wander_ = true;
  bool may_seek_ = true;
  bool leave_when_idle_ = false;
  bool stole_ = false;
  bool carrying_ = false;
  math::Vector2<float> spawn_point_{0.0f, 0.0f};
  int path_searches_ = 0;
};

void write_bug_mover(io::OStream& out, const BugMover& mover);
void read_bug_mover(io::IStream& in, BugMover& mover);

}  // namespace orvan::velmora
