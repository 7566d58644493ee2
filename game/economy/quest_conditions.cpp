/*
 * Looks up a condition element's name in a table of functions and returns what the matching
 * function finds in the game. A function that needs attributes returns false when one is missing.
 * Three of the four conditions ask about the present state, while day_delay also depends on the
 * day recorded when its id was first asked.
 */
#include "game/economy/quest_conditions.h"

#include <cstdint>
#include <map>
#include <string>

#include "game/economy/quest_actions.h"
#include "game/economy/quest_element.h"
#include "game/economy/quest_manager.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "platform/message_box.h"

namespace orvan::velmora {

namespace {

using Condition = bool (*)(QuestManager& manager, Game& game, const QuestElement& condition);

// Money is compared directly. For other names an item is created just to find the inventory that
// holds its kind and to count it there, so a name outside the catalogue fails even with a count of
// 0.
bool have_items(QuestManager&, Game& game, const QuestElement& condition) {
  // The debug key is asked before the attributes are read.
  if (quest_debug_on() && quest_debug_key_held()) return true;
  std::string name;
  std::int32_t count = 0;
  if (!condition.string("name", name) || !condition.integer("count", count)) return false;
  if (name == "money") return game.money() >= count;
  if (!game.item_creator().has(name)) return false;
  const InventoryItemPtr item = game.item_creator().create(name);
  return item && game.inventory_for(*item).count_of(*item) >= count;
}

// Asking can change state, since holds records the day for a new id. Both attributes are read
// first, so an incomplete condition records nothing.
bool day_delay(QuestManager& manager, Game& game, const QuestElement& condition) {
  std::int32_t delay = 0;
  std::string id;
  if (!condition.integer("delay", delay) || !condition.string("id", id)) return false;
  return manager.day_delays().holds(id, delay, game.day());
}

bool have_mark(QuestManager&, Game& game, const QuestElement& condition) {
  std::string mark;
  return condition.string("mark", mark) && game.has_mark(mark);
}

bool have_empty_ridge(QuestManager&, Game& game, const QuestElement&) {
  const std::shared_ptr<Farm> farm = game.current_farm();
  return farm && farm->has_empty_ridge();
}

const std::map<std::string, Condition>& condition_table() {
  static const std::map<std::string, Condition> table = {
      {"have_items", have_items},
      {"day_delay", day_delay},
      {"have_mark", have_mark},
      {"have_empty_ridge", have_empty_ridge},
  };
  return table;
}

}  // namespace

bool check_quest_condition(QuestManager& manager, const QuestElement& condition) {
  const auto found = condition_table().find(condition.name());
  if (found == condition_table().end()) {
    platform::MessageBoxRequest box;
    box.text = condition.name();
    box.caption = "Can't find quest condition";
    (void)platform::ShowMessageBox(box);
    return false;
  }
  // Without a game no condition holds, and the functions can rely on a valid reference.
  Game* game = manager.game();
  return game && found->second(manager, *game, condition);
}

bool is_quest_condition(const std::string& name) { return condition_table().count(name) != 0; }

}  // namespace orvan::velmora
