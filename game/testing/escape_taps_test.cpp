// Escape tapped at a steady pace in the town and on the farm opens and
// closes the game menu on every tap that comes past the double-press time
// of its run's first press; a tap within it, on the menu the first opened
// or the screen it revealed, is one with it. In 3-D and 2-D mode, through
// the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/town_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/testing/town_visit.h"
#include "game/world/game_session.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/screen_system.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

class EscapeTapsTest : public FirstDaysFixture {
 protected:
  // Escape tapped `taps` times, `apart_ms` apart, over the screen on top:
  // after each tap, whether the game menu is open, as it is and as the
  // double-press rule says it should be.
  void tap_escape(GameDriver& driver, uint64_t apart_ms, int taps, std::vector<bool>& seen,
                  std::vector<bool>& expected) {
    const uint64_t step = driver.app().update_step_ms();
    const uint64_t apart = (apart_ms + step / 2) / step;
    const uint64_t double_press = tandel::ScreenSystem::double_press_steps();
    const auto menu_open = [] { return top<GameMenuScreen>() != nullptr; };
    bool open = menu_open();
    bool run = false;
    uint64_t run_began = 0;
    const uint64_t first = driver.tick() + 1;
    for (int i = 0; i < taps; ++i) {
      const uint64_t at = first + static_cast<uint64_t>(i) * apart;
      driver.at(at, [&driver] { driver.windows().InjectKey(platform::vk::Escape, true); });
      driver.at(at + 2, [&driver] { driver.windows().InjectKey(platform::vk::Escape, false); });
      // Every tap that acts opens or closes the menu: it begins a run.
      if (!run || at - run_began >= double_press) {
        open = !open;
        run = true;
        run_began = at;
      }
      expected.push_back(open);
      ASSERT_TRUE(driver.run_to_tick(at + apart - 1));
      seen.push_back(menu_open());
    }
  }
  template <typename S>
  static S* top() {
    return dynamic_cast<S*>(GameSession::instance()->app()->farm_screen_system().top_screen());
  }
};

TEST_P(EscapeTapsTest, EveryTapPastItsRunsDoublePressTimeOpensOrClosesTheGameMenu) {
  GameDriver driver(road_options());
  ScriptedPlayer player(driver);
  std::string failure;
  TownScreen* town = enter_town(driver, player, 1, {}, failure);
  ASSERT_NE(town, nullptr) << failure;
  for (const char* where : {"the town", "the farm"}) {
    SCOPED_TRACE(where);
    if (std::string(where) == "the farm") {
      player.click(town->shop_screen_farm(), 30);
      auto* shop = player.top_as<ShopScreenFarm>();
      ASSERT_NE(shop, nullptr) << player.top_type();
      // The player plants a bed and starts the day, as a person does.
      for (int i = 0; i < 100 && top<GameScreen>() == nullptr; ++i) ASSERT_TRUE(player.act()) << player.last_action();
      ASSERT_NE(top<GameScreen>(), nullptr) << player.top_type();
      ASSERT_TRUE(driver.run_ticks(30));
    }
    tandel::BasicScreen* host = top<tandel::BasicScreen>();
    for (const uint64_t apart_ms : {300, 600, 1000}) {
      SCOPED_TRACE(std::to_string(apart_ms) + " ms apart");
      ASSERT_EQ(top<tandel::BasicScreen>(), host) << player.top_type();
      std::vector<bool> seen;
      std::vector<bool> expected;
      tap_escape(driver, apart_ms, 6, seen, expected);
      EXPECT_EQ(seen, expected);
      // Back to the screen, past the last run's time.
      ASSERT_TRUE(driver.run_ticks(30));
      if (top<GameMenuScreen>() != nullptr) player.key(platform::vk::Escape, 30);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, EscapeTapsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
