// What the loop draws by areas while a player plays equals the same moment
// drawn from scratch: through the front end (the name form, the options,
// the menu), the map, a town's talk and its answers, a whole first farm day
// with the helper on the field (the shop, hints, bugs, the helper at work,
// the clock, the day's end) and back to the map, in 3-D and 2-D mode; and a
// whole day of the second town on the way through the game. Checked by the
// driver after every update, or every few updates and at every update where
// a control opens, closes or moves where a whole day would take too long.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/app/app.h"
#include "game/economy/quest_actions.h"
#include "game/objects/helper.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/options_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/redraw_check.h"
#include "game/testing/redraw_checked.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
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

std::shared_ptr<Game> current_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

std::string where(const GameDriver& game, const ScriptedPlayer& player) {
  std::ostringstream out;
  out << "top " << player.top_type() << (game.ended() ? " (ended)" : "");
  if (std::shared_ptr<Game> played = current_game())
    out << " at " << played->current_location() << " day " << played->day();
  out << "; last actions:";
  const auto& all = player.actions();
  for (size_t i = all.size() > 8 ? all.size() - 8 : 0; i < all.size(); ++i) out << " | " << all[i];
  return out.str();
}

// The farm's part of a first day checked at every update; the rest of a
// whole day every few updates and where a control opens, closes or moves:
// every update of a whole day took about three times as long under the
// address checker as the day alone.
constexpr uint64_t every_update_ticks = 900;
constexpr uint64_t whole_day_every = 4;

TEST_P(RedrawPlayTest, AWholeFirstDayWithTheHelperDrawnByAreasEqualsOneDrawnFromScratch) {
  GameDriver game(options);
  ScriptedPlayer player(game);

  // The name form over the menu, then the options opened and closed.
  ASSERT_TRUE(player.play_until(
      [&] { return GameSession::instance()->has_user() && player.top_type() == "MainMenuScreen"; },
      40));
  ASSERT_TRUE(player.wait(30));
  player.click(player.top_as<MainMenuScreen>()->options(), 20);
  ASSERT_EQ(player.top_type(), "OptionsScreen");
  player.click(player.top_as<OptionsScreen>()->ok(), 20);

  // The helper joins the new game before its first farm day, as a quest
  // gives it later on.
  ASSERT_TRUE(player.play_until([&] { return current_game() != nullptr; }, 200)) << where(game, player);
  quest_set_helper(*current_game(), true);

  // The map, the town's talk, the farm's shop and its whole day, its end, the map.
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 200))
      << where(game, player);
  game.at(game.tick() + every_update_ticks, [&game] { game.check_redraws_every(whole_day_every); });
  bool helper_on_field = false;
  ASSERT_TRUE(player.play_until(
      [&] {
        if (std::shared_ptr<Game> played = current_game())
          if (std::shared_ptr<Farm> farm = played->current_farm(); farm && farm->helper() != nullptr)
            helper_on_field = helper_on_field || farm->helper()->farm() != nullptr;
        return player.deeds().days_ended > 0 && player.top_type() != "ContinueDayScreen";
      },
      6000))
      << where(game, player);
  ASSERT_TRUE(player.wait(60));

  std::ostringstream seen;
  for (const std::string& name : player.visited()) seen << name << " ";
  EXPECT_GT(player.deeds().bugs_seen, 0) << seen.str();
  EXPECT_TRUE(helper_on_field);
  EXPECT_GT(game.redraw_check()->checks(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Modes, RedrawPlayTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

// The second town's whole first day, in 3-D: the road there runs fast
// forwarded and unchecked, the day at the farm's own pace, checked every few
// updates and where a control opens, closes or moves.
class RedrawLaterTownTest : public ::testing::Test {
 protected:
  RedrawLaterTownTest() { entry_parts() = program_entry_parts(); }
  ~RedrawLaterTownTest() override { entry_parts() = EntryParts(); }
};

TEST_F(RedrawLaterTownTest, AWholeDayOfTheSecondTownDrawnByAreasEqualsOneDrawnFromScratch) {
  DriverOptions options;
  options.data = project_data_menu_first();
  options.data.push_back(acceleration_config(true));
  options = redraw_checked(options, 0);
  GameDriver game(options);
  ASSERT_TRUE(game.app().Is3DMode());
  PlayerGoals goals = PlayerGoals::fast_campaign();
  ScriptedPlayer player(game, goals);
  const auto at_second_town = [&] {
    std::shared_ptr<Game> played = current_game();
    return played != nullptr && played->current_location() == "location_2";
  };
  ASSERT_TRUE(player.play_until(at_second_town, 40000)) << where(game, player);
  // From here a player of the same game at the farm's pace, checked.
  goals.fast_forward = 1;
  ScriptedPlayer there(game, goals);
  game.check_redraws_every(whole_day_every);
  ASSERT_TRUE(there.play_until(
      [&] { return there.deeds().days_ended > 0 && there.top_type() != "ContinueDayScreen"; }, 8000))
      << where(game, there);
  ASSERT_FALSE(there.days().empty());
  EXPECT_EQ(there.days().front().location, "location_2");
  EXPECT_GT(there.deeds().bugs_seen, 0);
  EXPECT_GT(game.redraw_check()->checks(), 500);
}

}  // namespace
}  // namespace orvan::velmora::testing
