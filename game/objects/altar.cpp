/*
 * Gives the altar its prize list and drop place from the level's properties and turns an action
 * into a dropped prize. on_level_loaded() fills the members and binds them to later edits;
 * on_action() adds offset to position, ignoring the clicked point, and passes the farm a randomly
 * chosen name, which may be empty.
 */
#include "game/objects/altar.h"

#include <vector>

#include "game/world/farm.h"
#include "game/world/game_utilities.h"
#include "libs/io/factory.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {

Factory<AltarItem> altar_item_factory{AltarItem::factory_name};

}  // namespace

Altar::Altar(Farm* farm) : PowerUpObject(farm, kind_name) {}

Altar::~Altar() = default;

void Altar::on_level_loaded() {
  tandel::TandelPropertyHolder* p = level_properties();
  if (!p) return;
  items_ = p->value("items", "", properties::make_value_updater(&items_));
  // The current value is the default here and for the position, so a level without the property
  // keeps the earlier one, while a missing item list becomes empty.
  drop_offset_ =
      p->value_offset("drop_offset", drop_offset_, properties::make_value_updater(&drop_offset_));
  drop_position_ = p->value_position("position", drop_position_,
                                     properties::make_value_updater(&drop_position_));
}

std::string Altar::choose_item() const {
  if (level() == 0) return {};
  std::vector<std::string> names;
  split_list(names, items_);
  if (names.empty()) return {};
  return names[static_cast<std::size_t>(platform::rand()) % names.size()];
}

void Altar::on_action(const math::Point2<int>&) {
  const math::Point2<int> point(drop_position_.x() + drop_offset_.x(),
                                drop_position_.y() + drop_offset_.y());
  if (Farm* farm = this->farm()) farm->drop_altar_prize(point, choose_item());
}

PowerUpObject* AltarItem::field_object() const {
  Farm* farm = farm_();
  return farm ? &farm->altar() : nullptr;
}

}  // namespace orvan::velmora
