#pragma once
// Shared by the quest action files: one running action with its manager,
// its game and the attribute readers, and the tables of actions by topic.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/economy/quest_element.h"

namespace orvan::velmora {

class Farm;
class Game;
class QuestManager;

struct QuestActionContext {
  QuestManager& manager;
  Game& game;
  const QuestElement& action;

  // The town's name, empty without a town.
  std::string town_name() const;
  // The "location" attribute, else the town's name.
  std::string location() const;
  // The current location's farm; null on the world map.
  Farm* farm() const;

  bool text(const char* attribute, std::string& out) const {
    return action.string(attribute, out);
  }
  // Non-numbers count as 0.
  bool count(const char* attribute, std::int32_t& out) const {
    return action.integer(attribute, out);
  }
  bool flag(const char* attribute, bool& out) const { return action.boolean(attribute, out); }
  // The pieces of a ';' list; empty when the attribute is missing.
  std::vector<std::string> names(const char* attribute) const;
};

using QuestAction = void (*)(QuestActionContext& context);
using QuestActionTable = std::map<std::string, QuestAction>;

void add_game_quest_actions(QuestActionTable& table);
void add_farm_quest_actions(QuestActionTable& table);
void add_log_quest_actions(QuestActionTable& table);

}  // namespace orvan::velmora
