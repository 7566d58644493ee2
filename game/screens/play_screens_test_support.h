#pragma once
// The screens that come up during play, one table for the tests of what
// input does as they come up: how each comes up over the host, and the
// screen once it is up. A test adds what it presses on each.

#include <functional>
#include <memory>
#include <vector>

#include "game/economy/medal.h"
#include "game/screens/comics_screen.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/in_game_test_support.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/options_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/damage_notice.h"

namespace orvan::velmora::testing {

// A screen that comes up during play.
struct PlayScreen {
  const char* name = "";
  // A press on the host opens it (on release, as a menu button does); else
  // it opens by itself.
  bool opened_by_press = false;
  std::function<void()> open;
  // The screen once it was opened (or first seen on top), else null.
  std::function<tandel::BasicScreen*()> screen;
};

// The host with the notices installed and a point to spend, so that the
// level-up opens (and, never spent, stays due).
class PlayScreensTest : public InGameTest {
 protected:
  ~PlayScreensTest() override { day_screen.reset(); }

  GameDriver& start_play() {
    GameDriver& driver = start();
    SessionScreens screens = session->screens();
    install_notice_screen(screens);
    session->set_screens(std::move(screens));
    day_screen = std::make_shared<PlayHostScreen>(*session->app());
    game->add_experience(game->experience_levels().at(0));
    EXPECT_EQ(game->points(), 1);
    return driver;
  }

  tandel::BasicScreen* top_basic() const {
    return dynamic_cast<tandel::BasicScreen*>(session->app()->farm_screen_system().top_screen());
  }

  // The options, the name form, a medal, a notice, a hint, the level-up,
  // the day's end, the ending pictures and the game menu.
  std::vector<PlayScreen> play_screens() {
    App& app = *session->app();
    tandel::ScreenSystem& system = app.farm_screen_system();
    const auto screen_opened = [this] { return opened.get(); };
    const auto modal = [this, &system](std::shared_ptr<tandel::BasicScreen> screen) {
      opened = std::move(screen);
      system.push_modal_screen(*opened);
    };
    return {
        {"a menu opened by a press", true, [&app, modal] { modal(std::make_shared<OptionsScreen>(app)); },
         screen_opened},
        {"the name form opened by a press", true,
         [this, &system, modal] { modal(std::make_shared<NewUserScreen>(system, *session, false)); },
         screen_opened},
        {"a dialog opened by itself", false,
         [this] {
           session->user()->fill_missing_medals();
           opened = std::make_shared<GainMedalScreen>(*session,
                                                      find_medal(session->user()->medals(), "gather_product"));
           opened->push_modal_by_itself();
         },
         screen_opened},
        {"a notice", false,
         [this] {
           session->add_notice({"write_settings", "/nowhere/config_user.cfg.xml", "No space left on device"});
           session->show_next_notice();
         },
         // The session holds the notice; the test keeps it from its first sight.
         [this] {
           if (!opened && top_basic() != host.get() && top_basic() != nullptr)
             opened = std::shared_ptr<tandel::BasicScreen>(std::shared_ptr<void>(), top_basic());
           return opened.get();
         }},
        {"a hint", false, [this, modal] { modal(std::make_shared<TutorialScreen>(*session, "level_up")); },
         screen_opened},
        {"the level-up", false, [this] { ASSERT_TRUE(open_level_up_if_due(*session, *host, opened)); },
         screen_opened},
        // Over a day's screen: it closes that one too.
        {"the day's end", false,
         [this, &system] {
           system.push_screen(*day_screen);
           opened = std::make_shared<ContinueDayScreen>(*session);
           opened->push_modal_by_itself();
         },
         screen_opened},
        {"the ending pictures", false,
         [this, &app, &system] {
           opened = std::make_shared<ComicsScreen>(app, "win_var_1_comics");
           system.push_screen(*opened);
         },
         screen_opened},
        {"the game menu opened by a press", true,
         [this, modal] { modal(std::make_shared<GameMenuScreen>(*session)); }, screen_opened},
    };
  }

  // A day's screen the day's end closes with itself, under it.
  std::shared_ptr<PlayHostScreen> day_screen;
};

}  // namespace orvan::velmora::testing
