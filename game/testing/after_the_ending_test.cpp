// After the campaign's ending, reached on the real road: the scripted player
// plays a casual game to the last giver once (3-D), and each mode goes on
// from the files saved before the final choice: the choice, the ending's
// story, the high score, the final word and the medals, each closed as a
// player does. Then the map's sparkles move at every step of their life and
// the map rests once they are gone; the trophy room, opened from the main
// menu, rests once its new medals' sparkles are over. With VELMORA_FRAME_DIR
// set, the frames land there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/trophy_room_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/static_particles.h"

namespace orvan::velmora::testing {
namespace {

constexpr int still_updates = 100;

std::shared_ptr<Game> game_now() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

// The player's files as the game saved them after its last farm day before
// the win (the settings left out: each mode brings its own).
std::vector<DataFile> saved_files(const GameDriver& driver) {
  namespace fs = std::filesystem;
  std::vector<DataFile> files;
  const fs::path root(driver.user_folder());
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = fs::relative(entry.path(), root).generic_string();
    if (path.rfind("profiles/", 0) == 0) files.push_back({path, driver.read_user_file(path)});
  }
  return files;
}

// A pixel rectangle of the 800x600 picture.
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
};

bool differs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Area& area) {
  if (a.size() != b.size() || a.empty()) return true;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x);
      if (a[at] != b[at]) return true;
    }
  return false;
}

class AfterTheEndingTest : public FirstDaysFixture {
 protected:
  // Played once for both modes.
  static const std::vector<DataFile>& before_the_choice() {
    static const std::vector<DataFile> files = [] {
      std::vector<DataFile> kept;
      DriverOptions options;
      options.data = project_data_menu_first();
      options.user_files = {acceleration_option(true)};
      options.wait_for_loading = true;
      GameDriver driver(options);
      ScriptedPlayer player(driver, PlayerGoals::fast_campaign());
      std::size_t days = 0;
      const bool won = player.play_until(
          [&] {
            std::shared_ptr<Game> g = game_now();
            if (g && !g->has_mark("win") && player.days().size() != days) {
              days = player.days().size();
              kept = saved_files(driver);
            }
            return g && g->has_mark("win");
          },
          200000);
      if (!won) kept.clear();
      return kept;
    }();
    return files;
  }

  // Counts the still updates after which an area was drawn or the picture
  // changed; answers whether the screen stayed on top.
  int drawn_while_still(GameDriver& driver, ScriptedPlayer& player, int* presents) {
    Quib::WidgetManager* widgets = driver.app().widgetManager;
    const std::string top = player.top_type();
    int drawn = 0;
    std::vector<uint32_t> last, now;
    driver.raw_frame(last);
    const int presented = driver.app().drawCount.load();
    std::function<void()> look;
    const uint64_t end = driver.tick() + still_updates;
    look = [&] {
      driver.raw_frame(now);
      if (!widgets->drawnArea.IsEmpty() || differs(last, now, {0, 0, 800, 600})) ++drawn;
      std::swap(last, now);
      if (driver.tick() < end) driver.at(driver.tick() + 1, look);
    };
    driver.at(driver.tick() + 1, look);
    EXPECT_TRUE(driver.run_to_tick(end + 1));
    EXPECT_EQ(player.top_type(), top);
    *presents = driver.app().drawCount.load() - presented;
    return drawn;
  }

  // A still screen presents once a second: the most in the still updates.
  static int resting_presents(GameDriver& driver) {
    return static_cast<int>(still_updates * driver.app().update_step_ms() / 1000) + 1;
  }
};

