#pragma once
// The game's quest actions: what the town's quest manager does for every
// action element the quest engine leaves to it (items, money, marks,
// locations, the helper, the weapon, the farm's equipment, the quest log
// and the dragon medal). An action it does not know is shown in a message
// box captioned "Can't find quest action" and skipped.

#include <functional>
#include <string>
#include <vector>

namespace orvan::velmora {

class QuestElement;
class QuestManager;

// What the actions and conditions read from the application. An empty
// entry takes the default: quest debugging off, the D key read from the
// platform's key state, texts from the skin (the path itself without one).
struct QuestServices {
  std::function<bool()> debug_quests;
  std::function<bool()> debug_key_held;
  std::function<std::wstring(const std::string& path)> text;
};
void set_quest_services(QuestServices services);
bool quest_debug_on();
bool quest_debug_key_held();
std::wstring quest_text(const std::string& path);

// Runs the action; an unknown name shows the message box and does nothing.
void execute_quest_action(QuestManager& manager, const QuestElement& action);
// Whether the manager has an action of that name.
bool is_quest_action(const std::string& name);
// The names the manager handles, in name order.
std::vector<std::string> quest_action_names();

class Game;

// A new helper for the game, or none; a helper standing on a field leaves
// it first, so that its footprint goes with it.
void quest_set_helper(Game& game, bool give);
// A new weapon of that name becomes the game's; a name the items data
// lacks keeps the current one (with a warning).
void quest_set_weapon(Game& game, const std::string& name);

// Installs the actions and the conditions as the quest manager's handlers.
void install_quest_handlers();

}  // namespace orvan::velmora
