// What the loop draws by areas while a player plays equals the same moment
// drawn from scratch: through the front end (the name form, the options,
// the menu), the map, a town's talk and its answers, the first farm day
// (the shop, hints, bugs, the clock, the day's end) and back to the map, in
// 3-D and 2-D mode. Checked after every update by the driver.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/options_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/redraw_check.h"
#include "game/testing/redraw_checked.h"
#include "game/testing/scripted_player.h"
#include "game/world/game_session.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

class RedrawPlayTest : public ::testing::TestWithParam<bool> {
 protected:
  RedrawPlayTest() {
    entry_parts() = program_entry_parts();
    options.data = project_data_menu_first();
    options.data.push_back(acceleration_config(GetParam()));
    options.wait_for_loading = true;
    options = redraw_checked(options);
  }
  ~RedrawPlayTest() override { entry_parts() = EntryParts(); }

  DriverOptions options;
};

TEST_P(RedrawPlayTest, AFirstDayDrawnByAreasEqualsOneDrawnFromScratch) {
  GameDriver game(options);
  PlayerGoals goals;
  goals.farm_ticks = 900;
  ScriptedPlayer player(game, goals);
  const auto where = [&] {
    std::ostringstream out;
    out << "top " << player.top_type() << (game.ended() ? " (ended)" : "") << "; last actions:";
    const auto& all = player.actions();
    for (size_t i = all.size() > 8 ? all.size() - 8 : 0; i < all.size(); ++i)
      out << " | " << all[i];
    return out.str();
  };

  // The name form over the menu, then the options opened and closed.
  ASSERT_TRUE(player.play_until(
      [&] { return GameSession::instance()->has_user() && player.top_type() == "MainMenuScreen"; },
      40));
  ASSERT_TRUE(player.wait(30));
  player.click(player.top_as<MainMenuScreen>()->options(), 20);
  ASSERT_EQ(player.top_type(), "OptionsScreen");
  player.click(player.top_as<OptionsScreen>()->ok(), 20);

  // The map, the town's talk, the farm's shop and its day, its end, the map.
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 200))
      << where();
  ASSERT_TRUE(player.play_until(
      [&] { return player.deeds().days_ended > 0 && player.top_type() != "ContinueDayScreen"; },
      1500))
      << where();
  ASSERT_TRUE(player.wait(60));

  std::ostringstream seen;
  for (const std::string& name : player.visited()) seen << name << " ";
  EXPECT_GT(player.deeds().bugs_seen, 0) << seen.str();
  EXPECT_GT(game.redraw_check()->checks(), 100);
}

INSTANTIATE_TEST_SUITE_P(Modes, RedrawPlayTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
