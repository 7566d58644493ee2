/*
 * Drives one bug over the walk grid, one step per tick: it checks or chooses a target, then bites
 * or steals if it is already there, and otherwise walks its path or wanders. Choosing a target and
 * wandering both fill the path and goal through the same search, and finishing that path with a
 * target starts the attack. The bug blocks cells on the shared grid through a single occupation
 * id. Code that searches or walks lifts this block first, so the bug is not in its own way, and
 * normally claims cells again afterwards.
 */
#include "game/objects/bug_mover.h"

#include <cmath>
#include <vector>

#include "game/objects/bug.h"
#include "game/objects/bug_world.h"
#include "game/world/game_utilities.h"
#include "game/world/ridge.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {

constexpr const char* attack_sound_name = "data/sounds/bug_attack";
// Saved positions lie on the field; far beyond it they are damage.
constexpr float max_coordinate = 1000000.0f;

// NaN fails as well, because its comparisons are false.
bool on_plane(float x, float y) {
  return std::fabs(x) <= max_coordinate && std::fabs(y) <= max_coordinate;
}

// Converting a float outside the int range is undefined behaviour, so large values are clamped and
// NaN becomes 0. The bounds are the floats next to the int limits, as 2147483647 itself has no
// exact float.
int to_int_saturated(float value) {
  if (!(value > -2147483520.0f)) return value != value ? 0 : -2147483647;
  if (value >= 2147483520.0f) return 2147483647;
  return static_cast<int>(value);
}

math::Point2<int> bug_mover_rounded(const math::Vector2<float>& v) {
  return {to_int_saturated(v.x() + 0.5f), to_int_saturated(v.y() + 0.5f)};
}

}  // namespace

BugMover::BugMover(Bug* bug) : bug_(bug) {}

BugMover::BugMover(Bug* bug, const math::Vector2<float>& position)
    : bug_(bug), position_(position), spawn_point_(position) {
  occupy();
}

// Uses the bug and its world to free the cells and end the sound, so both must still exist here.
BugMover::~BugMover() {
  release();
  stop_sound();
}

// An id of -1 means nothing is held, which makes a second call harmless.
void BugMover::release() {
  if (occupation_ >= 0) bug_->world().way_map().remove_object(occupation_);
  occupation_ = -1;
}

// With a path, the bug claims the cell it is heading for rather than the one it stands at, so
// others see that cell as taken before it arrives. Releasing first keeps it to one occupation.
void BugMover::occupy() {
  release();
  WayMap& grid = bug_->world().way_map();
  const math::Point2<int> at = path_.empty()
                                   ? bug_mover_rounded(position_)
                                   : grid.cell_to_point(path_.front().column, path_.front().row);
  occupation_ = grid.add_object(at, bug_->obstacle_radius());
}

void BugMover::stop_sound() {
  if (attack_sound_ >= 0) bug_->world().stop_sound(attack_sound_);
  attack_sound_ = -1;
}

BugMover::Cell BugMover::position_cell_() const {
  return bug_->world().way_map().point_to_cell(static_cast<float>(to_int_saturated(position_.x())),
                                               static_cast<float>(to_int_saturated(position_.y())));
}

BugMover::Cell BugMover::target_cell_() const {
  const math::Point2<int>& centre = target_->position();
  return bug_->world().way_map().point_to_cell(static_cast<float>(centre.x()),
                                               static_cast<float>(centre.y()));
}

bool BugMover::target_planted() const {
  return target_ && bug_->world().has_plant(*target_);
}

// A thief's target is wrong only while some plant bears its product and this one does not. When
// none bears it, the thief may go on eating an ordinary plant.
bool BugMover::target_invalid() const {
  const std::string& product = bug_->stolen_product();
  if (product.empty() || !bug_->world().any_plant_bears(product)) return false;
  return !(target_planted() && bug_->world().bears(*target_, product));
}

// The cheap test for a free cell comes first, so path_searches_ counts only searches really run.
// Success replaces path and goal together and claims cells; failure leaves the caller to occupy
// again.
bool BugMover::try_goal_(const Cell& start, const Cell& cell) {
  WayMap& grid = bug_->world().way_map();
  if (!grid.is_free(cell.column, cell.row)) return false;
  WayMap::Path found;
  ++path_searches_;
  // A failed search keeps the path the bug walks, whose first cell it holds.
  if (!WayMap::find_path(found, grid, start, cell)) return false;
  path_.assign(found.begin(), found.end());
  goal_ = grid.cell_to_point(cell.column, cell.row);
  occupy();
  return true;
}