TEST_P(AfterTheEndingTest, TheMapsSparklesMoveThenTheMapAndTheTrophyRoomRest) {
  const std::vector<DataFile>& before = before_the_choice();
  ASSERT_FALSE(before.empty()) << "the campaign did not reach its last giver";
  DriverOptions options = road_options();
  options.user_files.insert(options.user_files.end(), before.begin(), before.end());
  GameDriver driver(options);
  PlayerGoals goals = PlayerGoals::fast_campaign();
  goals.continue_game = true;
  ScriptedPlayer player(driver, goals);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  const auto ended = [&] {
    std::shared_ptr<Game> g = game_now();
    auto* map = player.top_as<GlobalMapScreen>();
    return map != nullptr && g && g->has_mark("win") && g->has_mark("highscored") &&
           g->has_mark("win_var_1_comics") && !g->has_queued_medal() &&
           map->medal_screen() == nullptr && map->final_message() == nullptr;
  };
  ASSERT_TRUE(player.play_until(ended, 2000)) << where();
  for (const char* screen : {"QuestDialogScreen", "ComicsScreen", "HighScoresScreen", "MessageScreen",
                             "GainMedalScreen"})
    EXPECT_NE(std::find(player.visited().begin(), player.visited().end(), screen),
              player.visited().end())
        << screen << " is on the ending's road";

  // The last of the ending's screens has just closed: each open town
  // sparkles, and around each the picture changes at the steps of their life.
  GlobalMapScreen& map = *player.top_as<GlobalMapScreen>();
  ASSERT_TRUE(map.is_active());
  ASSERT_TRUE(map.particles().manager().has_emitters()) << "the open towns sparkle";
  std::vector<Area> towns;
  for (const auto& town : map.towns()) {
    if (!town->button->is_enabled()) continue;
    const math::Point2<int> at = town->button->absolute_position();
    towns.push_back({std::max(0, at.x() - 40), std::max(0, at.y() - 40),
                     std::min(800, at.x() + town->button->dimensions().width() + 40),
                     std::min(600, at.y() + town->button->dimensions().height() + 40)});
  }
  ASSERT_EQ(towns.size(), 5u);
  std::vector<int> moved(towns.size(), 0);
  int alive = 0;
  std::vector<uint32_t> last, now;
  driver.raw_frame(last);
  std::function<void()> look;
  const uint64_t most = driver.tick() + 1000;
  look = [&] {
    driver.raw_frame(now);
    ++alive;
    for (std::size_t i = 0; i < towns.size(); ++i) moved[i] += differs(last, now, towns[i]) ? 1 : 0;
    std::swap(last, now);
    if (alive == 10) keep_frame(driver, frame_name("after_the_end_map_sparkles"));
    if (map.particles().manager().has_emitters() && driver.tick() < most)
      driver.at(driver.tick() + 1, look);
  };
  driver.at(driver.tick() + 1, look);
  ASSERT_TRUE(driver.run_to_tick(most + 1));
  ASSERT_EQ(player.top_as<GlobalMapScreen>(), &map) << where();
  EXPECT_FALSE(map.particles().manager().has_emitters()) << "the sparkles end";
  EXPECT_GT(alive, 50) << "the sparkles live for a while";
  // Their last particles fade and thin out: the tail may show no step.
  for (std::size_t i = 0; i < towns.size(); ++i)
    EXPECT_GE(moved[i] * 10, alive * 8)
        << "the sparkles of town " << i + 1 << " moved at " << moved[i] << " of " << alive << " steps";

  // Gone, they leave a map that draws nothing.
  ASSERT_TRUE(player.wait(20));
  int presents = 0;
  EXPECT_EQ(drawn_while_still(driver, player, &presents), 0) << "the map after its sparkles";
  keep_frame(driver, frame_name("after_the_end_map_rest"));
  EXPECT_LE(presents, resting_presents(driver))
      << "presents of the resting map in " << still_updates << " updates";

  // The trophy room from the main menu, its new medals' sparkles over.
  ASSERT_TRUE(player.open_game_menu()) << where();
  ASSERT_TRUE(player.choose_main_menu()) << where();
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "MainMenuScreen"; }, 40)) << where();
  auto* menu = player.top_as<MainMenuScreen>();
  ASSERT_NE(menu, nullptr);
  player.click(menu->trophy_room(), 30);
  auto* room = player.top_as<TrophyRoomScreen>();
  ASSERT_NE(room, nullptr) << where();
  for (int i = 0; i < 2000 && room->particle_timer() > 0.0f; ++i) ASSERT_TRUE(player.wait(1));
  ASSERT_TRUE(player.wait(20));
  ASSERT_EQ(player.top_as<TrophyRoomScreen>(), room) << where();
  EXPECT_EQ(drawn_while_still(driver, player, &presents), 0) << "the trophy room after the ending";
  keep_frame(driver, frame_name("after_the_end_trophy_room"));
  EXPECT_LE(presents, resting_presents(driver))
      << "presents of the resting trophy room in " << still_updates << " updates";
}

INSTANTIATE_TEST_SUITE_P(Modes, AfterTheEndingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "3D" : "2D";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
