// The program's start-up, loop and shut-down, run through the scenario runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/app/custom_cursor.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/resource_manager.h"
#include "game/app/static_objects.h"
#include "game/testing/game_driver.h"
#include "libs/config/config_file.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/log/main_log.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/atomic_file.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/registry_store.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/skin/music_playlist.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora::testing {
namespace {

// A first screen that fills the window red and does what the test asks at
// each of its updates.
class ProbeScreen : public tandel::BasicScreen {
 public:
  // The control covers the whole 800x600 picture, so a click or pointer move at any place the
  // tests use falls on this screen.
  explicit ProbeScreen(App& app) : tandel::BasicScreen(app.farm_screen_system(), "root/probe") {
    control().set_dimensions({800, 600});
  }
  void update() override {
    // The base class updates first, then the counter rises, then the hook runs. The hook therefore
    // gets the number of the running update, starting at 1, and if it throws, that update is
    // already counted.
    tandel::BasicScreen::update();
    ++updates;
    if (on_update) on_update(updates);
  }
  // Counts the clicks that get through to this control, which shows whether something drawn above
  // it, such as the cursor control, took them instead.
  void on_click() override { ++clicks; }
  void draw_overlay(Quib::Graphics& g) override {
    // Opaque red gives 0xFF0000 in a frame, the background value that the pixel checks of the
    // cursor tests look for.
    g.SetColor(Quib::Color(255, 0, 0, 255));
    g.FillRect(0, 0, 800, 600);
  }
  // Called with the value of `updates`; left empty, the screen merely counts.
  std::function<void(int)> on_update;
  int updates = 0;
  int clicks = 0;
};

// The entry parts are shared by the whole process, so the fixture sets them before a test's body
// and puts them back afterwards. A driver is a local of the test's body and so is gone before the
// fixture's destructor clears them.
class GameStartTest : public ::testing::Test {
 protected:
  GameStartTest() {
    // Begins with default parts, so that a session or screen maker set elsewhere cannot leak into
    // this test.
    entry_parts() = EntryParts();
    // The lambda holds the fixture's address and runs when the driver starts the game. A test that
    // wants other parts must change them before it makes its GameDriver.
    entry_parts().make_first_screen = [this](App& app, bool) {
      auto screen = std::make_shared<ProbeScreen>(app);
      // A weak reference: the fixture does not keep the screen alive, so `probe.expired()` tells
      // whether the game has let go of it.
      probe = screen;
      // The hook is copied at this moment; assigning `on_probe_update` after the screen was made
      // changes nothing.
      if (on_probe_update) screen->on_update = on_probe_update;
      return screen;
    };
  }
  ~GameStartTest() override { entry_parts() = EntryParts(); }

  // Must be set before the GameDriver is made, since it is read when the first screen is created.
  std::function<void(int)> on_probe_update;
  std::weak_ptr<ProbeScreen> probe;
};

// Makes the comparison of written XML independent of line ends: "a\r\nb" becomes "a\nb". remove()
// moves the kept characters forward and erase() cuts off the rest.
std::string without_carriage_returns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Every file below the folder, by its path there, with its bytes.
std::map<std::string, std::string> files_below(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders are passed over, so an added empty folder would not show in the result.
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The key is relative to `folder`, in the same form as DataFile::path, so the map can be
    // compared directly with what a test put there.
    files[fs::relative(entry.path(), folder).string()] = bytes.str();
  }
  return files;
}

