#pragma once
// A session on the game's own data for the road from the main menu into a
// game: a profile, the session's adventure screens, and stand-ins for the
// screens the map opens that a test wants to see pushed.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/redraw_checked.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/high_scores.h"
#include "game/world/user.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::velmora::testing {

// A screen that only stands in a stack; its path names what it stands for.
// Escape leaves it, running `on_leave` first (the town and the farm clear
// the game's visit as the real screens do).
class StandInScreen : public tandel::BasicScreen {
 public:
  StandInScreen(App& app, const std::string& path, std::function<void()> on_leave = {})
      : tandel::BasicScreen(app.farm_screen_system(), path), on_leave_(std::move(on_leave)) {}
  void on_escape() override {
    if (on_leave_) on_leave_();
    screen_system().pop_screen();
  }

 private:
  std::function<void()> on_leave_;
};

class RoadFixture {
 public:
  RoadFixture() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    entry_parts().make_session = [](App& app) -> std::shared_ptr<void> {
      return std::make_shared<GameSession>(&app, profiles_folder());
    };
    reset_score_tables();
    options.data = project_data_menu_first();
    // The creature kinds load on a worker: each step waits for it, so a
    // loaded machine cannot keep a road on its loading screen.
    options.wait_for_loading = true;
    // Every frame drawn by areas equals one drawn from scratch.
    options = redraw_checked(options);
  }
  ~RoadFixture() {
    set_global_map_screens({});
    driver.reset();
    entry_parts() = EntryParts();
    reset_score_tables();
  }

  // The menu is up at tick 2 with the profile "Ann" current and the
  // adventure screens installed.
  GameDriver& boot() {
    // The profile is current before the menu first looks for one.
    options.after_start_up = [this](App&) {
      GameSession& s = session();
      user->fill_missing_medals();
      s.set_user(user);
      SessionScreens screens = s.screens();
      install_adventure_screens(screens);
      s.set_screens(std::move(screens));
    };
    driver = std::make_unique<GameDriver>(options);
    if (!driver->run_to_tick(2)) throw std::runtime_error("the program ended at start-up");
    return *driver;
  }
  static GameSession& session() { return *GameSession::instance(); }
  static std::shared_ptr<Game> game() { return session().game(); }
  // The screen on top of the stack, of that type or null.
  template <typename T>
  T* top() const {
    return dynamic_cast<T*>(driver->app().farm_screen_system().top_screen());
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const StackEntry& entry : driver->stack()) out.push_back(entry.path);
    return out;
  }
  // Town, game, menu and medal stand-ins that record what the map asked for.
  void stand_in_screens() {
    GlobalMapScreens screens;
    screens.town = [this](GameSession& s, std::function<void()> enter_farm, std::function<void()>) {
      enter_farm_ = std::move(enter_farm);
      return std::make_shared<StandInScreen>(*s.app(), "stand_in/town", [&s] {
        if (s.game()) s.game()->leave_current_town();
      });
    };
    screens.open_farm_shop = [this](tandel::BasicScreen& town) {
      farm_shop_openings.push_back(town.path());
    };
    screens.game = [](GameSession& s) {
      return std::make_shared<StandInScreen>(*s.app(), "stand_in/game", [&s] {
        if (s.game()) s.game()->leave_current_farm();
      });
    };
    screens.game_menu = [](GameSession& s) {
      return std::make_shared<StandInScreen>(*s.app(), "stand_in/game_menu");
    };
    screens.gain_medal = [this](GameSession& s, const std::shared_ptr<Medal>& medal) {
      medals_announced.push_back(medal);
      return std::make_shared<StandInScreen>(*s.app(), "stand_in/medal");
    };
    set_global_map_screens(std::move(screens));
  }

  DriverOptions options;
  std::unique_ptr<GameDriver> driver;
  std::shared_ptr<User> user = std::make_shared<User>("Ann", "ann");
  std::vector<std::string> farm_shop_openings;
  std::vector<std::shared_ptr<Medal>> medals_announced;
  std::function<void()> enter_farm_;
};

}  // namespace orvan::velmora::testing
