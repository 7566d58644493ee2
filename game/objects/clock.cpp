/*
 * Slows the farm's bugs for a limited time. Level properties supply the factor and the duration, a
 * click writes the factor into the farm and starts the countdown, and the tick puts the factor
 * back to 1 once the countdown runs out. Both changes of factor are followed by a rebuild of the
 * bugs' animations.
 */
#include "game/objects/clock.h"

#include <memory>
#include <vector>

#include "game/objects/bug.h"
#include "game/world/farm.h"
#include "libs/io/factory.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

Factory<ClockItem> clock_item_factory{ClockItem::factory_name};

// The bugs take a new time factor only when they build their animations.
void rebuild_bug_animations(Farm& farm) {
  // Holds its own references, so the loop stays valid even if a rebuild changes the farm's
  // collection.
  const std::vector<std::shared_ptr<Bug>> bugs(farm.bugs().begin(), farm.bugs().end());
  for (const std::shared_ptr<Bug>& bug : bugs)
    if (bug) bug->load_animations();
}

}  // namespace

Clock::Clock(Farm* farm) : PowerUpObject(farm, kind_name) {}

Clock::~Clock() = default;

void Clock::on_level_loaded() {
  tandel::TandelPropertyHolder* p = level_properties();
  if (!p) return;
  slow_k_ = p->value_float("slow_k", 1.0f, properties::make_value_updater(&slow_k_));
  slow_time_ =
      p->value_float("max_activete_time", 1.0f, properties::make_value_updater(&slow_time_));
}

void Clock::on_action(const math::Point2<int>&) {
  Farm* farm = this->farm();
  if (!farm) return;
  farm->set_bug_time_k(slow_k_);
  // A click during a running slowdown restarts the countdown instead of adding to it: with a
  // duration of 5 and 2 left, it goes back to 5.
  slow_time_left_ = slow_time_;
  rebuild_bug_animations(*farm);
}

void Clock::on_tick(float dt) {
  slow_time_left_ -= dt;
  Farm* farm = this->farm();
  // A factor of exactly 1 means nothing is slowed, so the rebuild below runs once per slowdown and
  // not on every tick.
  if (!farm || farm->bug_time_k() == 1.0f) return;
  if (slow_time_left_ > 0) return;
  slow_time_left_ = 0;
  farm->set_bug_time_k(1.0f);
  rebuild_bug_animations(*farm);
}

PowerUpObject* ClockItem::field_object() const {
  Farm* farm = farm_();
  return farm ? &farm->clock() : nullptr;
}

}  // namespace orvan::velmora