TEST_F(GameStartTest, AFirstStartWritesThePlayersFileAndNothingBesideTheProgram) {
  const DriverOptions options;
  std::map<std::string, std::string> shipped;
  for (const DataFile& file : options.data) shipped[file.path] = file.content;
  // A precondition: with no program settings shipped, the values checked below can come from the
  // defaults alone, and a settings file written into the data folder would show up as an extra
  // entry at the end.
  ASSERT_EQ(shipped.count("config/config.cfg.xml"), 0u);
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(2));
  // The log too is the player's file.
  EXPECT_EQ(main_log_folder(), game.user_folder());
  EXPECT_EQ(without_carriage_returns(game.read_user_file("config/config_user.cfg.xml")),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
            "<root>\n"
            "  <options\n"
            "    acceleration=\"true\"\n"
            "    custom_cursor=\"true\"\n"
            "    debug_fast_upgrade=\"false\"\n"
            "    full_screen=\"true\"\n"
            "    game_warnings=\"true\"\n"
            "    music_volume=\"50\"\n"
            "    show_capacity=\"1\"\n"
            "    sound_volume=\"100\"/>\n"
            "</root>\n");
  // The program's settings take their defaults in memory only.
  using Attributes = std::map<std::string, std::string>;
  // All settings are turned into one map of texts, so a single comparison covers names, values and
  // number format, and fails on a setting too many as well as on one missing.
  std::map<std::string, Attributes> in_memory;
  for (const auto& [element, attributes] : tandel::app_config().elements())
    for (const auto& [name, value] : attributes) in_memory[element][name] = value.text();
  // The odd-looking dt is 0.032 held as a float and written with nine significant digits.
  const std::map<std::string, Attributes> expected = {{"app",
                                                       {{"dt", "0.0320000015"},
                                                        {"use_visual_property_holders", "false"},
                                                        {"mouse_hover_time", "-1"}}},
                                                      {"debug",
                                                       {{"debug_keys", "false"},
                                                        {"show_load_progress", "true"},
                                                        {"debug_quests", "false"},
                                                        {"product_placement", "false"},
                                                        {"cheats_enabled", "false"}}}};
  EXPECT_EQ(in_memory, expected);

  EXPECT_EQ(game.app().title, L"Velmora Test");
  EXPECT_EQ(game.windows().Find(game.app().mainWindow)->spec.title, L"Velmora Test");
  // The default dt of 0.032 seconds gives 33 ms, not 32: the step is one more than the
  // milliseconds.
  EXPECT_EQ(game.app().update_step_ms(), 33u);
  EXPECT_EQ(game.app().width, 800);
  EXPECT_EQ(game.app().height, 600);
  EXPECT_EQ(game.stack(), (std::vector<StackEntry>{{"orvan::velmora::testing::(anonymous "
                                                    "namespace)::ProbeScreen",
                                                    "root/probe", false}}));

  // Nothing of the run, its end included, lands in the program's folder
  // (which is also the current folder).
  game.finish();
  // Equality works both ways: a file added, removed or altered by the run makes it fail. It comes
  // after finish() so that the files written by the release sequence are covered too.
  EXPECT_EQ(files_below(game.data_folder()), shipped);
}

TEST_F(GameStartTest, WithoutTheGamesScreensAMessageStandsInAndItsAnswerEnds) {
  entry_parts() = EntryParts();
  GameDriver game;
  game.key_at(12, 13);  // Enter, once the message has faded in
  ASSERT_TRUE(game.run_to_tick(2));
  EXPECT_EQ(
      game.stack(),
      (std::vector<StackEntry>{{"orvan::velmora::MessageScreen", "root/message_screen", true}}));
  // False because the answer empties the screen stack long before tick 20.
  EXPECT_FALSE(game.run_to_tick(20));
  // The key comes before the tick's screen commands: its pop runs in the same tick.
  EXPECT_EQ(game.tick(), 12u);
}

TEST_F(GameStartTest, TheMenuMusicPlaysWhenItsListIsThere) {
  for (const bool listed : {false, true}) {
    DriverOptions options;
    // The list names a track that is not in the data folder. The play list thus counts as playing
    // although its one track cannot be loaded.
    if (listed) options.data.push_back({"data/music/menu_list.txt", "data/music/none.ogg\n"});
    GameDriver game(options);
    EXPECT_EQ(game.app().play_list().is_playing(), listed);
    EXPECT_TRUE(game.run_to_tick(3));  // a track that does not load is no fault
  }
}

