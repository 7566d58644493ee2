#include "game/screens/global_map_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "game/economy/medal.h"
#include "game/screens/comics_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/road_test_support.h"
#include "game/screens/select_difficult_screen.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/static_particles.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

class GlobalMapTest : public ::testing::Test, public testing::RoadFixture {
 protected:
  GlobalMapTest() { stand_in_screens(); }

  static math::Point2<int> centre(const tandel::Control& control) {
    const math::Point2<int> at = control.absolute_position();
    return {at.x() + control.dimensions().width() / 2, at.y() + control.dimensions().height() / 2};
  }
  GlobalMapScreen* map() const {
    auto* starter = dynamic_cast<AdventureGameStarter*>(session().starter());
    return starter ? dynamic_cast<GlobalMapScreen*>(starter->map_screen().get()) : nullptr;
  }
  // A new casual game from the menu: the map is up with the opening story
  // over it by the tick this answers.
  GlobalMapScreen* new_game(GameDriver& game) {
    game.at(3, [] { session().play(ProfileGames::adventure); });
    if (!game.run_to_tick(16)) return nullptr;
    auto* choice = top<SelectDifficultScreen>();
    if (choice == nullptr) return nullptr;
    game.at(17, [choice] { choice->choose(Difficult::casual); });
    if (!game.run_to_tick(32)) return nullptr;
    return map();
  }
  // Closes the screen on top with Escape; the map's update ran after it.
  // Escape, then the ticks a person's next press takes at least: past a
  // double press's time.
  void escape(GameDriver& game, uint64_t ticks = 20) {
    game.key_at(game.tick() + 1, platform::vk::Escape);
    ASSERT_TRUE(game.run_ticks(ticks));
  }
  void click(GameDriver& game, const tandel::Control& control) {
    const math::Point2<int> at = centre(control);
    game.click_at(game.tick() + 1, at.x(), at.y());
    ASSERT_TRUE(game.run_ticks(14));
  }
  static int enabled_count(const std::vector<std::shared_ptr<GlobalMapScreen::LocData>>& list) {
    int n = 0;
    for (const auto& data : list) n += data->button->is_enabled() ? 1 : 0;
    return n;
  }
};

TEST_F(GlobalMapTest, ANewGameOpensOnTheStoryThenTheFirstTownIsPointedOutOnce) {
  GameDriver& game = boot();
  GlobalMapScreen* screen = new_game(game);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", "", "root/first_comics"}));
  EXPECT_TRUE(RoadFixture::game()->intro_shown());
  EXPECT_TRUE(RoadFixture::game()->has_mark("location_1_comix"));
  // Only the first town is open and sparkles; farms are reached through
  // their towns, never from the map.
  ASSERT_EQ(screen->towns().size(), 5u);
  ASSERT_EQ(screen->farms().size(), 5u);
  EXPECT_TRUE(screen->towns()[0]->button->is_enabled());
  EXPECT_EQ(enabled_count(screen->towns()), 1);
  EXPECT_EQ(enabled_count(screen->farms()), 0);
  EXPECT_EQ(screen->particles().manager().emitter_count(), 1);
  for (const auto& town : screen->towns()) EXPECT_NE(town->button->current_image(), nullptr);
  EXPECT_EQ(screen->first_town_balloon(), nullptr);

  escape(game);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
  ASSERT_NE(screen->first_town_balloon(), nullptr);
  EXPECT_TRUE(user->has_shown_hint("first_town"));
  // It names the village it points at: the map has towns, not people.
  ASSERT_NE(tandel::Skin::instance(), nullptr);
  const std::wstring said = tandel::Skin::instance()->text("root/tutorial/@first_town");
  EXPECT_NE(said.find(tandel::Skin::instance()->text("root/global_map/@town_1")), std::wstring::npos);
  EXPECT_EQ(said.find(L"people"), std::wstring::npos);
  testing::keep_frame(game, "global_map_first_town");
  // While it stands no second balloon comes.
  ASSERT_TRUE(game.run_ticks(320));
  EXPECT_EQ(screen->town_balloon(), nullptr);

  // Once per profile: the menu (a stand-in) over the map and back.
  escape(game);
  EXPECT_EQ(game.stack().back().path, "stand_in/game_menu");
  EXPECT_EQ(screen->first_town_balloon(), nullptr);
  escape(game);
  EXPECT_EQ(screen->first_town_balloon(), nullptr);
}