void BugMover::choose_target() {
  BugWorld& world = bug_->world();
  const std::string& product = bug_->stolen_product();
  std::vector<Ridge*> candidates;
  std::vector<Ridge*> thief_candidates;
  for (Ridge* ridge : world.ridges()) {
    if (!ridge || !world.has_plant(*ridge)) continue;
    if (world.can_attack(*ridge)) candidates.push_back(ridge);
    if (!product.empty() && world.bears(*ridge, product)) thief_candidates.push_back(ridge);
  }
  // Plants bearing the product displace the ordinary ones completely, even those that cannot be
  // attacked.
  if (!thief_candidates.empty()) candidates = thief_candidates;
  // Nothing has been released or changed yet, so the bug keeps its path and its cells.
  if (candidates.empty()) return;
  path_searches_ = 0;
  target_ = candidates[static_cast<std::size_t>(platform::rand()) % candidates.size()];

  WayMap& grid = world.way_map();
  const Cell start = position_cell_();
  release();
  // Without a grid the edge scans below would never leave the centre.
  if (grid.columns() > 0 && grid.rows() > 0) {
    const Cell centre = target_cell_();
    const int cx = target_->position().x();
    const int cy = target_->position().y();
    const int half_w = target_->dimensions().width() / 2;
    const int half_h = target_->dimensions().height() / 2;
    const auto point = [&grid](const Cell& c) { return grid.cell_to_point(c.column, c.row); };
    // Scans run below, above, right and then left of the ridge, outward from its centre, and the
    // first reachable cell wins. Each cell is tried before the edge test, so the first one past
    // the edge still gets its chance. With the centre at y 400 and a half height of 20, a cell at
    // 420 continues the scan, while one at 440 is tried and then ends it.
    for (Cell c = centre;;) {
      ++c.row;
      if (try_goal_(start, c)) return;
      if (point(c).y() - 1 > cy + half_h) break;
    }
    for (Cell c = centre;;) {
      --c.row;
      if (try_goal_(start, c)) return;
      if (point(c).y() + 1 < cy - half_h) break;
    }
    for (Cell c = centre;;) {
      ++c.column;
      if (try_goal_(start, c)) return;
      if (point(c).x() - 1 > cx + half_w) break;
    }
    for (Cell c = centre;;) {
      --c.column;
      if (try_goal_(start, c)) return;
      if (point(c).x() + 1 < cx - half_w) break;
    }
  }
  // No side could be reached. The old path is untouched, so the cells released above are claimed
  // again.
  target_ = nullptr;
  occupy();
}

void BugMover::wander() {
  release();
  WayMap& grid = bug_->world().way_map();
  const int columns = grid.columns();
  const int rows = grid.rows();
  if (columns <= 0 || rows <= 0) return;
  path_searches_ = 0;
  // A grid of no more columns than the margin wanders over all of them.
  const int first = columns > wander_first_column ? wander_first_column : 0;
  const Cell start = position_cell_();
  for (int draw = 0; draw < wander_draws; ++draw) {
    Cell cell;
    // With 33 columns this gives 8 to 32; with 8 columns first is 0 and it gives 0 to 7.
    cell.column = platform::rand() % (columns - first) + first;
    cell.row = platform::rand() % rows;
    if (try_goal_(start, cell)) return;
  }
}

bool BugMover::place_at_target() {
  choose_target();
  if (!target_planted() || !bug_->world().can_attack(*target_)) return false;
  release();
  position_ = to_vector2f(goal_);
  // Cleared before occupy(), which would otherwise claim the first cell of the path instead of the
  // goal.
  path_.clear();
  occupy();
  direction_ = direction_between(
      bug_->world().way_map().point_to_cell(static_cast<float>(goal_.x()),
                                            static_cast<float>(goal_.y())),
      target_cell_());
  return true;
}

// While arriving, a bug never attacks, even beside its plant.
void BugMover::set_arriving(bool arriving) {
  arriving_ = arriving;
  attacking_ = !arriving_ && path_.empty() && target_planted();
}

