/*
 * Runs the loading screen inside a driven game and checks how it ends: by the bar filling with
 * time, by a click, or by a shut-down during the load. The fixture starts a game with a farm and
 * shows the screen at tick 3; the tests then step ticks and read the level-loading flag, the
 * screen stack and the shared work. The last test calls the worker's function directly, without a
 * screen or a thread.
 */
#include "game/screens/level_loading_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/app/static_objects.h"
#include "game/screens/game_screen_fixture.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

class LevelLoadingTest : public ProfileBeforeMenuTest {
 protected:
  // The loading screen for the kinds goes up over the menu at tick 3.
  void show(GameDriver& driver, std::set<std::string> kinds) {
    ASSERT_TRUE(driver.run_to_tick(2));
    GameSession& session = *GameSession::instance();
    session.saved_slots()->new_game("adventure");
    session.game()->set_location("location_1");
    // show_bugs_loading_screen() returns without a screen when there is no current farm.
    ASSERT_NE(session.game()->enter_current_farm(), nullptr);
    driver.at(3, [&session, kinds] { show_bugs_loading_screen(session, kinds); });
    ASSERT_TRUE(driver.run_to_tick(4));
    ASSERT_TRUE(is_level_loading());
  }
  // Call it while the holder has the screen: it dereferences the holder, and the cast throws for
  // another type.
  BugsLoadingScreen& screen() {
    return dynamic_cast<BugsLoadingScreen&>(*level_loading_screen_holder());
  }
};

TEST_F(LevelLoadingTest, TheBarNeedsFiveSecondsAndTheScreenPopsOnceItIsFull) {
  GameDriver driver(options);
  show(driver, {"snail"});
  EXPECT_EQ(driver.stack().back().type, "orvan::velmora::BugsLoadingScreen");
  int ticks = 0;
  // The cap of 400 ticks ends the loop if the screen never finishes.
  while (is_level_loading() && ticks < 400) {
    ASSERT_TRUE(driver.run_ticks(1));
    ++ticks;
  }
  EXPECT_FALSE(is_level_loading());
  // 0.2 of the bar per second from tick 3: not before five seconds of ticks.
  EXPECT_GE(driver.tick() - 3, 151u);
  EXPECT_LE(driver.tick() - 3, 160u);
  // The flag falls inside finish_(), but the holder's release is deferred, so the stack and the
  // holder are looked at two ticks later.
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_EQ(driver.stack().back().type, "orvan::velmora::MainMenuScreen");
  EXPECT_EQ(level_loading_screen_holder(), nullptr) << "released after its pop";
  EXPECT_TRUE(driver.message_boxes().empty());
}

TEST_F(LevelLoadingTest, AClickJumpsTheBarToTheLoadersProgress) {
  GameDriver driver(options);
  show(driver, {"snail", "caterpillar"});
  for (int i = 0; i < 200 && !screen().work().ended; ++i) ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_TRUE(screen().work().ended);
  // The bar must still be well short of full, or it could have closed the screen without the
  // click.
  EXPECT_LT(screen().shown(), 0.9f);
  driver.click_at(driver.tick() + 1, 400, 300);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_FALSE(is_level_loading());
}

// A shut-down while the kinds load (the player closes the game then) lets
// go of what the worker reads pictures through: the worker has ended by
// the time the shut-down's listeners run.
TEST_F(LevelLoadingTest, AShutDownWhileTheKindsLoadEndsTheLoadFirst) {
  options.wait_for_loading = false;
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  GameSession& session = *GameSession::instance();
  session.saved_slots()->new_game("adventure");
  session.game()->set_location("location_1");
  ASSERT_NE(session.game()->enter_current_farm(), nullptr);
  bool heard = false;
  bool ended = false;
  driver.app().add_shutdown_listener([&] {
    heard = true;
    ended = screen().work().ended;
  });
  driver.at(3, [&] {
    show_bugs_loading_screen(session, {"snail", "caterpillar"});
    // Called in the same callback as the show, so no tick passes between the worker's start and
    // the shut-down.
    driver.app().Shutdown();
  });
  (void)driver.run_to_tick(4);
  ASSERT_TRUE(heard);
  EXPECT_TRUE(ended);
}

TEST(LoadBugKinds, AFailureIsKeptWithItsTextAndEndsTheLoad) {
  BugsLoadingWork work;
  work.kinds = {"snail"};
  // The work has no farm, so the load throws at once and catches its own exception.
  EXPECT_EQ(load_bug_kinds(work), -1);
  EXPECT_TRUE(work.failed);
  EXPECT_TRUE(work.ended);
  // A full progress lets the bar fill, so a failed load still closes the screen.
  EXPECT_EQ(work.progress, 1.0f);
  EXPECT_FALSE(work.error_text.empty());
}

}  // namespace
}  // namespace orvan::velmora
