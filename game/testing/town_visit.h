#pragma once
// A new game's way to a later town's farm shop, as the towns' quests open
// it: on the world map the town and its farm open with the given marks set,
// the scripted player walks there by clicks (comics closed with Escape) and
// opens the farm shop by its button in the town.
//
//   GameDriver driver(options);
//   ScriptedPlayer player(driver);
//   std::string failure;
//   ShopScreenFarm* shop = open_farm_shop(driver, player, 5, {"shop_owl_1"}, failure);
#include <memory>
#include <string>
#include <vector>

#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"

namespace orvan::velmora {
class Game;
class ShopScreenFarm;
class TownScreen;
}  // namespace orvan::velmora

namespace orvan::velmora::testing {

// The running session's game; null without one.
std::shared_ptr<Game> running_game();

// "location_<town>" (1 to 5) open with its farm and `marks`, and the town
// on top; null, with the reason in `failure`, when the way failed. The
// hints of the first days are switched off on the way.
TownScreen* enter_town(GameDriver& driver, ScriptedPlayer& player, int town,
                       const std::vector<std::string>& marks, std::string& failure);

// "location_<town>" (1 to 5) open with its farm and `marks`, and its farm
// shop on top; null, with the reason in `failure`, when the way failed.
// The hints of the first days are switched off on the way.
ShopScreenFarm* open_farm_shop(GameDriver& driver, ScriptedPlayer& player, int town,
                               const std::vector<std::string>& marks, std::string& failure);

}  // namespace orvan::velmora::testing
