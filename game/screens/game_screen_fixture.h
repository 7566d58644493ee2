#pragma once
// The fixtures of tests of a farm day: the real program on the game's own
// data with a profile before the main menu; a new game of "location_1" whose
// farm is entered and whose game screen goes up over the menu.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/controls/farm_screen_controls.h"
#include "game/controls/hud_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/game_driver.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/saved_slots.h"
#include "game/world/user.h"
#include "platform/virtual_keys.h"

namespace orvan::velmora {

using testing::GameDriver;

// The program's entry with a game session on the game's own data, the main
// menu first and Ann's profile there before it.
class ProfileBeforeMenuTest : public ::testing::Test {
 protected:
  ProfileBeforeMenuTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    entry_parts().make_session = [](App& app) -> std::shared_ptr<void> {
      return std::make_shared<GameSession>(&app, profiles_folder());
    };
    options.data = testing::project_data_menu_first();
    // The creature kinds load on a worker: each step waits for it, so a
    // loaded machine sees the same ticks.
    options.wait_for_loading = true;
    // The profile is there before the main menu, which then asks for none.
    options.after_start_up = [](App&) {
      GameSession::instance()->set_user(std::make_shared<User>("Ann", "ann"));
    };
  }
  ~ProfileBeforeMenuTest() override { entry_parts() = EntryParts(); }

  testing::DriverOptions options;
};

// A farm day of location_1: a new game, its farm entered and the game
// screen pushed over the main menu.
class GameScreenTest : public ProfileBeforeMenuTest {
 protected:
  GameScreenTest() { install_farm_screen_controls(); }
  ~GameScreenTest() override {
    // The screen and the game (its hints hold screens) die before the
    // program they were pushed on.
    screen.reset();
    farm.reset();
    game.reset();
    driver_.reset();
  }
  GameDriver& start() {
    driver_ = std::make_unique<GameDriver>(options);
    return *driver_;
  }

  // The game screen goes up at tick 3; `seconds_left` shortens the day.
  void enter_farm(GameDriver& driver, float seconds_left = 0.0f,
                  const std::function<void()>& before_push = {}) {
    ASSERT_TRUE(driver.run_to_tick(2));
    GameSession& session = *GameSession::instance();
    session.saved_slots()->new_game("adventure");
    game = session.game();
    ASSERT_NE(game, nullptr);
    game->set_location("location_1");
    // As the world map opens a farm day.
    farm = game->enter_current_farm();
    ASSERT_NE(farm, nullptr);
    farm->start_new_day();
    game->finish_day();
    if (seconds_left > 0.0f && farm->time_left() > seconds_left)
      farm->update_field(farm->time_left() - seconds_left);
    if (before_push) before_push();
    driver.at(3, [this, &session] {
      screen = std::make_shared<GameScreen>(session);
      session.app()->farm_screen_system().push_screen(*screen);
    });
    ASSERT_TRUE(driver.run_to_tick(5));
    // The creature kinds of the waves may load first.
    for (int i = 0; i < 400 && is_level_loading(); ++i) ASSERT_TRUE(driver.run_ticks(1));
    ASSERT_FALSE(is_level_loading());
    ASSERT_TRUE(driver.run_ticks(2));
  }
  // The farm entered with no plant and left after a pause: back on top, the
  // screen looks for the first bloom again. The thirsty plants' hint is
  // taken as read (it would stop the farm under it).
  void empty_farm_after_a_pause(GameDriver& driver) {
    enter_farm(driver);
    for (const auto& ridge : farm->ridges())
      if (ridge) ridge->clear_vegetation();
    GameSession::instance()->user()->add_shown_hint("water");
    driver.key_at(driver.tick() + 1, platform::vk::Space);
    ASSERT_TRUE(driver.run_ticks(14));
    driver.click_at(driver.tick() + 1, 400, 300);
    ASSERT_TRUE(driver.run_ticks(3));
  }
  std::string top(GameDriver& driver) { return driver.stack().back().type; }

  testing::ScopedSoundRecorder sounds;
  std::unique_ptr<GameDriver> driver_;
  std::shared_ptr<Game> game;
  std::shared_ptr<Farm> farm;
  std::shared_ptr<GameScreen> screen;
};

}  // namespace orvan::velmora