TEST_F(GlobalMapTest, WithoutTheFirstTownBalloonTheTownBalloonComesAfterTenSeconds) {
  for (bool hints : {true, false}) {
    SCOPED_TRACE(hints);
    user = std::make_shared<User>("Ann", "ann");
    // A later game of the mode offers no hints.
    if (!hints) user->add_played_mode("adventure");
    GameDriver& game = boot();
    GlobalMapScreen* screen = new_game(game);
    ASSERT_NE(screen, nullptr);
    if (hints) user->add_shown_hint("first_town");
    EXPECT_EQ(RoadFixture::game()->hint_queue().enabled(), hints);
    escape(game);
    // Hints off: the balloon is not made, but the hint counts as given.
    EXPECT_EQ(screen->first_town_balloon(), nullptr);
    EXPECT_TRUE(user->has_shown_hint("first_town"));
    ASSERT_TRUE(game.run_ticks(250));
    EXPECT_EQ(screen->town_balloon(), nullptr);
    ASSERT_TRUE(game.run_ticks(60));
    ASSERT_NE(screen->town_balloon(), nullptr);
    // Its tail stands on the first town's centre.
    const tandel::Tooltip& balloon = *screen->town_balloon();
    const math::Point2<int> town = centre(*screen->towns()[0]->button);
    EXPECT_LE(balloon.position().y() + balloon.dimensions().height(), town.y() + 1);
    EXPECT_LE(balloon.position().x(), town.x());
    EXPECT_GE(balloon.position().x() + balloon.dimensions().width(), town.x());
    if (hints) testing::keep_frame(game, "global_map_town_balloon");
    // Leaving the top takes it away.
    escape(game);
    EXPECT_EQ(screen->town_balloon(), nullptr);
    escape(game);
    driver.reset();
  }
}

TEST_F(GlobalMapTest, ATownsFirstVisitShowsItsStoryTheSecondDoesNot) {
  GameDriver& game = boot();
  GlobalMapScreen* screen = new_game(game);
  ASSERT_NE(screen, nullptr);
  escape(game);
  game.at(game.tick() + 1, [] { RoadFixture::game()->enable_town("location_2"); });
  // Back from the menu, the map counts the new town.
  escape(game);
  escape(game);
  EXPECT_EQ(enabled_count(screen->towns()), 2);
  EXPECT_EQ(screen->particles().manager().emitter_count(), 2);
  testing::keep_frame(game, "global_map_two_towns");

  click(game, *screen->towns()[1]->button);
  EXPECT_EQ(RoadFixture::game()->current_location(), "location_2");
  EXPECT_TRUE(RoadFixture::game()->is_town_visit());
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"root/main_menu", "", "stand_in/town", "root/location_2_comix"}));
  testing::keep_frame(game, "comics_location_2");
  escape(game);
  escape(game);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
  click(game, *screen->towns()[1]->button);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", "", "stand_in/town"}));
  escape(game);
  // The first town had its story with the opening one.
  click(game, *screen->towns()[0]->button);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", "", "stand_in/town"}));
  escape(game);
  // A closed town takes no click.
  click(game, *screen->towns()[2]->button);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
}

TEST_F(GlobalMapTest, TheFarmButtonsTakeNoClickEvenWithTheFarmOpen) {
  GameDriver& game = boot();
  GlobalMapScreen* screen = new_game(game);
  ASSERT_NE(screen, nullptr);
  escape(game);
  RoadFixture::game()->enable_farm("location_1");
  screen->refresh_locations();
  EXPECT_EQ(enabled_count(screen->farms()), 0);
  const int day = RoadFixture::game()->day();
  click(game, *screen->farms()[0]->button);
  EXPECT_FALSE(RoadFixture::game()->is_farm_visit());
  EXPECT_EQ(RoadFixture::game()->day(), day);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
}

