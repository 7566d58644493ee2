#include "game/app/static_objects.h"

#include <vector>

#include "game/world/game_factories.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::velmora {

namespace {

// The game's one table of stored classes; naming their types there keeps
// their units, and with them the factories, in every program that runs the
// game, before any saved game is read.
const std::vector<SavedGameClass>& saved_classes() {
  static const std::vector<SavedGameClass> classes = [] {
    std::vector<SavedGameClass> all;
    for (const GameFactoryEntry& entry : game_factories()) all.push_back({entry.name, entry.type});
    return all;
  }();
  return classes;
}

}  // namespace

std::span<const SavedGameClass> saved_game_classes() { return saved_classes(); }

std::shared_ptr<tandel::BasicScreen>& logo_screen_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}
std::shared_ptr<tandel::BasicScreen>& loading_screen_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}
std::shared_ptr<tandel::BasicScreen>& level_loading_screen_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}
std::shared_ptr<tandel::BasicScreen>& main_menu_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}
std::shared_ptr<tandel::BasicScreen>& credits_screen_holder() {
  static std::shared_ptr<tandel::BasicScreen> holder;
  return holder;
}

void release_screen_holders() {
  logo_screen_holder().reset();
  loading_screen_holder().reset();
  level_loading_screen_holder().reset();
  main_menu_holder().reset();
  credits_screen_holder().reset();
}

}  // namespace orvan::velmora