TEST_F(GameStartTest, LosingTheWindowFocusPausesAndRegainingItDoesNotResume) {
  GameDriver game;
  // The stops at 2, 4 and 7 lie around the two focus changes at 3 and 5: before the loss, after
  // it, and after the return. The last one must still find the game paused.
  game.at(3, [&game] { game.windows().InjectFocus(false); });
  game.at(5, [&game] { game.windows().InjectFocus(true); });
  ASSERT_TRUE(game.run_to_tick(2));
  EXPECT_FALSE(game.app().is_paused());
  ASSERT_TRUE(game.run_to_tick(4));
  EXPECT_TRUE(game.app().is_paused());
  ASSERT_TRUE(game.run_to_tick(7));
  EXPECT_TRUE(game.app().is_paused());
}

TEST_F(GameStartTest, TheGameStepFollowsDtWithinItsRange) {
  struct Case {
    const char* dt;
    uint64_t step;
  };
  // The first two cases show the rule inside the range, milliseconds plus one: 0.05 gives 51 and
  // 0.032 gives 33. Zero and negative values end at the lower limit of 5, and 30 seconds at the
  // upper limit of 251.
  for (const Case& c :
       {Case{"0.05", 51}, Case{"0.032", 33}, Case{"0", 5}, Case{"-2", 5}, Case{"30", 251}}) {
    DriverOptions options;
    options.data.push_back(
        {"config/config.cfg.xml",
         std::string("<?xml version=\"1.0\"?>\n<root><app dt=\"") + c.dt + "\"/></root>\n"});
    GameDriver game(options);
    EXPECT_EQ(game.app().update_step_ms(), c.step) << c.dt;
  }
}

TEST_F(GameStartTest, AChangedOptionIsWrittenBackAndReadNextTime) {
  std::string saved;
  {
    // The inner block ends the first driver before the second is made, because two may not exist
    // at once. The saved text is copied out while its temporary folder still exists.
    GameDriver game;
    game.at(1, [] { set_option_music_volume(70); });
    ASSERT_TRUE(game.run_to_tick(2));
    // The release sequence writes the option out, so the file is read after it.
    game.finish();
    saved = game.read_user_file("config/config_user.cfg.xml");
  }
  EXPECT_NE(saved.find("music_volume=\"70\""), std::string::npos) << saved;
  DriverOptions options;
  // The second start gets the first run's file byte for byte, so the writer and the reader are
  // checked against one another.
  options.user_files.push_back({"config/config_user.cfg.xml", saved});
  GameDriver again(options);
  EXPECT_EQ(option_music_volume(), 70);
}

// The program's own end (a close from outside, the loop's shut-down) writes
// the settings' file once, with every value that changed; settings written
// again unchanged leave it alone.
TEST_F(GameStartTest, TheEndOfARunWritesTheRegistryOnceAndNotAgainUnchanged) {
  GameDriver game;
  ASSERT_TRUE(game.run_to_tick(3));
  platform::RegistryStore& registry = platform::UserRegistry();
  // The count is taken after start-up, so writes made before this point do not matter; the checks
  // below look at the difference.
  const uint64_t before = registry.WriteCount();
  // Stands for a close from outside. The loop is then run directly through run() instead of tick
  // by tick, and returns once it has shut down.
  game.app().shutdownRequestedElsewhere = true;
  ASSERT_TRUE(game.run().run());
  EXPECT_EQ(registry.WriteCount() - before, 1u);
  // Starts at -1 so that a read which leaves the variable alone cannot pass for the expected 0.
  int in_progress = -1;
  EXPECT_TRUE(game.app().RegistryReadInteger("InProgress", in_progress));
  EXPECT_EQ(in_progress, 0);
  // Writes the same values a second time; the difference must stay at 1.
  game.app().WriteSettings();
  EXPECT_EQ(registry.WriteCount() - before, 1u);
}

