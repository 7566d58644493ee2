// The game in a window on a desktop larger than its picture, through the
// program's own wiring in 3-D and 2-D mode: the scripted player's hand,
// aimed at the picture as everywhere else, reaches the window where it
// stands, so a new player's first day is played past the first lesson to
// its end as in full screen; a click on a link of the window lands on it,
// and a click beside the window, at the desktop's place that the link has
// in the picture, reaches nothing of the game. With VELMORA_FRAME_DIR set,
// the last frames land there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/game_session.h"
#include "platform/headless/headless_window_backend.h"

namespace orvan::velmora::testing {
namespace {

class WindowedPlayTest : public FirstDaysFixture {
 protected:
  // The player's options ask for a window, on a desktop with room for it.
  DriverOptions windowed_options() const {
    DriverOptions options = road_options();
    options.user_files = {{"config/config_user.cfg.xml",
                           std::string("<?xml version=\"1.0\"?>\n<root><options full_screen=\"false\" "
                                       "acceleration=\"") +
                               (GetParam() ? "true" : "false") + "\"/></root>\n"}};
    options.desktop_width = 1280;
    options.desktop_height = 1024;
    return options;
  }

  std::string shot(const std::string& step) const {
    return std::string("windowed_") + (GetParam() ? "3d_" : "2d_") + step;
  }
};

TEST_P(WindowedPlayTest, ANewPlayersFirstDayInAWindowGoesPastTheFirstLessonToItsEnd) {
  GameDriver driver(windowed_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ASSERT_TRUE(driver.app().windowIsWindowedNow);
  // The window stands inside the desktop, off its corner.
  EXPECT_GT(driver.picture_left(), 0);
  EXPECT_GT(driver.picture_top(), 0);
  PlayerGoals goals;
  goals.campaign = true;
  goals.farm_ticks = 300;
  ScriptedPlayer player(driver, goals);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  EXPECT_TRUE(player.play_until([&] { return player.deeds().days_ended >= 1; }, 4000)) << where();
  keep_frame(driver, shot("day_end"));
  const std::vector<std::string>& done = player.actions();
  const auto did = [&](const std::string& what) {
    return std::any_of(done.begin(), done.end(),
                       [&](const std::string& each) { return each.find(what) != std::string::npos; });
  };
  // The first lesson, the town's, was read and followed, and the day's work done.
  EXPECT_TRUE(did("follows the hint \"town_talker\"")) << where();
  EXPECT_TRUE(did("talks to mayor")) << where();
  EXPECT_TRUE(did("goes to the farm")) << where();
  EXPECT_GT(player.deeds().gathered, 0);
  EXPECT_TRUE(driver.app().windowIsWindowedNow) << "still in its window";
}

TEST_P(WindowedPlayTest, AClickInTheWindowLandsOnItsButtonAndOneBesideItReachesNothing) {
  GameDriver driver(windowed_options());
  ASSERT_TRUE(driver.app().windowIsWindowedNow);
  ScriptedPlayer player(driver);
  const auto menu_up = [&] {
    GameSession* session = GameSession::instance();
    return player.top_as<MainMenuScreen>() != nullptr && session != nullptr && session->has_user();
  };
  ASSERT_TRUE(player.play_until(menu_up, 50)) << player.top_type();
  ASSERT_TRUE(player.wait(20));
  auto* menu = player.top_as<MainMenuScreen>();
  ASSERT_NE(menu, nullptr);
  // The player's link at the picture's lower left corner: on the desktop,
  // that place lies beside the window.
  tandel::StringButton& link = menu->change_user();
  const math::Point2<int> at = link.absolute_position();
  const int x = at.x() + link.dimensions().width() / 4;
  const int y = at.y() + link.dimensions().height() / 2;
  ASSERT_LT(x, driver.picture_left()) << "beside the window";
  // The display holds the whole desktop; the frame read back is the window's.
  const auto* window = driver.windows().Find(driver.app().mainWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->display->FrameWidth(), 1280);
  EXPECT_EQ(driver.frame_width(), 800);
  EXPECT_EQ(driver.pixel(x, y),
            driver.rgb_of_raw(window->display->Pixel(driver.picture_left() + x, driver.picture_top() + y)));
  const FarmScreenSystem& screens = driver.app().farm_screen_system();
  const auto clicks = screens.clicks();
  EXPECT_TRUE(driver.app().active) << "the shown window has the focus";
  driver.desktop_move_at(driver.tick() + 1, x, y);
  driver.desktop_click_at(driver.tick() + 4, x, y);
  ASSERT_TRUE(player.wait(30));
  EXPECT_EQ(player.top(), menu) << player.top_type();
  EXPECT_EQ(screens.clicks(), clicks) << "a press reached the game";
  EXPECT_FALSE(driver.app().active) << "the desktop took the focus";

  // The same place of the picture, aimed as every test aims: the window
  // shows it there.
  driver.move_at(driver.tick() + 1, x, y);
  driver.click_at(driver.tick() + 4, x, y);
  ASSERT_TRUE(player.wait(30));
  EXPECT_TRUE(driver.app().active) << "the press gave the window the focus";
  EXPECT_GT(screens.clicks(), clicks);
  EXPECT_EQ(player.top_type(), "SelectUserScreen");
  keep_frame(driver, shot("profiles"));
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowedPlayTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
