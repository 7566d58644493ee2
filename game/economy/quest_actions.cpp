/*
 * Turns quest actions from the data into calls on the game. An action's name selects a function
 * from a table that is built once from three topic groups; the function gets the manager, game and
 * action in one context, reads its attributes and changes the game. QuestManager reaches this
 * through the handlers set by install_quest_handlers, which must run before it can dispatch here.
 * The debug and text helpers use the installed services first and have their own fallback when a
 * callback is not set.
 */
#include "game/economy/quest_actions.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "game/economy/medal.h"
#include "game/economy/quest_action_context.h"
#include "game/economy/quest_conditions.h"
#include "game/economy/quest_contract.h"
#include "game/economy/quest_manager.h"
#include "game/economy/stored_state.h"
#include "game/economy/town.h"
#include "game/objects/helper.h"
#include "game/objects/weapon.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/record_checks.h"
#include "game/world/user.h"
#include "libs/core/text_conversion.h"
#include "platform/message_box.h"
#include "platform/warning.h"
#include "platform/window_service.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

namespace {

// The virtual key code of the letter D.
constexpr int debug_key = 68;

// A local static is created on first use, so it exists whenever the first caller arrives. It
// starts without callbacks, which leaves the fallbacks in force until set_quest_services replaces
// it.
QuestServices& services() {
  static QuestServices installed;
  return installed;
}

// --- items and money ------------------------------------------------------------------

void enable_bug_item(QuestActionContext& c) {
  std::string item;
  std::int32_t count = 0;
  // Both attributes are required here, whereas add_items and remove_items take a missing count as
  // 1.
  if (c.text("item", item) && c.count("count", count)) c.game.enable_bug_item(item, count);
}

void reset_bug_item(QuestActionContext& c) {
  std::string item;
  if (c.text("item", item)) c.game.reset_bug_item(item);
}

void add_items(QuestActionContext& c) {
  std::string name;
  if (!c.text("name", name)) return;
  std::int32_t count = 1;
  (void)c.count("count", count);
  // Money is handled before the range check, because it is a single sum and creates no objects. A
  // count of -50 therefore reaches add_money as it is.
  if (name == "money") {
    c.game.add_money(count);
    return;
  }
  // Each item is made one by one: a count beyond any inventory is a fault
  // of the quest's data, not a reason to fill the memory.
  if (count < 0 || count > max_item_count) {
    platform::Warn("Quest action add_items: count " + std::to_string(count) + " of \"" + name +
                   "\" is outside 0.." + std::to_string(max_item_count));
    return;
  }
  // Every pass creates a separate item, so each add_item call gets its own instance. A count of 0
  // adds nothing.
  for (std::int32_t i = 0; i < count; ++i) {
    InventoryItemPtr item = c.game.item_creator().create(name);
    // A name the catalogue does not know gives nothing.
    if (!item) return;
    c.game.add_item(item);
  }
}

void remove_items(QuestActionContext& c) {
  if (!c.action.attributes().count("name")) return;
  std::int32_t count = 1;
  (void)c.count("count", count);
  // One count applies to every name in the list: "a;b" with a count of 2 asks for two of each.
  for (const std::string& name : c.names("name")) {
    if (name == "money") {
      c.game.add_money(-count);
    } else if (InventoryItemPtr item = c.game.item_creator().create(name)) {
      // The created item only tells take_items what to look for. An unknown name creates none and
      // is skipped, and the loop goes on with the next.
      c.game.take_items(*item, count);
    }
    c.game.refresh_inventories();
  }
}

void set_money(QuestActionContext& c) {
  // Starting from the current money makes an action without a count set the same amount again
  // instead of clearing it.
  std::int32_t count = c.game.money();
  (void)c.count("count", count);
  c.game.set_money(count);
}

// --- locations and marks -----------------------------------------------------------------

template <void (Game::*Operation)(const std::string&)>
void for_each_location(QuestActionContext& c) {
  // The operation is a template argument, so each instance is an ordinary function that fits the
  // QuestAction pointer in the table, and one loop serves farms and towns alike.
  for (const std::string& name : c.names("name")) (c.game.*Operation)(name);
}

void set_mark(QuestActionContext& c) {
  std::string mark;
  if (c.text("mark", mark)) c.game.set_mark(mark);
}

void reset_mark(QuestActionContext& c) {
  std::string mark;
  if (c.text("mark", mark)) c.game.reset_mark(mark);
}

void set_mark_if_mark(QuestActionContext& c) {
  std::string condition_mark;
  std::string mark;
  // Both attributes must be present before any mark is looked at; the second mark is then set only
  // if the first is already there.
  if (!c.text("condition_mark", condition_mark) || !c.text("mark", mark)) return;
  if (c.game.has_mark(condition_mark)) c.game.set_mark(mark);
}

// --- snapshot ------------------------------------------------------------------------------

void store_state(QuestActionContext& c) { store_quest_state(c.game, c.manager.stored_state()); }

void restore_state(QuestActionContext& c) {
  // Reads the same snapshot object in the manager that store_state fills, so the two actions work
  // as a pair on one manager.
  restore_quest_state(c.game, c.manager.stored_state());
}

// --- the dragon medal ------------------------------------------------------------------

// Queued when the profile's dragon medal stands below `below`; 0 stands for
// the medal's own top level.
void add_dragon_medal(Game& game, std::int32_t below) {
  User* user = Farm::profile();
  if (!user) return;
  const MedalPtr medal = find_medal(user->medals(), "dragon_medal");
  if (!medal) return;
  // With `below` at 2, a medal at level 1 is queued and one at level 2 is not. With 0 the limit is
  // max_level, so a medal already at its top is left alone.
  const std::int32_t limit = below > 0 ? below : medal->max_level();
  if (medal->level() < limit) game.queue_medal(medal->name());
}

void add_dragon_medal1(QuestActionContext& c) { add_dragon_medal(c.game, 1); }
void add_dragon_medal2(QuestActionContext& c) { add_dragon_medal(c.game, 2); }
void add_dragon_medal3(QuestActionContext& c) { add_dragon_medal(c.game, 0); }

// --- weapon and helper -------------------------------------------------------------------

void add_weapon(QuestActionContext& c) {
  std::string name;
  if (c.text("name", name)) quest_set_weapon(c.game, name);
}

void enable_helper(QuestActionContext& c) { quest_set_helper(c.game, true); }
void disable_helper(QuestActionContext& c) { quest_set_helper(c.game, false); }

const QuestActionTable& action_table() {
  // Built on the first lookup and constant afterwards, so a new action has to be added in one of
  // these three functions.
  static const QuestActionTable table = [] {
    QuestActionTable t;
    add_game_quest_actions(t);
    add_farm_quest_actions(t);
    add_log_quest_actions(t);
    return t;
  }();
  return table;
}

}  // namespace