// A settings file's replacement cut off before its rename is swept at the
// next start; the settings themselves are read as they were, and the
// player's own copy beside them stays.
TEST_F(GameStartTest, AnInterruptedWriteOfTheSettingsLeavesNothingAfterTheNextStart) {
  const std::string settings =
      "<?xml version=\"1.0\"?>\n<root>\n  <options music_volume=\"70\"/>\n</root>\n";
  // The leftover's name is the settings file's path, then the platform's temporary mark, then a
  // few characters.
  const std::string cut =
      std::string("config/config_user.cfg.xml") + platform::kTemporaryMark + "a1B2c3";
  DriverOptions options;
  options.user_files.push_back({"config/config_user.cfg.xml", settings});
  // The first 30 characters are the XML header, the opening root tag and a single blank, so the
  // leftover holds no option and could not be read as settings.
  options.user_files.push_back({cut, settings.substr(0, 30)});
  // This name resembles a leftover but lacks the temporary mark. The sweep must go by the mark,
  // not by a shared beginning or a plain ".tmp" ending.
  options.user_files.push_back({"config/config_user.cfg.xml.tmp", "the player's"});
  GameDriver game(options);
  EXPECT_EQ(option_music_volume(), 70);
  EXPECT_FALSE(std::filesystem::exists(game.user_folder() + cut));
  EXPECT_TRUE(std::filesystem::exists(game.user_folder() + "config/config_user.cfg.xml.tmp"));
}

TEST_F(GameStartTest, AGarbledUserFileStartsWithDefaultsAndIsWrittenAgain) {
  DriverOptions options;
  // Two kinds of damage in one file: a volume that is no number, and an element cut off before its
  // end. The sound volume between them is sound and must survive both.
  options.user_files.push_back(
      {"config/config_user.cfg.xml",
       "<?xml version=\"1.0\"?>\n<root>\n  <options music_volume=\"loud\" sound_volume=\"80\"/>\n"
       "  <options2 full"});
  // The sink has to exist before the driver, since the warning is logged while the start-up reads
  // the file.
  testing_support::CaptureSink log;
  GameDriver game(options);
  // Values are judged one by one: "loud" falls back to the default 50, while the 80 beside it is
  // kept.
  EXPECT_EQ(option_music_volume(), 50);
  EXPECT_EQ(option_sound_volume(), 80);
  // Read without a finish() or a single tick, so the repaired file must already be written by the
  // end of start-up.
  const std::string file = game.read_user_file("config/config_user.cfg.xml");
  EXPECT_NE(file.find("music_volume=\"50\""), std::string::npos) << file;
  const bool warned = std::any_of(log.entries.begin(), log.entries.end(), [](const auto& e) {
    return e.text.find("options/@music_volume") != std::string::npos;
  });
  EXPECT_TRUE(warned);
}

TEST_F(GameStartTest, PoppingTheLastScreenEndsTheLoopAtTheNextTick) {
  on_probe_update = [this](int updates) {
    // The pop is queued, not done at once. The third update still completes, and the stack empties
    // when the next tick carries out its screen commands.
    if (updates == 3) probe.lock()->screen_system().pop_screen();
  };
  GameDriver game;
  EXPECT_FALSE(game.run_to_tick(10));
  EXPECT_EQ(game.tick(), 4u);
  EXPECT_TRUE(game.app().shutDown);
  // An emptied stack is an ordinary end, so no error report may appear.
  EXPECT_TRUE(game.message_boxes().empty());
}

TEST_F(GameStartTest, ShutDownListenersRunOnceEachInIdOrder) {
  // Declared before the driver, because the listeners write into it while the game shuts down; it
  // must outlive them.
  std::vector<int> calls;
  on_probe_update = [this](int updates) {
    if (updates == 2) probe.lock()->screen_system().pop_screen();
  };
  DriverOptions options;
  options.after_start_up = [&calls](App& app) {
    std::vector<int32_t> ids;
    // The four listeners record their own index 0 to 3. Removing the third by its id must leave
    // the others in place, which gives 0, 1, 3.
    for (int i = 0; i < 4; ++i) ids.push_back(app.add_shutdown_listener([&calls, i] { calls.push_back(i); }));
    app.remove_shutdown_listener(ids[2]);
  };
  GameDriver game(options);
  EXPECT_FALSE(game.run_to_tick(10));
  game.finish();
  // By now both the loop's end and the release sequence are over, so a listener called twice would
  // appear as a repeated number.
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 3}));
}

// Stands for the game session: records its end, which is when it saves.
struct SessionProbe {
  // Keeps a plain pointer to the test's flag; the flag must outlive the session.
  explicit SessionProbe(bool* saved) : saved_(saved) {}
  ~SessionProbe() { *saved_ = true; }
  bool* saved_;
};

