/*
 * Walks the scripted player from the world map into a town and on to its farm shop. enter_town
 * waits for the map, opens the town in the running game from a scheduled callback, then acts on
 * whichever screen is on top until a town screen shows. open_farm_shop builds on it and adds the
 * click on the shop's button. Both stop at the first step that fails.
 */
#include "game/testing/town_visit.h"

#include "game/screens/comics_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/town_screen.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {

std::shared_ptr<Game> running_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

TownScreen* enter_town(GameDriver& driver, ScriptedPlayer& player, int town,
                       const std::vector<std::string>& marks, std::string& failure) {
  const std::string location = "location_" + std::to_string(town);
  if (!player.play_until([&] { return player.top_type() == "GlobalMapScreen"; }, 80)) {
    failure = "no world map: " + player.last_action();
    return nullptr;
  }
  if (running_game() == nullptr) {
    failure = "no game";
    return nullptr;
  }
  running_game()->hint_queue().set_enabled(false);
  // The callback captures locals by reference, so it has to run before this function returns; the
  // wait below gives it that time.
  driver.at(driver.tick() + 1, [&] {
    std::shared_ptr<Game> game = running_game();
    game->enable_town(location);
    game->enable_farm(location);
    for (const std::string& mark : marks) game->set_mark(mark);
    // The map is refreshed after the town is enabled, because the loop below picks its button from
    // the map's list.
    if (auto* map = player.top_as<GlobalMapScreen>()) map->refresh_locations();
  });
  if (!player.wait(5)) {
    failure = "the program ended";
    return nullptr;
  }
  // Each pass handles one top screen, and the limit of 12 keeps an unexpected screen from looping
  // forever.
  for (int i = 0; i < 12 && player.top_as<TownScreen>() == nullptr; ++i) {
    if (player.top_as<ComicsScreen>() != nullptr) {
      player.key(platform::vk::Escape, 20);
    } else if (auto* map = player.top_as<GlobalMapScreen>()) {
      // Town 5 uses index 4, so the map must list at least five towns before the click.
      if (static_cast<int>(map->towns().size()) < town) {
        failure = "the map shows " + std::to_string(map->towns().size()) + " towns";
        return nullptr;
      }
      player.click(*map->towns()[static_cast<size_t>(town - 1)]->button, 40);
    } else if (!player.wait(20)) {
      failure = "the program ended";
      return nullptr;
    }
  }
  auto* town_screen = player.top_as<TownScreen>();
  // A town screen alone is not enough: the game must also name the requested location as current.
  if (town_screen == nullptr || running_game()->current_location() != location) {
    failure = "not in " + location + ": " + player.top_type();
    return nullptr;
  }
  return town_screen;
}

ShopScreenFarm* open_farm_shop(GameDriver& driver, ScriptedPlayer& player, int town,
                               const std::vector<std::string>& marks, std::string& failure) {
  TownScreen* town_screen = enter_town(driver, player, town, marks, failure);
  if (town_screen == nullptr) return nullptr;
  player.click(town_screen->shop_screen_farm(), 30);
  auto* shop = player.top_as<ShopScreenFarm>();
  if (shop == nullptr) {
    failure = "no farm shop: " + player.top_type();
    return nullptr;
  }
  if (!player.wait(30)) {
    failure = "the program ended";
    return nullptr;
  }
  return shop;
}

}  // namespace orvan::velmora::testing
