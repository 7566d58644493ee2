// The first day of a new player, played through the real program on the
// game's own data by the scripted player: from the logos to the end of the
// first farm day.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "game/app/game_main.h"
#include "game/objects/helper.h"
#include "game/objects/vegetation.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/game_event_hub.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "game/world/user.h"

namespace orvan::velmora::testing {
namespace {

std::string joined(const std::vector<std::string>& names) {
  std::ostringstream out;
  for (const std::string& name : names) out << name << " ";
  return out.str();
}

std::string reports(const GameDriver& driver) {
  std::string out;
  for (const auto& box : driver.message_boxes()) out += "; reported: " + box.text;
  return out;
}

std::string last_actions(const ScriptedPlayer& player) {
  std::string out;
  const auto& all = player.actions();
  for (size_t i = all.size() > 8 ? all.size() - 8 : 0; i < all.size(); ++i) out += all[i] + " | ";
  return out;
}

// The order the screens must have come in: `wanted` in `seen`, gaps allowed.
bool in_order(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const std::string& name : seen)
    if (at < wanted.size() && name == wanted[at]) ++at;
  return at == wanted.size();
}

class FirstDayTest : public ::testing::Test {
 protected:
  FirstDayTest() {
    entry_parts() = program_entry_parts();
    options.data = project_data();
    // The loading screens' work is waited for, so a loaded machine sees the same ticks.
    options.wait_for_loading = true;
  }
  ~FirstDayTest() override { entry_parts() = EntryParts(); }

  static std::shared_ptr<Game> game() {
    GameSession* session = GameSession::instance();
    return session != nullptr ? session->game() : nullptr;
  }

  DriverOptions options;
};

TEST_F(FirstDayTest, FromTheLogoToTheEndOfTheFirstFarmDayOnCasual) {
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  const auto where = [&] {
    return "top " + player.top_type() + " after \"" + player.last_action() + "\"; seen " +
           joined(player.visited()) + (driver.ended() ? " (the program ended)" : "") +
           reports(driver) + "; last actions: " + last_actions(player);
  };

  // A new profile, a new game on casual, the world map.
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GlobalMapScreen"; }, 60)) << where();
  ASSERT_TRUE(GameSession::instance()->has_user());
  EXPECT_EQ(GameSession::instance()->user()->name(), "Anna");
  ASSERT_NE(game(), nullptr);
  EXPECT_EQ(game()->difficulty(), Difficult::casual);
  const int money_at_start = game()->money();
  const int experience_at_start = game()->experience();
  keep_frame(driver, "first_day_map");

  // The town's quest opens the farm.
  ASSERT_TRUE(player.play_until([&] { return game()->is_farm_enabled("location_1"); }, 80)) << where();
  // The farm's shop, a plant bought, the day started.
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 80)) << where();
  ASSERT_TRUE(player.wait(60));
  keep_frame(driver, "first_day_farm");
  const int day = game()->day();

  // The day played and its summary closed.
  ASSERT_TRUE(player.play_until([&] { return player.deeds().days_ended > 0 && player.top_type() != "ContinueDayScreen"; },
                                2000))
      << where();
  keep_frame(driver, "first_day_after");

  EXPECT_TRUE(in_order(player.visited(),
                       {"LogoScreen", "NewUserScreen", "MainMenuScreen", "SelectDifficultScreen", "GlobalMapScreen",
                        "TownScreen", "QuestDialogScreen", "ShopScreenFarm", "GameScreen",
                        "ContinueDayScreen"}))
      << joined(player.visited());

  // Day 1 finished: off the farm, money and experience earned, autosaved.
  EXPECT_EQ(game()->day(), day);
  EXPECT_GE(day, 1);
  EXPECT_FALSE(game()->is_farm_visit());
  EXPECT_GE(player.deeds().plants_bought, 1);
  EXPECT_GT(player.deeds().watered, 0);
  // The first plant blooms within the day and the player picks its blooms;
  // the first wave's snails come in and are clicked away.
  EXPECT_GT(player.deeds().gathered, 0);
  EXPECT_GT(player.deeds().bugs_seen, 0);
  EXPECT_GT(player.deeds().bug_hits, 0);
  EXPECT_NE(game()->money(), money_at_start);
  EXPECT_GT(game()->experience(), experience_at_start);
  const std::string autosave = GameSession::instance()->saved_slots()->autosave_path("adventure");
  ASSERT_TRUE(std::filesystem::exists(autosave));
  EXPECT_GT(std::filesystem::file_size(autosave), 0u);
  EXPECT_TRUE(driver.message_boxes().empty());
}

// What the first farm day does to the plants and the barrel.
struct DayWatch : GameEventsListener {
  void on_vegetation_died(Vegetation*) override { ++died; }
  void on_vegetation_killed(Vegetation*) override { ++died; }
  void on_no_water(Vegetation*) override { ++dry_clicks; }
  int died = 0;
  int dry_clicks = 0;
};

