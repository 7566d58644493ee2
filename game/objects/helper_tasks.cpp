/*
 * Gives the helper its jobs, each built around a route that the constructor searches for on the
 * walk grid. The gather and pour tasks wait in step until path_ has been used up by walking, then
 * act on the field until is_done turns true. The attack task instead strikes as soon as the bug is
 * in range, and searches again when the bug strays. The walk and go-home tasks only choose where
 * to go. Route searches pass through find_path_to, so one counter sees them.
 */
#include "game/objects/helper_tasks.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "game/objects/bug.h"
#include "game/objects/bug_mover.h"
#include "game/objects/helper.h"
#include "game/objects/product.h"
#include "game/world/game_utilities.h"
#include "game/world/ridge.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {

// Atomic, so searches made on several threads are counted correctly. A target with no free cell
// nearby adds nothing, as find_path_near returns before it reaches find_path_to.
std::atomic<long long> path_searches{0};

constexpr int goal_search_distance = 3;

// count must be above zero, as a remainder by zero is undefined; the walk task checks the grid
// size before calling.
int platform_rand_index(int count) { return platform::rand() % count; }

// Drops the fraction toward zero before the lookup, so 119.9 is looked up as 119.
WayMap::NodeIndex cell_of(const WayMap& grid, const math::Vector2<float>& position) {
  return grid.point_to_cell(std::trunc(position.x()), std::trunc(position.y()));
}

WayMap::NodeIndex cell_of(const WayMap& grid, const math::Point2<int>& point) {
  return grid.point_to_cell(static_cast<float>(point.x()), static_cast<float>(point.y()));
}

float distance(const math::Vector2<float>& a, const math::Vector2<float>& b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

}  // namespace

long long helper_path_searches() { return path_searches.load(); }

bool HelperTarget::find_path_to(const WayMap::NodeIndex& start, const WayMap::NodeIndex& goal) {
  ++path_searches;
  return WayMap::find_path(path_, field_->way_map(), start, goal);
}

bool HelperTarget::find_path_near(const WayMap::NodeIndex& start, const WayMap::NodeIndex& target) {
  WayMap::NodeIndex goal;
  // Cleared before the lookup can fail, so the early return leaves no cells of an earlier route to
  // follow.
  path_.clear();
  if (!field_->way_map().find_free_cell_near(target, goal_search_distance, goal)) return false;
  return find_path_to(start, goal);
}

// --- gather on a plant ---------------------------------------------------------

HelperTargetGatherProductOnVegetation::HelperTargetGatherProductOnVegetation(
    HelperField& field, const WayMap::NodeIndex& start, Ridge& ridge)
    : HelperTarget(field), ridge_(&ridge), icon_(field.icon("data/bugs/helper/product_icon")) {
  path_found_ = find_path_near(start, cell_of(field.way_map(), ridge.position()));
}

// has_plant is asked first, so the questions about death and products are put only for a ridge
// that has a plant.
bool HelperTargetGatherProductOnVegetation::is_done() const {
  return !path_found_ || !field_->has_plant(*ridge_) || field_->plant_dead(*ridge_) ||
         !field_->has_products(*ridge_) || field_->storage_full();
}

void HelperTargetGatherProductOnVegetation::step(float dt) {
  (void)dt;
  // An empty path can mean arrival or a failed search, and is_done tells them apart through
  // path_found_. It is asked afresh here, so storage that filled up during the walk stops the
  // gathering.
  if (!path_.empty() || is_done()) return;
  field_->gather_products(*ridge_);
}

float HelperTargetGatherProductOnVegetation::speed_factor() const {
  return field_->skill_factor("helper_product_speed");
}

// --- gather from the ground ------------------------------------------------------

HelperTargetGatherProduct::HelperTargetGatherProduct(HelperField& field,
                                                     const WayMap::NodeIndex& start,
                                                     HelperField::GroundProduct product)
    : HelperTarget(field),
      product_(std::move(product)),
      icon_(field.icon("data/bugs/helper/product_icon")) {
  // Reads the member, as the parameter has already been moved from.
  path_found_ = find_path_near(start, cell_of(field.way_map(), product_.position));
}

bool HelperTargetGatherProduct::is_done() const {
  // The null test must stay ahead of is_gathered. A product gathered by something else during the
  // walk also ends the task.
  return !path_found_ || !product_.product || product_.product->is_gathered() ||
         field_->storage_full();
}

void HelperTargetGatherProduct::step(float dt) {
  (void)dt;
  if (!path_.empty() || is_done()) return;
  field_->gather_ground_product(product_);
}

float HelperTargetGatherProduct::speed_factor() const {
  return field_->skill_factor("helper_product_speed");
}

// --- pour ------------------------------------------------------------------------

HelperTargetPourVegetation::HelperTargetPourVegetation(HelperField& field,
                                                       const WayMap::NodeIndex& start, Ridge& ridge)
    : HelperTarget(field), ridge_(&ridge), icon_(field.icon("data/bugs/helper/pour_icon")) {
  path_found_ = find_path_near(start, cell_of(field.way_map(), ridge.position()));
}