TEST_F(GameStartTest, AFailingScreenIsReportedOnceAndTheReleaseOrderStillRuns) {
  // Stands before the driver so that it is still there when the session is destroyed, even if that
  // happens in the driver's destructor.
  bool session_saved = false;
  entry_parts().make_session = [&session_saved](App&) {
    // make_shared remembers how to destroy a SessionProbe, so its destructor runs even when the
    // game holds it as a pointer to void.
    return std::make_shared<SessionProbe>(&session_saved);
  };
  on_probe_update = [](int updates) {
    // Breaks in the second update, after the first has gone through, so the failure comes from the
    // running loop and not from start-up.
    if (updates == 2) throw std::runtime_error("the probe broke");
  };
  GameDriver game;
  EXPECT_FALSE(game.run_to_tick(10));
  EXPECT_TRUE(game.run().failed());
  ASSERT_EQ(game.message_boxes().size(), 1u);
  const platform::MessageBoxRequest& box = game.message_boxes()[0];
  // rfind with position 0 tries the very beginning alone, so this asks whether the text starts
  // with the error's message and an empty line.
  EXPECT_EQ(box.text.rfind("the probe broke\n\n", 0), 0u) << box.text;
  EXPECT_NE(box.text.find("Recent log entries ("), std::string::npos) << box.text;
  // The failed loop leaves the session alive; it ends, and so saves, in the release sequence
  // below.
  EXPECT_FALSE(session_saved);
  game.finish();
  EXPECT_TRUE(session_saved);
  // The release sequence must also drop the last owner of the screen; a reference kept somewhere
  // would leave the weak pointer valid.
  EXPECT_TRUE(probe.expired());
  EXPECT_FALSE(main_menu_holder());
  EXPECT_FALSE(logo_screen_holder());
  // Full screen, as the headless run ended, is what the file keeps.
  EXPECT_NE(game.read_user_file("config/config_user.cfg.xml").find("full_screen=\"1\""),
            std::string::npos);
}

// A step of the start-up that throws ends the run through the same report
// box as a failing loop turn: once, with the error's text, and no screen.
TEST_F(GameStartTest, AFailingStartUpStepIsReportedOnceAndNothingRuns) {
  // The return type is written out because a body that merely throws would be deduced to return
  // void.
  entry_parts().make_session = [](App&) -> std::shared_ptr<void> {
    throw std::runtime_error("the session cannot start");
  };
  // The error does not escape from the constructor: the driver is usable afterwards and the
  // failure is read from the run.
  GameDriver game;
  EXPECT_TRUE(game.run().failed());
  EXPECT_FALSE(game.run_to_tick(10));
  ASSERT_EQ(game.message_boxes().size(), 1u);
  EXPECT_EQ(game.message_boxes()[0].text.rfind("the session cannot start\n\n", 0), 0u)
      << game.message_boxes()[0].text;
  // A weak pointer that was never assigned also counts as expired, so this holds when the first
  // screen was not made at all.
  EXPECT_TRUE(probe.expired());
  game.finish();
}

TEST_F(GameStartTest, TheSystemCursorIsShownOutsideAndHiddenInsideOncePerCrossing) {
  GameDriver game;
  // Five events but three crossings: the move at 2 enters, the leave at 5 goes out and the move at
  // 8 enters again. The second leave at 6 and the move at 9 change nothing, hence the count of 3
  // below.
  game.move_at(2, 100, 100);
  game.leave_at(5);
  game.leave_at(6);
  game.move_at(8, 120, 100);
  game.move_at(9, 130, 100);
  ASSERT_TRUE(game.run_to_tick(4));
  const FarmScreenSystem& screens = game.app().farm_screen_system();
  EXPECT_FALSE(screens.system_cursor_shown());
  EXPECT_TRUE(screens.cursor_control_attached());
  ASSERT_TRUE(game.run_to_tick(7));
  EXPECT_TRUE(screens.system_cursor_shown());
  ASSERT_TRUE(game.run_to_tick(10));
  EXPECT_FALSE(screens.system_cursor_shown());
  EXPECT_EQ(screens.system_cursor_changes(), 3);
}