// --- the context -----------------------------------------------------------------------

std::string QuestActionContext::town_name() const {
  return manager.town() ? manager.town()->name() : std::string();
}

std::string QuestActionContext::location() const {
  std::string location;
  // An explicit attribute wins over the town; without either the result is an empty string.
  return action.string("location", location) ? location : town_name();
}

// A borrowed pointer: ownership stays with the game's shared pointer, so use it only while the
// action runs.
Farm* QuestActionContext::farm() const { return game.current_farm().get(); }

std::vector<std::string> QuestActionContext::names(const char* attribute) const {
  return quest_names(action, attribute);
}

void add_game_quest_actions(QuestActionTable& t) {
  // The keys are the action names as the quest data spells them. After renaming one, data with the
  // old name ends in the message box of execute_quest_action.
  t["enable_bug_item"] = enable_bug_item;
  t["reset_bug_item"] = reset_bug_item;
  t["add_items"] = add_items;
  t["remove_items"] = remove_items;
  t["set_money"] = set_money;
  t["enable_farm"] = for_each_location<&Game::enable_farm>;
  t["enable_town"] = for_each_location<&Game::enable_town>;
  t["disable_farm"] = for_each_location<&Game::disable_farm>;
  t["disable_town"] = for_each_location<&Game::disable_town>;
  t["store_state"] = store_state;
  t["restore_state"] = restore_state;
  t["set_mark"] = set_mark;
  t["reset_mark"] = reset_mark;
  t["set_mark_if_mark"] = set_mark_if_mark;
  t["add_dragon_medal1"] = add_dragon_medal1;
  t["add_dragon_medal2"] = add_dragon_medal2;
  t["add_dragon_medal3"] = add_dragon_medal3;
  t["add_weapon"] = add_weapon;
  t["enable_helper"] = enable_helper;
  t["disable_helper"] = disable_helper;
}