bool HelperTargetPourVegetation::is_done() const {
  return !(path_found_ && field_->has_plant(*ridge_) && field_->is_thirsty(*ridge_));
}

void HelperTargetPourVegetation::step(float dt) {
  (void)dt;
  if (!path_.empty() || is_done()) return;
  // Reached on each step after arrival until is_thirsty answers no.
  field_->pour(*ridge_);
}

float HelperTargetPourVegetation::speed_factor() const {
  return field_->skill_factor("helper_pour_speed");
}

// --- attack ----------------------------------------------------------------------

HelperTargetAttackBug::HelperTargetAttackBug(HelperField& field, Helper& helper,
                                             const WayMap::NodeIndex& start,
                                             std::shared_ptr<Bug> bug)
    : HelperTarget(field),
      helper_(&helper),
      bug_(std::move(bug)),
      icon_(field.icon("data/bugs/helper/attack_icon")) {
  aim_(start);
}

// Notes the bug's position even when the search fails, so the next search waits until the bug has
// moved more than repath_distance from there.
void HelperTargetAttackBug::aim_(const WayMap::NodeIndex& start) {
  const std::shared_ptr<Bug> bug = bug_.lock();
  if (!bug) {
    path_failed_ = true;
    return;
  }
  path_failed_ = !find_path_near(start, cell_of(field_->way_map(), bug->position()));
  last_bug_position_ = bug->position();
}

void HelperTargetAttackBug::step(float dt) {
  (void)dt;
  const std::shared_ptr<Bug> bug = bug_.lock();
  if (!bug) return;
  const WayMap& grid = field_->way_map();
  // Comes before the is_done check, so a failed path gets another try once the bug moves far
  // enough. A bug going from (100, 100) to (124, 132) has moved 40 and causes a search; a move of
  // exactly 30 does not.
  if (distance(bug->position(), last_bug_position_) > repath_distance) {
    // Taken as a copy, because aim_ clears path_. A walking helper continues from the cell it is
    // heading for, not from where it stands.
    const WayMap::NodeIndex start =
        path_.empty() ? cell_of(grid, helper_->position()) : path_.front();
    // Neither the helper nor the bug may block the search for the way between them.
    helper_->release_cell();
    bug->mover().release();
    aim_(start);
    bug->mover().occupy();
    helper_->occupy_cell();
  }
  // Cells may still be left in the path, as range alone decides. A distance equal to the attack
  // range still hits.
  if (distance(helper_->position(), bug->position()) > helper_->attack_range() || is_done() ||
      !helper_->attack_ready() || bug->is_leaving())
    return;
  const WayMap::NodeIndex own = cell_of(grid, helper_->position());
  const WayMap::NodeIndex target = cell_of(grid, bug->position());
  // Equal cells give no direction, so the helper keeps facing as before.
  if (!(own == target)) helper_->set_direction(direction_between(own, target));
  helper_->restart_attack_cooldown();
  bug->hit(helper_->attack_power() * field_->skill_factor("helper_attack"), 1.0f);
  // The local shared pointer keeps the bug alive through this call even if the field drops it.
  if (bug->is_dead()) field_->bug_killed(*bug);
}

bool HelperTargetAttackBug::is_done() const {
  // A bug taken off the field is no target, dead or not.
  const std::shared_ptr<Bug> bug = bug_.lock();
  return path_failed_ || !bug || bug->is_dead() || bug->is_leaving() || bug->is_gone();
}

float HelperTargetAttackBug::speed_factor() const {
  return field_->skill_factor("helper_attack_speed");
}

// --- walk and go home --------------------------------------------------------------

HelperTargetWalk::HelperTargetWalk(HelperField& field, const WayMap::NodeIndex& start)
    : HelperTarget(field) {
  const WayMap& grid = field.way_map();
  // Returning here leaves the path empty, which makes the task done from the start.
  if (grid.columns() <= 0 || grid.rows() <= 0) return;
  // A crowded grid may offer no free cell in 20 tries; the path then stays empty and the task ends
  // at once.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int column = platform_rand_index(grid.columns());
    const int row = platform_rand_index(grid.rows());
    if (!grid.is_free(column, row)) continue;
    find_path_to(start, {column, row});
    break;
  }
}

HelperTargetGoHome::HelperTargetGoHome(HelperField& field, const WayMap::NodeIndex& start,
                                       Helper& helper)
    : HelperTarget(field) {
  const WayMap& grid = field.way_map();
  find_path_to(start, start);
  int i = 0;
  // Scans the middle row from the highest column number downward and keeps the first cell that a
  // path reaches.
  for (; i < grid.columns(); ++i) {
    if (find_path_to(start, {grid.columns() - i, grid.rows() / 2})) break;
  }
  // A match with the start column means the helper has no further to go across, so it is marked
  // away.
  if (grid.columns() - i == start.column) helper.set_away(true);
}

}  // namespace orvan::velmora