TEST_F(GameStartTest, TheCursorControlTakesNoClickAndTheOptionOffShowsTheSystemCursor) {
  GameDriver game;
  // The cursor control sits at the pointer when the button goes down; the click must still reach
  // the probe beneath it.
  game.click_at(3, 300, 300);
  game.at(5, [&game] { game.app().cursor_manager().set_custom_cursor(false); });
  ASSERT_TRUE(game.run_to_tick(4));
  EXPECT_TRUE(game.app().farm_screen_system().cursor_control_attached());
  EXPECT_EQ(probe.lock()->clicks, 1);
  EXPECT_FALSE(game.app().farm_screen_system().system_cursor_shown());
  // By this stop the option switched off at 5 has taken effect, without a further pointer move.
  ASSERT_TRUE(game.run_to_tick(5));
  EXPECT_TRUE(game.app().farm_screen_system().system_cursor_shown());
}

TEST_F(GameStartTest, WhileThePropertyEditorIsOnTheSystemCursorStays) {
  DriverOptions options;
  options.data.push_back({"config/config.cfg.xml",
                          "<?xml version=\"1.0\"?>\n<root><app "
                          "use_visual_property_holders=\"true\"/></root>\n"});
  GameDriver game(options);
  // The editor goes on at 2, before the pointer enters at 3; otherwise that entry would hide the
  // system cursor and count as a change.
  game.at(2, [] { tandel::TandelVisualHoldersManager::instance()->toggle(); });
  game.move_at(3, 100, 100);
  ASSERT_TRUE(game.run_to_tick(5));
  // Asserted first, since the cursor checks would say nothing about the editor if it were off.
  ASSERT_TRUE(tandel::TandelVisualHoldersManager::is_editing());
  EXPECT_TRUE(game.app().farm_screen_system().system_cursor_shown());
  EXPECT_EQ(game.app().farm_screen_system().system_cursor_changes(), 0);
}

TEST_F(GameStartTest, WithTheCustomCursorOffTheSystemCursorStays) {
  DriverOptions options;
  options.user_files.push_back({"config/config_user.cfg.xml",
                                "<?xml version=\"1.0\"?>\n<root><options custom_cursor=\"false\" "
                                "full_screen=\"false\"/></root>\n"});
  GameDriver game(options);
  game.move_at(2, 100, 100);
  ASSERT_TRUE(game.run_to_tick(4));
  EXPECT_TRUE(game.app().farm_screen_system().system_cursor_shown());
  EXPECT_EQ(game.app().farm_screen_system().system_cursor_changes(), 0);
  // The pointer's own place shows the probe's plain red, so no cursor picture was drawn over it.
  EXPECT_EQ(game.pixel(100, 100), 0xFF0000u);
}

// Declared ahead because the next test uses it before its definition further down.
std::string file_bytes(const std::string& path);

TEST_F(GameStartTest, TheCustomCursorIsDrawnOverEverythingIn3DAnd2D) {
  for (const char* acceleration : {"true", "false"}) {
    DriverOptions options;
    // A 6 x 8 blue picture as the normal cursor.
    options.data.push_back({"data/cursors/normal.png", file_bytes(TESTDATA_DIR "/cursor.png")});
    options.user_files.push_back(
        {"config/config_user.cfg.xml", std::string("<?xml version=\"1.0\"?>\n<root><options "
                                                   "acceleration=\"") +
                                           acceleration + "\"/></root>\n"});
    GameDriver game(options);
    EXPECT_EQ(game.app().Is3DMode(), std::string(acceleration) == "true");
    // The game's cursor, with its kinds.
    EXPECT_NE(game.app().cursor_manager().kinds(), nullptr);
    // With its corner at (200, 150), the 6 x 8 picture covers x 200 to 205 and y 150 to 157. So
    // (205, 157) is its last pixel and (206, 158) lies just outside.
    game.move_at(2, 200, 150);
    ASSERT_TRUE(game.run_to_tick(6));
    ASSERT_EQ(game.frame_width(), 800);
    // The 2-D fills come out a step darker than 255: a channel within 2.
    const auto near = [](uint32_t actual, uint32_t expected) {
      // Compares blue, green and red in turn. The casts to int matter: an unsigned 254 - 255 would
      // wrap to a huge number, whereas here it gives a distance of 1 and passes; 252 against 255
      // gives 3 and fails.
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(actual >> shift & 0xFF) -
                     static_cast<int>(expected >> shift & 0xFF)) > 2)
          return false;
      return true;
    };
    EXPECT_TRUE(near(game.pixel(200, 150), 0x0000FFu)) << acceleration;  // the picture's corners
    EXPECT_TRUE(near(game.pixel(205, 157), 0x0000FFu)) << acceleration;
    EXPECT_TRUE(near(game.pixel(206, 158), 0xFF0000u)) << acceleration;  // the screen around it
    EXPECT_TRUE(near(game.pixel(300, 300), 0xFF0000u)) << acceleration;
  }
}