void quest_set_helper(Game& game, bool give) {
  // The old helper leaves its farm while the game still holds it, since set_helper then replaces
  // it. Giving a helper when one exists therefore swaps in a fresh one.
  if (const std::shared_ptr<Helper>& helper = game.helper(); helper && helper->farm())
    helper->leave_farm();
  game.set_helper(give ? std::make_shared<Helper>() : nullptr);
}

void quest_set_weapon(Game& game, const std::string& name) {
  auto weapon = std::make_shared<Weapon>();
  // The weapon is handed to the game only after its name is accepted. If set_name throws, a
  // warning is given and the game keeps the weapon it had.
  try {
    weapon->set_name(name);
  } catch (const std::exception& error) {
    platform::Warn(std::string("Quest weapon: ") + error.what());
    return;
  }
  game.set_weapon(std::move(weapon));
}

// --- services ----------------------------------------------------------------------------

void set_quest_services(QuestServices installed) { services() = std::move(installed); }

// Debug mode counts as off while no callback is set.
bool quest_debug_on() { return services().debug_quests && services().debug_quests(); }

bool quest_debug_key_held() {
  // An installed callback replaces the keyboard query completely; the real key is asked only
  // without one.
  if (services().debug_key_held) return services().debug_key_held();
  return platform::Windows().IsKeyDown(debug_key);
}

std::wstring quest_text(const std::string& path) {
  // Tries the service, then the skin, and at last returns the path itself as text, so a caller
  // gets something to show even without a skin.
  if (services().text) return services().text(path);
  if (const tandel::Skin* skin = tandel::Skin::instance()) return skin->text(path);
  std::wstring text;
  string_to_wide(path, text);
  return text;
}

// --- dispatch ----------------------------------------------------------------------------

void execute_quest_action(QuestManager& manager, const QuestElement& action) {
  // The name is looked up before the game is checked, so an unknown action is reported even when
  // the manager has no game. A known action without a game is dropped silently.
  const auto found = action_table().find(action.name());
  if (found == action_table().end()) {
    platform::MessageBoxRequest box;
    box.text = action.name();
    box.caption = "Can't find quest action";
    (void)platform::ShowMessageBox(box);
    return;
  }
  Game* game = manager.game();
  if (!game) return;
  // The context holds references only and lives for this one call, so an action must not keep it.
  QuestActionContext context{manager, *game, action};
  found->second(context);
}

bool is_quest_action(const std::string& name) { return action_table().count(name) != 0; }

std::vector<std::string> quest_action_names() {
  std::vector<std::string> names;
  // The table is an ordered map, so the names come out sorted.
  for (const auto& [name, action] : action_table()) names.push_back(name);
  return names;
}

void install_quest_handlers() {
  QuestManager::set_action_handler(execute_quest_action);
  QuestManager::set_condition_handler(check_quest_condition);
}

}  // namespace orvan::velmora