TEST_F(GlobalMapTest, AGameSavedOnTheFarmComesBackAsMapTownShopAndFarm) {
  GameDriver& game = boot();
  ASSERT_NE(new_game(game), nullptr);
  escape(game);
  game.at(game.tick() + 1, [&game] {
    Game& g = *RoadFixture::game();
    g.set_location("location_1");
    (void)g.enter_current_town();
    (void)g.enter_current_farm();
    ASSERT_TRUE(session().saved_slots()->save_autosave());
    // Back on the menu, as the game menu's way out leaves it.
    game.app().farm_screen_system().pop_all_screens();
    game.app().farm_screen_system().push_screen(*main_menu_holder());
  });
  ASSERT_TRUE(game.run_ticks(14));
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu"}));
  farm_shop_openings.clear();
  game.at(game.tick() + 1, [] { ASSERT_TRUE(session().start(ProfileGames::adventure, false)); });
  ASSERT_TRUE(game.run_ticks(14));
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", "", "stand_in/town", "stand_in/game"}));
  EXPECT_EQ(farm_shop_openings, (std::vector<std::string>{"stand_in/town"}));
  ASSERT_NE(map(), nullptr);
  EXPECT_NE(map()->town_screen(), nullptr);
  EXPECT_NE(map()->game_screen(), nullptr);
}

TEST_F(GlobalMapTest, APendingLoadLeavesTheMapAlone) {
  GameDriver& game = boot();
  std::shared_ptr<GlobalMapScreen> screen;
  game.at(3, [&screen] {
    session().saved_slots()->new_game(ProfileGames::adventure);
    session().set_pending_load(0);
    screen = std::make_shared<GlobalMapScreen>(session());
    session().push_screen(*screen, false);
  });
  ASSERT_TRUE(game.run_to_tick(10));
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
  EXPECT_FALSE(RoadFixture::game()->intro_shown());
  EXPECT_EQ(screen->comics(), nullptr);
  game.at(11, [&screen] {
    session().set_pending_load(-1);
    screen->screen_system().pop_screen();
  });
  ASSERT_TRUE(game.run_to_tick(14));
  screen.reset();
}

