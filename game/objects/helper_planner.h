#pragma once
// The helper's choice of its next task: the nearest candidate of each kind
// of useful work, ordered by the probability the player's helper skills give
// the kind, one draw each; otherwise a stroll, or the way home when starving.
// After a whistle the helper stands 750 ms, then takes the first candidate
// for certain unless it is of the interrupted kind (suppressed for 10 s).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "game/objects/helper_tasks.h"
#include "libs/core/interval_timer.h"

namespace orvan::velmora {

class Helper;

struct HelperCandidate {
  int kind = helper_task_none;
  float distance = 0;
  std::function<std::shared_ptr<HelperTarget>()> make;
};

class HelperPlanner {
 public:
  static constexpr std::uint64_t call_pause_ms = 750;
  static constexpr std::uint64_t suppress_ms = 10000;

  explicit HelperPlanner(Helper& helper);

  // The current task steps; a new one is chosen when none is left or it is done.
  void update(float dt);
  void plan();
  // Drops the task and the candidates (they refer to the farm left).
  void clear() {
    current_.reset();
    candidates_.clear();
  }
  // Replaces the current task (debug keys and tests).
  void set_current(std::shared_ptr<HelperTarget> task) { current_ = std::move(task); }
  // The whistle: the task is dropped and its kind suppressed for a while.
  void call();

  const std::shared_ptr<HelperTarget>& current() const { return current_; }
  int current_kind() const { return current_kind_; }
  int suppressed_kind() const { return suppressed_kind_; }
  bool called() const { return called_; }
  // The candidates of the last choice, in the order they were drawn.
  const std::vector<HelperCandidate>& last_candidates() const { return candidates_; }

 private:
  void collect_(HelperField& field, const WayMap::NodeIndex& start);

  std::int32_t current_kind_ = helper_task_none;
  std::int32_t suppressed_kind_ = helper_task_none;
  IntervalTimer suppress_timer_;
  bool called_ = false;
  IntervalTimer call_timer_;
  Helper* helper_;
  std::shared_ptr<HelperTarget> current_;
  std::vector<HelperCandidate> candidates_;
};

}  // namespace orvan::velmora
