/*
 * Turns one action into bugs that arrive spread over time. Loading a level fills in the limits and
 * the list of kinds, an action draws how many bugs are owed, and each tick works that number down.
 * The end of the day cancels whatever is still owed.
 */
#include "game/objects/horn.h"

#include <vector>

#include "game/objects/bug.h"
#include "game/objects/bug_arriver.h"
#include "game/world/farm.h"
#include "game/world/game_utilities.h"
#include "libs/io/factory.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {

Factory<HornItem> horn_item_factory{HornItem::factory_name};
constexpr float call_interval = 1.0f;

}  // namespace

Horn::Horn(Farm* farm) : PowerUpObject(farm, kind_name) {}

Horn::~Horn() = default;

void Horn::on_level_loaded() {
  tandel::TandelPropertyHolder* p = level_properties();
  if (!p) return;
  min_bugs_ = p->value_int("min_bugs", 0, properties::make_value_updater(&min_bugs_));
  max_bugs_ = p->value_int("max_bugs", 0, properties::make_value_updater(&max_bugs_));
  prize_k_ = p->value_float("prize_k", 1.0f, properties::make_value_updater(&prize_k_));
  bugs_ = p->value("bugs", "", properties::make_value_updater(&bugs_));
}

void Horn::on_action(const math::Point2<int>&) {
  // Adding 0.5 before truncating rounds to nearest: with limits 2 and 5, a draw of 0.5 gives 1.5 +
  // 2 + 0.5 = 4. A new action replaces the number still owed.
  bugs_to_call_ =
      static_cast<std::int32_t>(random_unit() * static_cast<float>(max_bugs_ - min_bugs_) +
                                static_cast<float>(min_bugs_) + 0.5f);
}

void Horn::on_tick(float dt) {
  if (bugs_to_call_ <= 0) return;
  call_timer_ -= dt;
  if (call_timer_ > 0) return;
  call_timer_ = call_interval;
  // Counted down before the checks below, so a call that cannot spawn is still used up.
  --bugs_to_call_;
  std::vector<std::string> names;
  split_list(names, bugs_);
  Farm* farm = this->farm();
  if (names.empty() || !farm || !farm->bug_arriver()) return;
  const std::string& name = names[static_cast<std::size_t>(platform::rand()) % names.size()];
  const std::shared_ptr<Bug> bug = farm->bug_arriver()->spawn_at_random_position(name);
  if (bug && prize_k_ > 0) bug->set_prize_factor(bug->prize_factor() + prize_k_);
}

void Horn::on_finish_day() { bugs_to_call_ = 0; }

PowerUpObject* HornItem::field_object() const {
  Farm* farm = farm_();
  return farm ? &farm->horn() : nullptr;
}

}  // namespace orvan::velmora
