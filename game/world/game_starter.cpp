/*
 * Keeps one program-wide table of starter factories by mode name; an absent name or an empty
 * factory gives null, so an empty function is not called.
 */
#include "game/world/game_starter.h"

#include <map>

namespace orvan::velmora {

namespace {

std::map<std::string, GameStarterFactory>& starters() {
  static std::map<std::string, GameStarterFactory> table;
  return table;
}

}  // namespace

void register_game_starter(const std::string& name, GameStarterFactory factory) {
  starters()[name] = std::move(factory);
}

std::unique_ptr<GameStarter> create_game_starter(const std::string& name) {
  auto found = starters().find(name);
  if (found == starters().end() || !found->second) return nullptr;
  return found->second();
}

}  // namespace orvan::velmora
