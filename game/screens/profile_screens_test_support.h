#pragma once
// Scenarios of the profile, save and load screens: the game's own data with
// the main menu first and a game session, as the program runs.

#include <filesystem>
#include <memory>
#include <string>

#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "tandel/controls/control.h"

namespace orvan::velmora::testing {

// The entry routine makes a session with the screens' hooks.
inline void use_session_entry() {
  entry_parts() = EntryParts();
  entry_parts().make_first_screen = make_front_end_screen;
  entry_parts().make_session = [](App& app) -> std::shared_ptr<void> {
    auto session = std::make_shared<GameSession>(&app, profiles_folder(), old_profiles_folder());
    SessionScreens screens = session->screens();
    install_new_or_continue_game_screen(screens);
    screens.message = [](GameSession& s,
                         const std::string& text_path) -> std::shared_ptr<tandel::BasicScreen> {
      return std::make_shared<MessageScreen>(*s.app(), MessageScreen::ok_button, text_path);
    };
    session->set_screens(std::move(screens));
    return session;
  };
}

inline GameSession& session() { return *GameSession::instance(); }
inline MainMenuScreen& menu() { return *dynamic_cast<MainMenuScreen*>(main_menu_holder().get()); }

// The screen at the top of the stack as that type, or null.
template <typename S>
S* top() {
  return dynamic_cast<S*>(GameSession::instance()->app()->farm_screen_system().top_screen());
}

inline void click_centre(GameDriver& game, uint64_t tick, const tandel::Control& control) {
  const math::Point2<int> at = control.absolute_position();
  const math::Dimensions2<int> size = control.dimensions();
  game.click_at(tick, at.x() + size.width() / 2, at.y() + size.height() / 2);
}

// Profiles made before the first screen comes, the last one the last player.
inline DriverOptions with_profiles(DriverOptions options, std::vector<std::string> names,
                                   std::string last = {}) {
  options.after_start_up = [names, last](App&) {
    for (const std::string& name : names) GameSession::instance()->user_manager().create_user(name);
    if (!last.empty()) GameSession::instance()->user_manager().set_last_user(last);
  };
  return options;
}

inline std::vector<std::string> stack_types(const GameDriver& game) {
  std::vector<std::string> types;
  for (const StackEntry& entry : game.stack()) types.push_back(entry.type);
  return types;
}

}  // namespace orvan::velmora::testing
