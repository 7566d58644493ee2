/*
 * Chooses what the helper does next. update() steps the current task and calls plan() when there
 * is none or it is done; plan() has collect_() form at most one candidate of each kind, sorts them
 * by probability and draws for each until one is taken. Only the winner's task is built, through
 * the candidate's make function. call() drops the task and leaves a flag, a suppressed kind and
 * two running timers for the next plan() to read.
 */
#include "game/objects/helper_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/objects/bug.h"
#include "game/objects/helper.h"
#include "game/objects/product.h"
#include "game/world/game_utilities.h"
#include "game/world/ridge.h"

namespace orvan::velmora {

namespace {

float distance_to(const math::Vector2<float>& from, float x, float y) {
  return std::hypot(x - from.x(), y - from.y());
}

const char* kind_sound(int kind) {
  switch (kind) {
    case helper_task_gather:
      return "data/sounds/helper_targets_product";
    case helper_task_pour:
      return "data/sounds/helper_targets_pour";
    default:
      return "data/sounds/helper_targets_bug";
  }
}

}  // namespace

HelperPlanner::HelperPlanner(Helper& helper) : helper_(&helper) {
  suppress_timer_.start();
  call_timer_.start();
}

void HelperPlanner::update(float dt) {
  // Stepping comes first, so a task that finishes in this step is replaced within the same tick.
  if (current_) current_->step(dt);
  if (!current_ && helper_->is_starving()) plan();
  if (!current_ || current_->is_done()) plan();
}

void HelperPlanner::call() {
  called_ = true;
  // current_kind_ is not reset here, so a second whistle before the next choice suppresses the
  // same kind again.
  suppressed_kind_ = current_kind_;
  suppress_timer_.start();
  call_timer_.start();
  current_.reset();
}

void HelperPlanner::collect_(HelperField& field, const WayMap::NodeIndex& start) {
  candidates_.clear();
  const math::Vector2<float>& from = helper_->position();
  constexpr float far = std::numeric_limits<float>::max();
  const std::vector<Ridge*> ridges = field.ridges();

  // Gather: a bearing plant or a product on the ground, nearest first.
  if (field.has_products_to_gather() && !field.storage_full()) {
    const std::vector<HelperField::GroundProduct> ground = field.ground_products();
    float best = far;
    HelperCandidate candidate;
    for (Ridge* ridge : ridges) {
      if (!field.has_plain_product(*ridge)) continue;
      const float d = distance_to(from, static_cast<float>(ridge->position().x()),
                                  static_cast<float>(ridge->position().y()));
      // The strict test keeps the first listed of two equally distant ridges, and its negated form
      // also turns away a distance that is not a number.
      if (!(d < best)) continue;
      best = d;
      candidate = {helper_task_gather, d, [&field, start, ridge] {
                     return std::make_shared<HelperTargetGatherProductOnVegetation>(field, start,
                                                                                    *ridge);
                   }};
    }
    // The search goes on with the best distance of the plants, so both sources yield one gather
    // candidate: with a plant at 100, a product at 40 replaces it and one at 100 does not.
    for (const HelperField::GroundProduct& item : ground) {
      if (!item.product || item.product->is_gathered()) continue;
      const float d = distance_to(from, item.position.x(), item.position.y());
      if (!(d < best)) continue;
      best = d;
      // The item is captured by value because the list is local; the copy keeps the product alive
      // until the candidates are cleared.
      candidate = {helper_task_gather, d, [&field, start, item] {
                     return std::make_shared<HelperTargetGatherProduct>(field, start, item);
                   }};
    }
    if (candidate.make) candidates_.push_back(std::move(candidate));
  }

  // Pour: the nearest thirsty plant.
  if (field.has_thirsty_vegetation()) {
    float best = far;
    HelperCandidate candidate;
    for (Ridge* ridge : ridges) {
      if (!field.has_plant(*ridge) || !field.is_thirsty(*ridge)) continue;
      const float d = distance_to(from, static_cast<float>(ridge->position().x()),
                                  static_cast<float>(ridge->position().y()));
      if (!(d < best)) continue;
      best = d;
      candidate = {helper_task_pour, d, [&field, start, ridge] {
                     return std::make_shared<HelperTargetPourVegetation>(field, start, *ridge);
                   }};
    }
    if (candidate.make) candidates_.push_back(std::move(candidate));
  }

  // Attack: the nearest bug; one dead or leaving would end the task at once.
  if (field.has_bugs()) {
    float best = far;
    HelperCandidate candidate;
    Helper* helper = helper_;
    for (const std::shared_ptr<Bug>& bug : field.bugs()) {
      if (!bug || bug->is_dead() || bug->is_leaving() || bug->is_gone()) continue;
      const float d = distance_to(from, bug->position().x(), bug->position().y());
      if (!(d < best)) continue;
      best = d;
      // The candidate never keeps the bug alive: the farm owns its bugs.
      candidate = {helper_task_attack, d,
                   [&field, helper, start,
                    weak = std::weak_ptr<Bug>(bug)]() -> std::shared_ptr<HelperTarget> {
                     std::shared_ptr<Bug> target = weak.lock();
                     if (!target) return nullptr;
                     return std::make_shared<HelperTargetAttackBug>(field, *helper, start, target);
                   }};
    }
    if (candidate.make) candidates_.push_back(std::move(candidate));
  }
}

void HelperPlanner::plan() {
  HelperField* field = helper_->farm();
  if (!field) return;
  // Returning here leaves called_ set, so the boost for the whistle is still there when the pause
  // is over.
  if (called_ && call_timer_.elapsed_ms() < call_pause_ms) return;

  const math::Vector2<float>& position = helper_->position();
  const WayMap::NodeIndex start =
      field->way_map().point_to_cell(std::round(position.x()), std::round(position.y()));
  const bool starving = helper_->is_starving();

  float p[3];
  const char* skills[3] = {"helper_product", "helper_pour", "helper_attack"};
  for (int kind = 0; kind < 3; ++kind) {
    // With both parameters at 0.1, a skill of level 2 gives 0.3.
    p[kind] =
        static_cast<float>(field->skill_level(skills[kind])) * helper_->per_level_skill_prob() +
        helper_->start_skill_prob();
  }
  if (called_) {
    for (float& value : p) value += 1.0f;
    called_ = false;
  }
  // This must follow the whistle's addition: a kind at 0.1 was raised to 1.1 and now falls to 0.
  // The range test keeps a value that names no kind of work from indexing the array.
  if (suppress_timer_.elapsed_ms() < suppress_ms && suppressed_kind_ >= 0 && suppressed_kind_ < 3)
    p[suppressed_kind_] = 0;

  collect_(*field, start);
  // The helper's own footprint must not block the grid while a new task looks for its path from
  // the start cell; occupy_cell() at the end takes it back.
  helper_->release_cell();

  // Being stable, the sort leaves full ties in the order of collection: gather, pour, attack.
  std::stable_sort(candidates_.begin(), candidates_.end(),
                   [&p](const HelperCandidate& a, const HelperCandidate& b) {
                     if (p[a.kind] != p[b.kind]) return p[a.kind] > p[b.kind];
                     return a.distance < b.distance;
                   });

  current_kind_ = helper_task_none;
  std::shared_ptr<HelperTarget> chosen;
  for (const HelperCandidate& candidate : candidates_) {
    // Each candidate gets its own draw, and the strict comparison means a probability of 0 is not
    // taken even on a draw of 0.
    if (!(p[candidate.kind] > random_unit())) continue;
    current_kind_ = candidate.kind;
    // A starving helper draws on but keeps nothing: it is going home.
    if (starving) continue;
    chosen = candidate.make();
    field->play_sound(kind_sound(candidate.kind));
    break;
  }

  if (!starving) {
    auto* walk = dynamic_cast<HelperTargetWalk*>(current_.get());
    // A stroll with cells left is kept and given one more second instead of a new path, so failed
    // draws do not make the helper change direction each time.
    if (!chosen && walk && !walk->path().empty()) {
      walk->set_time_left(1.0f);
    } else if (!chosen) {
      current_ = std::make_shared<HelperTargetWalk>(*field, start);
    } else {
      current_ = std::move(chosen);
    }
  } else {
    // The way home is prolonged in the same manner; a null or different task gives null here and
    // is replaced.
    auto* home = dynamic_cast<HelperTargetGoHome*>(current_.get());
    if (home && !home->path().empty()) {
      home->set_time_left(1.0f);
    } else {
      current_ = std::make_shared<HelperTargetGoHome>(*field, start, *helper_);
    }
  }
  helper_->occupy_cell();
}

}  // namespace orvan::velmora
