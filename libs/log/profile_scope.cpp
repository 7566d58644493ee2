/*
 * Builds a tree of measured times from nested scopes. Entering hangs a scope under the one current
 * at that moment and starts its clock last; leaving adds the time to the node and makes the parent
 * current again. Scopes must therefore end in the reverse order of their start. The cost of the
 * bookkeeping is gathered apart from the measured time, and the first scope of the run calibrates
 * it.
 */
#include "libs/log/profile_scope.h"

namespace orvan {
namespace {

ProfileScope* g_current_scope = nullptr;
bool g_calibrated = false;
uint64_t g_scope_overhead = 0;

const char calibration_name[] = "one_profile_time_measure";
constexpr int calibration_rounds = 100;

}  // namespace

std::map<const char*, ProfileNode>& profile_roots() {
  static std::map<const char*, ProfileNode> roots;
  return roots;
}

ProfileScope* current_profile_scope() { return g_current_scope; }

uint64_t profile_scope_overhead() { return g_scope_overhead; }

ProfileScope::ProfileScope(const char* name) : name_(name) {
  timer_.start(0);
  enter();
}

ProfileScope::~ProfileScope() { leave(); }

void ProfileScope::enter() {
  if (entered_) return;
  ProfileTimer cost;
  cost.start(0);

  parent_ = g_current_scope;
  g_current_scope = this;
  // std::map never moves its elements, so node_ stays valid while other scopes are added.
  node_ = parent_ != nullptr ? &parent_->node_->children[name_] : &profile_roots()[name_];
  node_->scope = this;

  if (!g_calibrated) {
    // Set before the loop, or the scopes made there would calibrate in turn without end. They see
    // an overhead of 0 and record only what they measure themselves; with a total of 5000 and 3000
    // of it recorded, each of the 100 rounds missed 20.
    g_calibrated = true;
    g_scope_overhead = 0;
    ProfileTimer calibration;
    calibration.start(0);
    for (int i = 0; i < calibration_rounds; ++i) ProfileScope measure(calibration_name);
    uint64_t total = calibration.elapsed();
    uint64_t inner = node_->children[calibration_name].overhead;
    // The inner cost is part of the total; a clock that stood still must not wrap.
    g_scope_overhead = total > inner ? (total - inner) / calibration_rounds : 0;
  }

  ++node_->count;
  entered_ = true;
  node_->overhead += g_scope_overhead + cost.elapsed();
  timer_.restart(0);
}

uint64_t ProfileScope::leave() {
  ProfileTimer cost;
  cost.start(0);
  if (entered_) {
    node_->time += timer_.elapsed();
    node_->scope = nullptr;
    g_current_scope = parent_;
    entered_ = false;
  }
  uint64_t spent = cost.elapsed();
  if (node_ != nullptr) node_->overhead += spent;
  return spent;
}

}  // namespace orvan