TEST_F(GameStartTest, TheLanguageTextsAreWrittenBackOnlyWhenOneChanged) {
  struct Case {
    bool file_there;
    bool edited;
    bool written;
  };
  // The three cases: an untouched text leaves the file alone, an edited one rewrites it, and an
  // edit does not create a file that was not there.
  for (const Case& c :
       {Case{true, false, false}, Case{true, true, true}, Case{false, true, false}}) {
    DriverOptions options;
    if (!c.file_there)
      options.data.erase(
          std::remove_if(options.data.begin(), options.data.end(),
                         [](const DataFile& f) { return f.path == "xml/en/en.xml"; }),
          options.data.end());
    GameDriver game(options);
    const std::string before = game.read_data_file("xml/en/en.xml");
    // Changes the text in memory; the file is compared after finish(), when the release sequence
    // has had its chance to write it.
    if (c.edited) tandel::Skin::instance()->set_text("root/app/@title", L"Edited Title");
    ASSERT_TRUE(game.run_to_tick(2));
    game.finish();
    const std::string after = game.read_data_file("xml/en/en.xml");
    EXPECT_EQ(after != before, c.written) << c.file_there << c.edited << "\n" << after;
    if (c.written) {
      EXPECT_NE(after.find("Edited Title"), std::string::npos);
    }
    // Checked in all three cases: no temporary copy may remain beside the language file.
    EXPECT_FALSE(std::filesystem::exists(game.data_folder() + "/xml/en/en.xml.tmp"));
  }
}

// Reads in binary, so picture bytes come through unchanged. A file that cannot be opened gives an
// empty string and no error, so a wrong path shows up later, as a picture that does not load.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(GameStartTest, AnAnimationSpotFromTheSkinsProperties) {
  DriverOptions options;
  options.data.push_back({"data/anim/strip.png", file_bytes(TESTDATA_DIR "/strip.png")});
  GameDriver game(options);
  // A skin path without animation properties gives a null pointer rather than an empty spot, so
  // callers have to test the result.
  EXPECT_FALSE(make_animation_spot("root/no_animation", false, "test"));
  // The properties as the editor would have written them.
  tandel::TandelPropertyHolder holder("root/animation", false);
  (void)holder.value("anim_image", "data/anim/strip.png");
  (void)holder.value_int("cols", 4);
  (void)holder.value_float("play_time", 2.0f);
  (void)holder.value_bool("loop", false);
  // Made after the holder has set its values, because the spot takes its picture, columns, time
  // and looping from the properties at that path.
  const std::shared_ptr<tandel::AnimationSpot> spot =
      make_animation_spot("root/animation", false, "test");
  ASSERT_TRUE(spot);
  // Asking the manager again with the same group and path must give the very same image, not a
  // second copy.
  EXPECT_EQ(spot->image(), ResourceManager::instance().get_image("test", "data/anim/strip.png"));
  EXPECT_EQ(spot->image()->numCols, 4);
  // The rows were not set above, so the strip counts as a single row of four cells.
  EXPECT_EQ(spot->image()->numRows, 1);
  EXPECT_FLOAT_EQ(spot->play_time(), 2.0f);
  EXPECT_FALSE(spot->loop());
}

}  // namespace
}  // namespace orvan::velmora::testing