void BugMover::step(float dt) {
  if (leaving_) return;
  BugWorld& world = bug_->world();
  if (!stole_) {
    // Checked on each step, since another bug may have eaten or robbed the plant meanwhile.
    if (!target_planted() || target_invalid()) {
      attacking_ = false;
      if (may_seek_) choose_target();
    }
    if (attacking_) {
      if (attack_sound_ < 0) attack_sound_ = world.play_sound(attack_sound_name, true);
      if (target_planted() && world.can_attack(*target_)) {
        const std::string& product = bug_->stolen_product();
        if (!product.empty() && world.bears(*target_, product)) {
          world.take_all_products(*target_);
          stole_ = true;
          carrying_ = true;
          target_ = nullptr;
          attacking_ = false;
        } else {
          // The attack value is damage per second: 4 over a step of 0.05 s takes 0.2.
          world.attack_plant(*target_, dt * static_cast<float>(bug_->attack()));
          if (world.plant_dead(*target_)) {
            target_ = nullptr;
            attacking_ = false;
          }
        }
      } else {
        attacking_ = false;
      }
      // Skips the stop_sound() below, so one loop plays on through successive bites.
      return;
    }
  }
  // Also after a theft: the loop started by the last bite must not outlive it.
  stop_sound();
  if (path_.empty()) {
    // Leaving waits for the path to end and is not undone by later steps, which return at the top.
    if (!target_ && leave_when_idle_) {
      leaving_ = true;
    } else if (may_wander_) {
      wander();
    }
    return;
  }
  walk_(dt);
}

void BugMover::walk_(float dt) {
  BugWorld& world = bug_->world();
  WayMap& grid = world.way_map();
  release();
  float distance = dt * world.bug_time_k() * static_cast<float>(bug_->speed());
  const auto to_cell = [&](const Cell& c) {
    return math::Vector2<float>::between(position_, to_vector2f(grid.cell_to_point(c.column, c.row)));
  };
  math::Vector2<float> way = to_cell(path_.front());
  float length = way.length();
  // Spends the step's distance cell by cell. With cells 20 px apart and 80 px to go, three are
  // passed and the last 20 px end exactly on the fourth, which stays in the path until the next
  // step because the comparison is strict.
  while (distance > length) {
    distance -= length;
    const Cell reached = path_.front();
    position_ = to_vector2f(grid.cell_to_point(reached.column, reached.row));
    path_.pop_front();
    if (path_.empty()) {
      position_ = to_vector2f(goal_);
      occupy();
      if (target_ && !arriving_) {
        attacking_ = true;
        direction_ = direction_between(
            grid.point_to_cell(static_cast<float>(goal_.x()), static_cast<float>(goal_.y())),
            target_cell_());
      }
      return;
    }
    direction_ = direction_between(reached, path_.front());
    // Something may have blocked the cell since the search. Dropping the target as well makes a
    // seeking bug choose afresh on its next step.
    if (!grid.is_free(path_.front().column, path_.front().row)) {
      path_.clear();
      target_ = nullptr;
      occupy();
      return;
    }
    way = to_cell(path_.front());
    length = way.length();
  }
  // A bug standing on its next cell, or one that does not move, stays put.
  if (length > 0.0f && distance > 0.0f) position_ += way.scaled(distance / length);
  occupy();
}

// The order must match read(). Target, path, goal and direction are not stored.
void BugMover::write(io::OStream& out) const {
  out << std::int32_t{4} << position_.x() << position_.y() << occupation_ << arriving_
      << spawn_point_.x() << spawn_point_.y() << stole_ << carrying_ << may_wander_ << may_seek_
      << leaving_ << leave_when_idle_;
}

// Each version appends fields to the one before, and those an older record lacks keep their
// present values. A position off the plane fails the stream before it is stored.
void BugMover::read(io::IStream& in) {
  std::int32_t version = 0;
  float x = 0.0f, y = 0.0f;
  in >> version >> x >> y >> occupation_;
  if (in.fail()) return;
  if (!on_plane(x, y)) {
    in.setstate(io::Stream::failbit);
    return;
  }
  position_.set(x, y);
  if (version >= 1) in >> arriving_;
  if (version >= 2) {
    float sx = 0.0f, sy = 0.0f;
    in >> sx >> sy >> stole_ >> carrying_;
    if (!on_plane(sx, sy)) {
      in.setstate(io::Stream::failbit);
      return;
    }
    spawn_point_.set(sx, sy);
  }
  if (version >= 3) in >> may_wander_ >> may_seek_;
  if (version >= 4) in >> leaving_ >> leave_when_idle_;
}

void write_bug_mover(io::OStream& out, const BugMover& mover) { mover.write(out); }
void read_bug_mover(io::IStream& in, BugMover& mover) { mover.read(in); }

}  // namespace orvan::velmora