// The end of the game: the result enters the table once, the medal for
// finishing rises by the place, the final word follows the table, then the
// medals are announced one at a time.
TEST_F(GlobalMapTest, TheWinEntersTheHighScoreOnceAndRaisesTheMedalsByThePlace) {
  // The days are chosen against the table in force: before its first row,
  // between its second and third, after the last row of a full table.
  struct Case {
    const char* name;
    int place;
    int complete_level;
  };
  for (const Case c : {Case{"first", 0, 3}, Case{"third", 2, 2}, Case{"out", -1, 1}}) {
    SCOPED_TRACE(c.name);
    reset_score_tables();
    user = std::make_shared<User>("Ann", "ann");
    medals_announced.clear();
    GameDriver& game = boot();
    GlobalMapScreen* screen = new_game(game);
    ASSERT_NE(screen, nullptr);
    escape(game);
    const std::string key = score_key(*RoadFixture::game());
    ScoreTable& scores = score_table(key);
    ASSERT_GE(scores.size(), 3u);
    ASSERT_GT(scores.entry(0).days, 1);
    ASSERT_GT(scores.entry(2).days, scores.entry(1).days + 1);
    int days = scores.entry(0).days - 1;
    if (c.place == 2) days = scores.entry(1).days + 1;
    if (c.place == -1) {
      for (int i = 0; scores.size() < ScoreTable::default_max_entries; ++i)
        scores.add(ScoreEntry{"Early", 1, 100 + i, false});
      days = scores.entries().back().days + 1;
    }
    const std::size_t rows = scores.size();
    game.at(game.tick() + 1, [days] {
      Game& g = *RoadFixture::game();
      while (g.day() < days) g.finish_day();
      g.set_mark("win");
    });
    // Over the stand-in menu and back: the map enters the result.
    escape(game);
    escape(game);
    auto* table = top<HighScoresScreen>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->place(), c.place);
    EXPECT_EQ(table->record().name, "Ann");
    EXPECT_EQ(table->record().days, days);
    // The table counts the farm days played, while the stats panel beside
    // it names the day to come; its money is the last town's purse.
    EXPECT_EQ(RoadFixture::game()->day_of_play(), days + 1);
    EXPECT_NE(table->heading(1).find(L"played"), std::wstring::npos) << "the days' heading";
    EXPECT_NE(table->heading(3).find(L"Crystals"), std::wstring::npos) << "the money's heading";
    EXPECT_EQ(score_table(key).size(), std::min<std::size_t>(rows + (c.place >= 0 ? 1 : 0), 10));
    EXPECT_TRUE(RoadFixture::game()->has_mark("highscored"));
    // The game was saved with its mark before the score went in: a run cut
    // short after the table's write never enters the score again.
    std::ifstream autosave(session().saved_slots()->autosave_path(ProfileGames::adventure),
                           std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(autosave)),
                            std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("highscored"), std::string::npos);
    EXPECT_EQ(find_medal(user->medals(), "game_complete")->level(), c.complete_level);
    EXPECT_TRUE(medals_announced.empty());
    if (c.place == 0) testing::keep_frame(game, "high_scores_first_place");
    escape(game);
    ASSERT_NE(top<MessageScreen>(), nullptr);
    EXPECT_EQ(top<MessageScreen>()->text().text_path(), "root/tutorial/@game_fin");
    testing::keep_frame(game, "global_map_final_message");
    escape(game);
    // The medals, one screen each.
    ASSERT_EQ(medals_announced.size(), 1u);
    EXPECT_EQ(medals_announced[0]->name(), "game_complete");
    EXPECT_EQ(medals_announced[0]->level(), c.complete_level);
    escape(game);
    ASSERT_EQ(medals_announced.size(), 2u);
    EXPECT_EQ(medals_announced[1]->name(), "game_win");
    EXPECT_EQ(medals_announced[1]->level(), 1);
    escape(game);
    EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
    // Never a second entry.
    const std::size_t after = score_table(key).size();
    escape(game);
    escape(game);
    EXPECT_EQ(score_table(key).size(), after);
    EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
    driver.reset();
  }
}

// After the campaign's end the player rests on the map: no beginner's
// balloon points at a town, however long the map waits.
TEST_F(GlobalMapTest, AfterTheCampaignsEndNoBalloonPointsAtATown) {
  reset_score_tables();
  user = std::make_shared<User>("Ann", "ann");
  GameDriver& game = boot();
  GlobalMapScreen* screen = new_game(game);
  ASSERT_NE(screen, nullptr);
  user->add_shown_hint("first_town");
  escape(game);
  game.at(game.tick() + 1, [] { RoadFixture::game()->set_mark("win"); });
  // Over the stand-in menu and back: the result, the final word, the medals.
  escape(game);
  escape(game);
  ASSERT_NE(top<HighScoresScreen>(), nullptr);
  for (int i = 0; i < 6 && top<GlobalMapScreen>() == nullptr; ++i) escape(game);
  ASSERT_NE(top<GlobalMapScreen>(), nullptr);
  // Twice the wait of the balloon a game in play shows.
  for (int i = 0; i < 620; ++i) {
    ASSERT_TRUE(game.run_ticks(1));
    ASSERT_EQ(screen->town_balloon(), nullptr) << "tick " << i;
  }
  testing::keep_frame(game, "global_map_after_the_end");
  driver.reset();
}

