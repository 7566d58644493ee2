/*
 * Strikes the farm's bugs with one random damage value on a click in the active state, and raises
 * the prize factor of those struck. The base class drives it: load_level ends in on_level_loaded,
 * which reads the damage range and prize step, and on_click calls on_action. NeptunItem leads the
 * shop logic to the current farm's object.
 */
#include "game/objects/neptun.h"

#include <memory>
#include <vector>

#include "game/objects/bug.h"
#include "game/world/farm.h"
#include "game/world/game_utilities.h"
#include "libs/io/factory.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

Factory<NeptunItem> neptun_item_factory{NeptunItem::factory_name};
// A bug the neptun strikes keeps at least this much life.
constexpr float life_left = 0.1f;

}  // namespace

Neptun::Neptun(Farm* farm) : PowerUpObject(farm, kind_name) {}

Neptun::~Neptun() = default;

void Neptun::on_level_loaded() {
  tandel::TandelPropertyHolder* p = level_properties();
  if (!p) return;
  min_damage_ = p->value_int("min_damage", 0, properties::make_value_updater(&min_damage_));
  max_damage_ = p->value_int("max_damage", 0, properties::make_value_updater(&max_damage_));
  prize_k_ = p->value_float("prize_k", 1.0f, properties::make_value_updater(&prize_k_));
}

void Neptun::on_action(const math::Point2<int>&) {
  // One roll serves the whole click: a range of 2 to 6 with random_unit() at 0.5 gives 2 + 0.5 * 4
  // = 4.
  const float damage = static_cast<float>(min_damage_) +
                       random_unit() * static_cast<float>(max_damage_ - min_damage_);
  Farm* farm = this->farm();
  if (!(damage > 0) || !farm) return;
  // A copy: a struck bug's listeners may change the list.
  const std::vector<std::shared_ptr<Bug>> bugs(farm->bugs().begin(), farm->bugs().end());
  for (const std::shared_ptr<Bug>& bug : bugs) {
    if (!bug || !(bug->life() > life_left)) continue;
    // Damage 5 against life 3 becomes a hit of 2.9. The check above keeps this difference
    // positive.
    const float hit = damage >= bug->life() ? bug->life() - life_left : damage;
    bug->hit(hit, 1.0f);
    if (prize_k_ > 0) bug->set_prize_factor(bug->prize_factor() + prize_k_);
  }
}

PowerUpObject* NeptunItem::field_object() const {
  Farm* farm = farm_();
  return farm ? &farm->neptun() : nullptr;
}

}  // namespace orvan::velmora