// A new player does what the hints say: waters the plant the hint shows
// thirsty, picks blooms, chases pests. The lessons of the first day come on
// that day (the thirsty plant; the empty barrel filled once for free), every
// hint on the farm names a thing that is there, and the day is won: no plant
// is lost and the blooms are picked.
TEST_F(FirstDayTest, ANewPlayerWhoFollowsTheHintsWinsTheFirstDay) {
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  // The shop's lesson plants the first seed; the player spends the rest of
  // the florist's coins on seeds for every other bed, as a new player does.
  ASSERT_TRUE(player.play_until(
      [&] { return player.top_type() == "ShopScreenFarm" && game()->has_mark("first_vegetation"); }, 200))
      << player.top_type() << " after " << player.last_action();
  std::shared_ptr<Farm> farm = game()->current_farm();
  ASSERT_NE(farm, nullptr);
  int planted = 0;
  driver.at(driver.tick() + 1, [&] {
    for (const auto& ridge : farm->ridges()) {
      if (ridge->vegetation() != nullptr) {
        ++planted;
        continue;
      }
      auto seed = std::make_shared<Vegetation>();
      seed->set_name("daisy_0");
      if (game()->money() < seed->buy_price()) break;
      game()->add_item(seed);
      if (farm->add_vegetation(seed)) {
        game()->set_money(game()->money() - seed->buy_price());
        ++planted;
      }
    }
  });
  ASSERT_TRUE(player.wait(3));
  ASSERT_GE(planted, 4) << "the first farm's beds";
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "GameScreen"; }, 200))
      << player.top_type() << " after " << player.last_action();
  const int day = game()->day();
  DayWatch watch;
  game()->events().add_listener(&watch);
  std::vector<std::string> hints;
  std::string last_hint;
  // Looked for after every step: a lesson may come and go within one of
  // the player's actions.
  driver.after_each_tick([&] {
    if (auto* hint = player.top_as<TutorialScreen>(); hint != nullptr && hint->hint() != last_hint) {
      last_hint = hint->hint();
      hints.push_back(last_hint);
    }
  });
  for (int i = 0; i < 4000 && player.deeds().days_ended == 0; ++i) ASSERT_TRUE(player.act()) << player.last_action();
  driver.after_each_tick({});
  game()->events().remove_listener(&watch);
  ASSERT_GT(player.deeds().days_ended, 0) << player.top_type() << " after " << player.last_action();
  EXPECT_EQ(game()->day(), day);
  const std::shared_ptr<User> user = GameSession::instance()->user();
  ASSERT_NE(user, nullptr);
  const std::string seen = "hints " + joined(hints) + "; watered " + std::to_string(player.deeds().watered) +
                           ", clicked dry " + std::to_string(watch.dry_clicks) + ", lost " +
                           std::to_string(watch.died);
  // The thirsty plant's lesson came on this day, at the first thirsty plant.
  EXPECT_TRUE(user->has_shown_hint("water")) << seen;
  EXPECT_NE(std::find(hints.begin(), hints.end(), "water"), hints.end()) << seen;
  // The barrel ran dry at most once before its free refill taught the well
  // and the shop's water; after it the player never clicked a plant dry.
  if (watch.dry_clicks > 0) {
    EXPECT_TRUE(user->has_shown_hint("first_no_water")) << seen;
  }
  EXPECT_LE(watch.dry_clicks, 1) << seen;
  EXPECT_EQ(watch.died, 0) << seen;
  EXPECT_GT(player.deeds().watered, 0);
  EXPECT_GT(player.deeds().gathered, 0);
}

// Started from the menu (the logos' loading runs beside the loop, so the
// ticks it takes vary), two runs of the same day write the same autosave.
TEST_F(FirstDayTest, TheSameRunWritesTheSameAutosave) {
  options.data = project_data_menu_first();
  std::string saves[2];
  std::vector<std::string> actions[2];
  for (int run = 0; run < 2; ++run) {
    GameDriver driver(options);
    PlayerGoals goals;
    goals.farm_ticks = 300;
    ScriptedPlayer player(driver, goals);
    ASSERT_TRUE(player.play_until(
        [&] { return player.deeds().days_ended > 0 && player.top_type() != "ContinueDayScreen"; }, 2000))
        << player.top_type() << " after " << player.last_action();
    saves[run] = driver.read_user_file("profiles/0/saved_games/adventure/autosave.game");
    actions[run] = player.actions();
  }
  EXPECT_EQ(actions[0], actions[1]);
  EXPECT_FALSE(saves[0].empty());
  EXPECT_TRUE(saves[0] == saves[1]) << "the autosaves differ";
}

// A farm mid-day with its creatures, the helper at work and the haystack
// the quest marks: the autosave loaded and saved again, ten times over,
// writes the bytes it read.
TEST_F(FirstDayTest, APlayedFarmSavesAndLoadsToTheSameBytesTenTimes) {
  options.data = project_data_menu_first();
  GameDriver driver(options);
  PlayerGoals goals;
  goals.farm_ticks = 300;
  ScriptedPlayer player(driver, goals);
  ASSERT_TRUE(player.play_until(
      [&] { return player.top_type() == "GameScreen" && player.deeds().bugs_seen > 0; }, 2000))
      << player.top_type() << " after " << player.last_action();
  std::shared_ptr<Farm> farm = game()->current_farm();
  ASSERT_NE(farm, nullptr);
  auto helper = std::make_shared<Helper>();
  game()->set_helper(helper);
  helper->set_farm(&farm->helper_field());
  game()->set_mark("hay_delivered");
  ASSERT_TRUE(player.wait(90));
  ASSERT_NE(farm->marks_obstacle().current(), 0) << "the haystack stands";

  ProfileGames& games = *GameSession::instance()->saved_slots();
  ASSERT_TRUE(games.save_autosave()) << games.last_error();
  const std::string path = "profiles/0/saved_games/adventure/autosave.game";
  const std::string first = driver.read_user_file(path);
  ASSERT_FALSE(first.empty());
  for (int cycle = 0; cycle < 10; ++cycle) {
    ASSERT_TRUE(games.load_autosave("adventure"))
        << "cycle " << cycle << ": " << games.last_error();
    ASSERT_TRUE(games.save_autosave()) << games.last_error();
    ASSERT_TRUE(driver.read_user_file(path) == first) << "cycle " << cycle << " wrote other bytes";
  }
}

}  // namespace
}  // namespace orvan::velmora::testing