TEST_F(GlobalMapTest, BothEndingsPlayTheirStoriesInOrder) {
  GameDriver& game = boot();
  GlobalMapScreen* screen = new_game(game);
  ASSERT_NE(screen, nullptr);
  escape(game);
  game.at(game.tick() + 1, [] {
    Game& g = *RoadFixture::game();
    for (const char* mark : {"win", "highscored", "win_var_1", "win_var_2"}) g.set_mark(mark);
  });
  ASSERT_TRUE(game.run_ticks(14));
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", "", "root/win_var_1_comics",
                                               "root/win_var_2_comics"}));
  testing::keep_frame(game, "comics_win_var_2");
  escape(game);
  escape(game);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
  EXPECT_EQ(screen->comics(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// Enter pressed twice 80 ms apart on the last of the ending pictures: the
// first closes it and the high-score table fades in; the second, pressed
// before the table was shown, leaves it for the player to see.
TEST_F(GlobalMapTest, EnterTwiceOnTheEndingPicturesLandsOnTheHighScoreTable) {
  reset_score_tables();
  GameDriver& game = boot();
  GlobalMapScreen* screen = new_game(game);
  ASSERT_NE(screen, nullptr);
  escape(game);
  game.at(game.tick() + 1, [] {
    Game& g = *RoadFixture::game();
    for (const char* mark : {"win", "win_var_1"}) g.set_mark(mark);
  });
  ComicsScreen* ending = nullptr;
  for (int i = 0; i < 100 && (ending == nullptr || !ending->takes_presses()); ++i) {
    ASSERT_TRUE(game.run_ticks(1));
    ending = top<ComicsScreen>();
  }
  ASSERT_NE(ending, nullptr);
  ASSERT_EQ(ending->path(), "root/win_var_1_comics");
  const uint64_t apart = 80 / game.app().update_step_ms();
  game.key_at(game.tick() + 1, platform::vk::Return);
  game.key_at(game.tick() + 1 + apart, platform::vk::Return);
  ASSERT_TRUE(game.run_ticks(apart + 40));
  auto* table = top<HighScoresScreen>();
  ASSERT_NE(table, nullptr) << paths().back();
  EXPECT_TRUE(table->takes_presses());
  // A single Enter, on the shown table, goes on to the final word.
  escape(game);
  ASSERT_NE(top<MessageScreen>(), nullptr);
  EXPECT_EQ(top<MessageScreen>()->text().text_path(), "root/tutorial/@game_fin");
  driver.reset();
}

TEST_F(GlobalMapTest, TheGamesOwnMenuAndHintScreensOpenWithoutStandIns) {
  set_global_map_screens({});
  GameDriver& game = boot();
  ASSERT_NE(new_game(game), nullptr);
  escape(game);
  game.key_at(game.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(game.run_ticks(20));
  EXPECT_EQ(game.stack().back().type, "orvan::velmora::GameMenuScreen");
  escape(game);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu", ""}));
  game.at(game.tick() + 1, [] {
    RoadFixture::game()->hint_queue().enqueue("global_map", "global_map_show_town_baloon");
  });
  ASSERT_TRUE(game.run_ticks(14));
  EXPECT_EQ(game.stack().back().type, "orvan::velmora::TutorialScreen");
  EXPECT_TRUE(user->has_shown_hint("global_map_show_town_baloon"));
  testing::keep_frame(game, "global_map_hint");
}

// The game menu's way out ends the game and leaves the main menu alone.
TEST_F(GlobalMapTest, TheGameMenusWayOutEndsTheGame) {
  set_global_map_screens({});
  GameDriver& game = boot();
  ASSERT_NE(new_game(game), nullptr);
  escape(game);
  game.key_at(game.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(game.run_ticks(20));
  auto* menu = top<GameMenuScreen>();
  ASSERT_NE(menu, nullptr);
  click(game, menu->exit());
  ASSERT_TRUE(game.run_ticks(14));
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu"}));
  EXPECT_EQ(RoadFixture::game(), nullptr);
  EXPECT_EQ(map(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// Asked to end the game by a screen above it, the map leaves by itself and
// the main menu ends the game.
TEST_F(GlobalMapTest, AnEndOfGameRequestFromAboveTakesTheMapDown) {
  GameDriver& game = boot();
  ASSERT_NE(new_game(game), nullptr);
  escape(game);
  escape(game);
  EXPECT_EQ(game.stack().back().path, "stand_in/game_menu");
  game.at(game.tick() + 1, [] { session().set_end_game_requested(true); });
  escape(game);
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/main_menu"}));
  EXPECT_EQ(RoadFixture::game(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

TEST_F(GlobalMapTest, TheMapDrawsInBothModes) {
  const std::vector<testing::DataFile> data = options.data;
  for (bool accelerated : {true, false}) {
    SCOPED_TRACE(accelerated);
    options.data = data;
    options.data.push_back(testing::acceleration_option(accelerated));
    user = std::make_shared<User>("Ann", "ann");
    user->add_played_mode("adventure");
    GameDriver& game = boot();
    GlobalMapScreen* screen = new_game(game);
    ASSERT_NE(screen, nullptr);
    escape(game);
    ASSERT_TRUE(game.run_ticks(30));
    // The sea in the corner, the island's grass by the first town, the town itself.
    const uint32_t sea = game.pixel(10, 590);
    EXPECT_GT(sea & 0xFFu, (sea >> 16) & 0xFFu) << std::hex << sea;
    const uint32_t grass = game.pixel(120, 440);
    EXPECT_GT((grass >> 8) & 0xFFu, grass & 0xFFu) << std::hex << grass;
    testing::keep_frame(game, std::string("global_map_") + (accelerated ? "3d" : "2d"));
    driver.reset();
  }
}

}  // namespace
}  // namespace orvan::velmora

#include "game/screens/game_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/town_screen.h"

namespace orvan::velmora {
namespace {

// On the game's own town and farm screens: a click on the first town opens
// it; a game saved on the farm comes back as map, town and farm day.
TEST_F(GlobalMapTest, TheGamesOwnTownAndFarmDayComeBackInOrder) {
  set_global_map_screens({});
  install_town_screen();
  install_game_screen();
  GameDriver& game = boot();
  GlobalMapScreen* screen = new_game(game);
  ASSERT_NE(screen, nullptr);
  escape(game);
  click(game, *screen->towns()[0]->button);
  ASSERT_GE(game.stack().size(), 3u);
  EXPECT_EQ(game.stack()[2].type, "orvan::velmora::TownScreen");
  EXPECT_NE(screen->town_screen(), nullptr);
  testing::keep_frame(game, "global_map_to_town");
  driver.reset();

  // The creature kinds load on a worker; each step waits for it, so a loaded
  // machine cannot leave the loading screen on top.
  options.wait_for_loading = true;
  GameDriver& again = boot();
  ASSERT_NE(new_game(again), nullptr);
  escape(again);
  again.at(again.tick() + 1, [&again] {
    Game& g = *RoadFixture::game();
    g.set_location("location_1");
    (void)g.enter_current_town();
    (void)g.enter_current_farm();
    ASSERT_TRUE(session().saved_slots()->save_autosave());
    again.app().farm_screen_system().pop_all_screens();
    again.app().farm_screen_system().push_screen(*main_menu_holder());
  });
  ASSERT_TRUE(again.run_ticks(14));
  again.at(again.tick() + 1, [] { ASSERT_TRUE(session().start(ProfileGames::adventure, false)); });
  ASSERT_TRUE(again.run_ticks(14));
  for (int i = 0; i < 400 && is_level_loading(); ++i) ASSERT_TRUE(again.run_ticks(1));
  ASSERT_TRUE(again.run_ticks(14));
  std::vector<std::string> types;
  for (const testing::StackEntry& entry : again.stack()) types.push_back(entry.type);
  EXPECT_EQ(types, (std::vector<std::string>{"orvan::velmora::MainMenuScreen",
                                             "orvan::velmora::GlobalMapScreen",
                                             "orvan::velmora::TownScreen",
                                             "orvan::velmora::GameScreen"}));
}

}  // namespace
}  // namespace orvan::velmora
