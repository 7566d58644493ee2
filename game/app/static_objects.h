#pragma once
// The game's process-wide objects that exist before the entry routine
// runs: the holders of the screens that are opened from outside a screen,
// and the names shared by many parts of the game.

#include <memory>
#include <span>
#include <typeinfo>

namespace orvan::tandel {
class BasicScreen;
}

namespace orvan::velmora {

// Each holds its screen while it may be shown; assigning another releases
// the one held.
std::shared_ptr<tandel::BasicScreen>& logo_screen_holder();
std::shared_ptr<tandel::BasicScreen>& loading_screen_holder();
std::shared_ptr<tandel::BasicScreen>& level_loading_screen_holder();
std::shared_ptr<tandel::BasicScreen>& main_menu_holder();
std::shared_ptr<tandel::BasicScreen>& credits_screen_holder();
// Logo, start-up loading, level loading, main menu, credits, in this order.
void release_screen_holders();

// The game mode of the adventure.
inline constexpr const char* adventure_mode = "adventure";
// The helper's property name.
inline constexpr const char* helper_name = "helper";
inline constexpr const char* quest_dialog_root = "root/quest_dialog";
inline constexpr const char* buy_shop_item_root = "root/buy_shop_item_screen/";

// A class whose objects saved games and profiles contain: the name its
// factory is registered under (the name the files store) and its type.
struct SavedGameClass {
  const char* name;
  const std::type_info* type;
};
// Every such class of the game, in the order of the files' class table.
std::span<const SavedGameClass> saved_game_classes();

}  // namespace orvan::velmora
