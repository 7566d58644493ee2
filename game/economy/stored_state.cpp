/*
 * Copies the game state that quests may change into one StoredState and later replays it through
 * the setters of the farm and the game. Storing raises the stored flag. Restoring lowers it, so
 * the first restore after a store replays the values and the next one takes the fallback branch.
 * Both directions walk the same location and power-up tables, so slot i has to mean the same thing
 * when it is stored and when it is restored.
 */
#include "game/economy/stored_state.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/economy/quest_actions.h"
#include "game/economy/quest_farm_actions.h"
#include "game/objects/bug_arriver.h"
#include "game/world/farm.h"
#include "game/world/game.h"

namespace orvan::velmora {

namespace {

// The position here is also the index into farm_enabled and town_enabled, so a changed order would
// hand the flags of one location to another.
constexpr std::array<const char*, QuestManager::StoredState::locations> locations = {
    "location_1", "location_2", "location_3", "location_4", "location_5"};

// The fallback of a restore without a snapshot keeps storages of this size.
constexpr int fallback_levels = 3;
// No power-up rises past level 3, so a larger stored count (a damaged
// record) adds nothing more.
constexpr std::int32_t most_power_up_adds = 3;

}  // namespace

void store_quest_state(Game& game, QuestManager::StoredState& state) {
  state.stored = true;
  if (const std::shared_ptr<Farm> farm = game.current_farm()) {
    state.barrels = farm->water_storage().installed_count();
    state.max_barrels = farm->water_storage().max_levels();
    state.boxes = farm->product_storage().installed_count();
    state.max_boxes = farm->product_storage().max_levels();
    state.has_well = farm->has_well();
    state.buy_well_enabled = farm->is_buy_well_enabled();
    state.buy_water_enabled = farm->is_buy_water_enabled();
    state.manual_work_enabled = farm->is_manual_work_enabled();
    state.installed_ridges = farm->installed_ridge_count();
    state.all_ridges = farm->ridge_total();
    state.pests_key = farm->bug_arriver() ? farm->bug_arriver()->key() : std::string();
    state.well_level = farm->well_level();
  }
  state.money = game.money();
  state.helper = game.helper() != nullptr;
  for (std::size_t i = 0; i < locations.size(); ++i) {
    state.farm_enabled[i] = game.is_farm_enabled(locations[i]);
    state.town_enabled[i] = game.is_town_enabled(locations[i]);
  }
  for (std::size_t i = 0; i < quest_power_ups.size(); ++i) {
    // The item is made only to be counted: it picks the inventory of its kind and is then looked
    // up there. A null item marks the kind as unknown, which restore can tell from a count of 0.
    const InventoryItemPtr item = game.item_creator().create(quest_power_ups[i].name);
    state.kind_known[i] = item != nullptr;
    // A kind the catalogue lacks keeps its count.
    if (item) state.kind_count[i] = game.inventory_for(*item).count_of(*item);
  }
  state.weapon_name = game.weapon_name();
}

void restore_quest_state(Game& game, QuestManager::StoredState& state) {
  const std::shared_ptr<Farm> farm = game.current_farm();
  if (!state.stored) {
    if (farm) {
      farm->product_storage().set_max_boxes(fallback_levels);
      farm->water_storage().set_max_barrels(fallback_levels);
    }
    for (const char* location : locations) game.enable_farm(location);
    for (const char* location : locations) game.enable_town(location);
    quest_set_helper(game, true);
    if (farm) {
      farm->set_buy_well_enabled(true);
      if (farm->bug_arriver()) farm->bug_arriver()->set_key("");
    }
    // The fallback leaves the money, ridges, power-ups and weapon as they are.
    return;
  }

  state.stored = false;
  if (farm) {
    farm->water_storage().set_barrels(state.barrels);
    farm->water_storage().set_max_barrels(state.max_barrels);
    farm->product_storage().set_boxes(state.boxes);
    farm->product_storage().set_max_boxes(state.max_boxes);
    if (state.has_well) {
      farm->add_well();
    } else {
      farm->remove_well();
    }
    farm->set_buy_well_enabled(state.buy_well_enabled);
    farm->set_buy_water_enabled(state.buy_water_enabled);
    farm->set_manual_work_enabled(state.manual_work_enabled);
  }
  game.set_money(state.money);
  if (farm) {
    // The snapshot has the installed and the total ridges, the setter takes installed and not
    // installed ones: 3 of 5 becomes set_ridges(3, 2).
    farm->set_ridges(state.installed_ridges, state.all_ridges - state.installed_ridges);
    if (farm->bug_arriver()) farm->bug_arriver()->set_key(state.pests_key);
  }
  quest_set_helper(game, state.helper);
  // A false flag does nothing, so a location opened after the snapshot stays open.
  for (std::size_t i = 0; i < locations.size(); ++i)
    if (state.farm_enabled[i]) game.enable_farm(locations[i]);
  for (std::size_t i = 0; i < locations.size(); ++i)
    if (state.town_enabled[i]) game.enable_town(locations[i]);
  if (farm) {
    // The removals come first so that the adds below start from none instead of piling onto what
    // the farm has now.
    for (auto remove : {&Farm::remove_owl, &Farm::remove_altar, &Farm::remove_horn,
                        &Farm::remove_neptun, &Farm::remove_clock})
      (farm.get()->*remove)();
    for (std::size_t i = 0; i < quest_power_ups.size(); ++i) {
      if (!state.kind_known[i]) continue;
      // A stored 5 gives 3 adds, a 2 gives 2, and zero or less gives none.
      const std::int32_t adds = std::min(state.kind_count[i], most_power_up_adds);
      for (std::int32_t n = 0; n < adds; ++n) (farm.get()->*quest_power_ups[i].add)();
    }
    farm->set_well_level(state.well_level);
  }
  quest_set_weapon(game, state.weapon_name);
}

}  // namespace orvan::velmora
