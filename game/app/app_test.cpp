/*
 * Exercises the App object: its identity strings, shutdown listeners, pause state and the test for
 * being finished. The shared fixture gives each test an empty current folder, a private user data
 * folder and headless windows, so the machine's own data folder and display stay out of it. Each
 * test builds its App after that setup, because the folders and the environment must be in place
 * before it.
 */
#include "game/app/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/app/farm_screen_system.h"
#include "libs/config/path_manager.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"
#include "tandel/screens/screen_system.h"

namespace orvan::velmora {
namespace {

class GameAppTest : public testing::Test {
 protected:
  // In an empty folder: the application mounts the data archive it finds
  // in the current folder, for the rest of the process.
  GameAppTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(program_.Path());
    // The members are already built when this body runs, so XDG_DATA_HOME points into user_ by
    // now. The reset follows both changes so that later path lookups start from them.
    tandel::reset_paths();
  }
  // The old folder is restored while program_ still exists, since members are destroyed after this
  // body, in reverse order of declaration.
  ~GameAppTest() override {
    tandel::reset_paths();
    std::filesystem::current_path(previous_);
  }
  std::filesystem::path previous_;
  platform::test_support::TempFolder program_{"program"};
  platform::test_support::TempFolder user_{"user"};
  platform::test_support::ScopedEnv user_env_{"XDG_DATA_HOME", user_.Path()};
  platform::headless::ScopedHeadlessWindows windows_;
};

TEST_F(GameAppTest, IdentityOfTheProgram) {
  App app;
  EXPECT_EQ(app.companyName, "Orvanworks");
  EXPECT_EQ(app.productName, "VelmoraGrand");
  EXPECT_EQ(app.productVersion, "1.72");
  EXPECT_EQ(app.registryKey, "Orvanworks\\VelmoraGrand");
  EXPECT_EQ(app.title, L"VelmoraGrand");
  EXPECT_EQ(tandel::product_folder(), user_.Path() + "/Orvanworks/VelmoraGrand/");
  EXPECT_EQ(app.screen_system(), &app.farm_screen_system());
}

TEST_F(GameAppTest, ListenerIdsCountUpAndAreNeverReused) {
  App app;
  std::vector<std::string> calls;
  EXPECT_EQ(app.add_shutdown_listener([&] { calls.push_back("a"); }), 0);
  EXPECT_EQ(app.add_shutdown_listener([&] { calls.push_back("b"); }), 1);
  app.remove_shutdown_listener(0);
  app.remove_shutdown_listener(7);  // unknown: nothing
  // Id 0 has been given up, yet the answer is 2, so a stale id cannot remove a later listener.
  EXPECT_EQ(app.add_shutdown_listener([&] { calls.push_back("c"); }), 2);
  app.OnShutdownStarting();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "c"}));
}

TEST_F(GameAppTest, AListenerMayRemoveItselfAndOthersWhileTheyRun) {
  App app;
  std::vector<int> calls;
  int32_t second = -1;
  // Both ids are captured by reference and read when the listener runs, by which time they are
  // set.
  const int32_t first = app.add_shutdown_listener([&] {
    calls.push_back(0);
    app.remove_shutdown_listener(first);
    app.remove_shutdown_listener(second);
  });
  second = app.add_shutdown_listener([&] { calls.push_back(1); });
  app.OnShutdownStarting();
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));  // every listener of the start ran once
  calls.clear();
  app.OnShutdownStarting();
  EXPECT_TRUE(calls.empty());
}

TEST_F(GameAppTest, LosingTheFocusPausesAndRegainingItDoesNotResume) {
  App app;
  EXPECT_FALSE(app.is_paused());
  app.OnLostFocus();
  EXPECT_TRUE(app.is_paused());
  app.OnGotFocus();
  EXPECT_TRUE(app.is_paused());
  app.set_paused(false);
  EXPECT_FALSE(app.is_paused());
}

TEST_F(GameAppTest, FinishedOnlyWithNoScreenAndNoQueuedCommand) {
  App app;
  EXPECT_TRUE(app.is_finished());
  screens::Screen screen(app.farm_screen_system());
  app.farm_screen_system().push_screen(screen);
  EXPECT_FALSE(app.is_finished());  // queued
  app.farm_screen_system().run_commands();
  EXPECT_FALSE(app.is_finished());  // stacked
  // Popping is queued like pushing: the screen stays stacked until run_commands() carries it out.
  app.farm_screen_system().pop_screen();
  EXPECT_FALSE(app.is_finished());
  app.farm_screen_system().run_commands();
  EXPECT_TRUE(app.is_finished());
}

}  // namespace
}  // namespace orvan::velmora
