#include "game/economy/quest_farm_actions.h"

#include <cstdint>
#include <memory>
#include <string>

#include "game/economy/quest_action_context.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/clock.h"
#include "game/objects/owl.h"
#include "game/objects/power_up_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"

namespace orvan::velmora {

namespace {

// The most of one power-up's items a removal takes back.
constexpr int power_up_items_taken = 3;

// The level from which a quest adds no more of a power-up.
int power_up_top_level(const std::string& kind) { return kind == Clock::kind_name ? 2 : 3; }

// The object of the kind on the farm, null for an unknown kind.
PowerUpObject* power_up_object(Farm& farm, const std::string& kind) {
  for (PowerUpObject* power_up : farm.power_ups())
    if (power_up->name() == kind) return power_up;
  return nullptr;
}

// -1 for an unknown kind.
int power_up_level(Farm& farm, const std::string& kind) {
  if (kind == Owl::kind_name) return farm.owl().level();
  const PowerUpObject* object = power_up_object(farm, kind);
  return object ? object->level() : -1;
}

void set_power_up_level(Farm& farm, const std::string& kind, int level) {
  if (kind == Owl::kind_name) {
    farm.owl().set_level(level);
    farm.owl().load_level();
  } else if (PowerUpObject* object = power_up_object(farm, kind)) {
    object->set_level(level);
    object->load_level();
  }
}

InventoryItemPtr farm_well_item(Farm& farm) {
  if (!farm.game() || farm.well_item_name().empty()) return nullptr;
  return farm.game()->item_creator().create(farm.well_item_name());
}

// --- actions ---------------------------------------------------------------------------

void set_pests_key(QuestActionContext& c) {
  std::string key;
  if (!c.text("key", key)) return;
  Farm* farm = c.farm();
  if (farm && farm->bug_arriver()) farm->bug_arriver()->set_key(key);
}

void clear_bouquets(QuestActionContext& c) {
  if (Farm* farm = c.farm()) farm->clear_bouquets();
}

void remove_all_vegetations(QuestActionContext& c) {
  Farm* farm = c.farm();
  if (!farm) return;
  for (const auto& ridge : farm->ridges())
    if (ridge->vegetation()) ridge->clear_vegetation();
}

void remove_vegetation(QuestActionContext& c) {
  Farm* farm = c.farm();
  if (!farm) return;
  for (const std::string& name : c.names("name")) {
    for (const auto& ridge : farm->ridges()) {
      if (ridge->vegetation() && ridge->vegetation()->name() == name) {
        ridge->clear_vegetation();
        break;
      }
    }
  }
}

void add_vegetation(QuestActionContext& c) {
  Farm* farm = c.farm();
  if (!farm) return;
  for (const std::string& name : c.names("name")) {
    InventoryItemPtr plant = c.game.item_creator().create(name);
    if (!plant) continue;
    c.game.add_item(plant);
    if (!farm->add_vegetation(plant)) c.game.take_items(*plant, 1);
  }
}

template <void (Farm::*Operation)(const std::string&)>
void for_each_plant(QuestActionContext& c) {
  Farm* farm = c.farm();
  if (!farm) return;
  for (const std::string& name : c.names("name")) (farm->*Operation)(name);
}

void add_well(QuestActionContext& c) {
  if (Farm* farm = c.farm()) quest_add_well(*farm);
}

void remove_well(QuestActionContext& c) {
  if (Farm* farm = c.farm()) quest_remove_well(*farm);
}

template <const char* const* Kind>
void add_power_up(QuestActionContext& c) {
  if (Farm* farm = c.farm()) quest_add_power_up(*farm, *Kind);
}

constexpr const char* owl = "owl";
constexpr const char* neptun = "neptun";
constexpr const char* altar = "altar";
constexpr const char* horn = "horn";
constexpr const char* clock = "clock";

enum class Switch { buy_well, buy_water, manual_work };

template <Switch Which>
void set_switch(QuestActionContext& c) {
  bool enable = false;
  Farm* farm = c.farm();
  if (!c.flag("enable", enable) || !farm) return;
  switch (Which) {
    case Switch::buy_well:
      quest_set_buy_well_enabled(*farm, enable);
      break;
    case Switch::buy_water:
      farm->set_buy_water_enabled(enable);
      break;
    case Switch::manual_work:
      farm->set_manual_work_enabled(enable);
      break;
  }
}

enum class Storage { max_barrels, barrels, max_boxes, boxes };

template <Storage Which>
void set_storage(QuestActionContext& c) {
  std::int32_t count = 0;
  Farm* farm = c.farm();
  if (!c.count("count", count) || !farm) return;
  switch (Which) {
    case Storage::max_barrels:
      farm->water_storage().set_max_barrels(count);
      break;
    case Storage::barrels:
      farm->water_storage().set_barrels(count);
      quest_fill_barrels(*farm);
      break;
    case Storage::max_boxes:
      farm->product_storage().set_max_boxes(count);
      break;
    case Storage::boxes:
      farm->product_storage().set_boxes(count);
      break;
  }
}

void set_ridges(QuestActionContext& c) {
  std::int32_t installed = 0;
  std::int32_t not_installed = 0;
  Farm* farm = c.farm();
  if (!c.count("installed", installed) || !c.count("not_installed", not_installed) || !farm)
    return;
  farm->set_ridges(installed, not_installed);
}

}  // namespace

// --- farm operations ---------------------------------------------------------------------

bool quest_farm_has_well(Farm& farm) {
  if (farm.well_control()) return true;
  // A well placed without a well control (a field without the controls
  // layer) is known by its item.
  InventoryItemPtr well = farm_well_item(farm);
  return well && farm.game()->inventory_for(*well).count_of(*well) > 0;
}

void quest_add_well(Farm& farm) {
  if (quest_farm_has_well(farm)) return;
  if (InventoryItemPtr well = farm_well_item(farm)) farm.game()->add_item(well);
}

void quest_remove_well(Farm& farm) {
  if (farm.well_item_name().empty() || farm.pail_name().empty() || !quest_farm_has_well(farm))
    return;
  InventoryItemPtr well = farm_well_item(farm);
  if (!well) return;
  farm.set_well_control(nullptr);
  farm.game()->take_items(*well, 1);
  farm.game()->refresh_inventories();
  farm.remove_obstacle(farm.well_item_name());
  farm.remove_obstacle(farm.pail_name());
}

void quest_set_buy_well_enabled(Farm& farm, bool enabled) {
  farm.set_buy_well_enabled(enabled);
  if (!enabled) quest_remove_well(farm);
}

void quest_add_power_up(Farm& farm, const std::string& kind) {
  Game* game = farm.game();
  if (!game) return;
  const int level = power_up_level(farm, kind);
  if (level < 0 || level >= power_up_top_level(kind)) return;
  if (InventoryItemPtr item = game->item_creator().create(kind)) game->add_item(item);
}

void quest_remove_power_up(Farm& farm, const std::string& kind) {
  Game* game = farm.game();
  if (!game) return;
  if (InventoryItemPtr item = game->item_creator().create(kind)) {
    game->take_items(*item, power_up_items_taken);
    game->refresh_inventories();
    farm.remove_obstacle(kind);
    set_power_up_level(farm, kind, 0);
  }
}

void quest_fill_barrels(Farm& farm) {
  Game* game = farm.game();
  if (!game) return;
  for (;;) {
    InventoryItemPtr water = game->item_creator().create("water");
    if (!water || water->is_full(*game)) return;
    InventoryManager& inventory = game->inventory_for(*water);
    const int before = inventory.count_of(*water);
    game->add_item(water);
    // An inventory that takes no more water ends the filling.
    if (inventory.count_of(*water) <= before) return;
  }
}

void add_farm_quest_actions(QuestActionTable& t) {
  t["set_pests_key"] = set_pests_key;
  t["clear_bouquets"] = clear_bouquets;
  t["remove_all_vegetations"] = remove_all_vegetations;
  t["remove_vegetation"] = remove_vegetation;
  t["add_vegetation"] = add_vegetation;
  t["enable_buy_vegetation"] = for_each_plant<&Farm::enable_buy_vegetation>;
  t["disable_buy_vegetation"] = for_each_plant<&Farm::disable_buy_vegetation>;
  t["add_well"] = add_well;
  t["remove_well"] = remove_well;
  t["add_owl"] = add_power_up<&owl>;
  t["add_neptun"] = add_power_up<&neptun>;
  t["add_altar"] = add_power_up<&altar>;
  t["add_horn"] = add_power_up<&horn>;
  t["add_clock"] = add_power_up<&clock>;
  t["enable_buy_well"] = set_switch<Switch::buy_well>;
  t["enable_buy_water"] = set_switch<Switch::buy_water>;
  t["enable_manual_work"] = set_switch<Switch::manual_work>;
  t["set_max_barrels"] = set_storage<Storage::max_barrels>;
  t["set_barrels"] = set_storage<Storage::barrels>;
  t["set_max_boxes"] = set_storage<Storage::max_boxes>;
  t["set_boxes"] = set_storage<Storage::boxes>;
  t["set_ridges"] = set_ridges;
}

}  // namespace orvan::velmora
