#pragma once
// The real program on the project's built data, driven headlessly, with a
// profile and a new adventure at a location: what the game's benchmarks
// measure their screens in. The includer defines VELMORA_DATA_DIR and
// VELMORA_DATA_TREE.

#include <functional>
#include <memory>
#include <string>

#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/built_data.h"
#include "game/testing/game_driver.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"

namespace orvan::velmora::bench {

class RunningGame {
 public:
  // Starts the program and makes the new game; `push` makes the screen to
  // measure, pushed at tick 3, and the program runs to tick 15.
  RunningGame(const std::string& location,
              const std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&)>& push) {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    entry_parts().make_session = [](App& app) -> std::shared_ptr<void> {
      return std::make_shared<GameSession>(&app, profiles_folder());
    };
    testing::DriverOptions options;
    options.data = testing::built_data_files({"xml", "data/fonts"});
    options.data.push_back(testing::quiet_loading_config());
    options.after_start_up = [](App&) {
      GameSession::instance()->set_user(std::make_shared<User>("Ann", "ann"));
    };
    driver = std::make_unique<testing::GameDriver>(options);
    (void)driver->run_to_tick(2);
    GameSession& session = *GameSession::instance();
    session.saved_slots()->new_game("adventure");
    game = session.game();
    game->set_location(location);
    make_screen_ = push;
    driver->at(3, [this, &session] {
      screen = make_screen_(session);
      if (screen) session.app()->farm_screen_system().push_screen(*screen);
    });
  }
  // Runs the program until the screen stands.
  void settle() { (void)driver->run_to_tick(15); }
  ~RunningGame() {
    // The game holds the hint screens it showed: it goes before the program.
    screen.reset();
    game.reset();
    driver.reset();
    entry_parts() = EntryParts();
  }

  std::unique_ptr<testing::GameDriver> driver;
  std::shared_ptr<Game> game;
  std::shared_ptr<tandel::BasicScreen> screen;

 private:
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&)> make_screen_;
};

}  // namespace orvan::velmora::bench
