/*
 * Supplies the quest actions that change the current farm and enters them in the action table
 * under their quest names. A handler reads its arguments from the QuestActionContext and does
 * nothing when a needed argument or the farm is missing. Actions that differ only in the farm
 * operation they call share templates. quest_fill_barrels stands apart because it is also offered
 * to other code; set_barrels uses it here.
 */
#include "game/economy/quest_farm_actions.h"

#include <cstdint>
#include <memory>
#include <string>

#include "game/economy/quest_action_context.h"
#include "game/objects/bug_arriver.h"
#include "game/world/farm.h"
#include "game/world/game.h"

namespace orvan::velmora {

namespace {

void set_pests_key(QuestActionContext& c) {
  std::string key;
  if (!c.text("key", key)) return;
  Farm* farm = c.farm();
  // A farm may have no bug arriver, in which case the key is dropped.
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

// Clears one ridge for each listed name, not every ridge with that plant: with three carrot
// ridges, one "carrot" in the list leaves two.
void remove_vegetation(QuestActionContext& c) {
  Farm* farm = c.farm();
  if (!farm) return;
  for (const std::string& name : c.names("name")) {
    for (const auto& ridge : farm->ridges()) {
      if (ridge->vegetation() && ridge->vegetation()->name() == name) {
        ridge->clear_vegetation();
        // Stops at the first match; the next name searches from the first ridge again.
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
    // A name the creator does not know is skipped, and the rest of the list still runs.
    if (!plant) continue;
    c.game.add_item(plant);
    // The plant goes into the inventory before the farm is asked to plant it. If the farm refuses,
    // one is taken back, so a failed planting leaves no extra item.
    if (!farm->add_vegetation(plant)) c.game.take_items(*plant, 1);
  }
}

// The farm operation is a template argument, so each instantiation is a function of its own with
// the same signature as the handwritten handlers.
template <void (Farm::*Operation)(const std::string&)>
void for_each_plant(QuestActionContext& c) {
  Farm* farm = c.farm();
  if (!farm) return;
  for (const std::string& name : c.names("name")) (farm->*Operation)(name);
}

// An operation of the current farm, without arguments.
template <void (Farm::*Operation)()>
void on_farm(QuestActionContext& c) {
  if (Farm* farm = c.farm()) (farm->*Operation)();
}

enum class Switch { buy_well, buy_water, manual_work };

template <Switch Which>
void set_switch(QuestActionContext& c) {
  bool enable = false;
  Farm* farm = c.farm();
  // A missing flag leaves the switch as it is instead of turning it off. The flag decides the
  // direction, so "enable_buy_well" with a false flag disables buying.
  if (!c.flag("enable", enable) || !farm) return;
  switch (Which) {
    case Switch::buy_well:
      farm->set_buy_well_enabled(enable);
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
      // Filling comes after the new barrel count is set, so the fullness test sees the new
      // storage.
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
  // Both counts are required; with only one of them the ridges stay unchanged.
  if (!c.count("installed", installed) || !c.count("not_installed", not_installed) || !farm)
    return;
  farm->set_ridges(installed, not_installed);
}

}  // namespace

void quest_fill_barrels(Farm& farm) {
  Game* game = farm.game();
  if (!game) return;
  // Each turn makes a new water item and asks it whether the storage is full before giving it.
  for (;;) {
    InventoryItemPtr water = game->item_creator().create("water");
    if (!water || water->is_full(*game)) return;
    InventoryManager& inventory = game->inventory_for(*water);
    // The count before and after shows whether the item was accepted: 3 then 4 goes on, 3 then 3
    // stops. Without this the loop would never end if water were refused while is_full still said
    // no.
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
  t["add_well"] = on_farm<&Farm::add_well>;
  t["remove_well"] = on_farm<&Farm::remove_well>;
  // These five power-ups also stand in quest_power_ups, which the snapshot uses, so a new one
  // belongs in both places.
  t["add_owl"] = on_farm<&Farm::add_owl>;
  t["add_neptun"] = on_farm<&Farm::add_neptun>;
  t["add_altar"] = on_farm<&Farm::add_altar>;
  t["add_horn"] = on_farm<&Farm::add_horn>;
  t["add_clock"] = on_farm<&Farm::add_clock>;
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
