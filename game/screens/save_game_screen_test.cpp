// The save screen over a running game, through the real program.
#include "game/screens/save_game_screen.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "game/screens/save_load_test_support.h"
#include "game/world/saved_slots.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/core/text_conversion.h"
#include "libs/io/directory_listing.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;
using testing::games;
using testing::session;

// Stacks are compared by qualified class name, bottom screen first, so renaming a screen class or
// moving it to another namespace means changing these strings too.
const std::string save_menu_type = "orvan::velmora::MainMenuScreen";
const std::string save_type = "orvan::velmora::SaveGameScreen";
const std::string save_message_type = "orvan::velmora::MessageScreen";

// Writes of more than a few bytes fail while it lives, as on a full or
// refusing disk (a folder's permissions do not stop the superuser).
class RefusedWrites {
 public:
  // SIGXFSZ is ignored first because its default action ends the process. With the signal ignored,
  // a write past the limit fails with EFBIG instead, whose message "File too large" the tests look
  // for.
  RefusedWrites() {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    // Only the soft limit is lowered. The hard one stays as it was, so the destructor may raise
    // the soft limit again without special rights.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undone in reverse order: the limit goes first, so it is never in force while the signal could
  // still end the process.
  ~RefusedWrites() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  // Limit and handler belong to the whole process, so every file write in it is held to 16 bytes
  // while an instance lives. Keep that time short.
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// The driver options give each test the one profile "Anna", already current, so the save screen
// has a player to list slots for.
class SaveGameScreenTest : public ::testing::Test {
 protected:
  SaveGameScreenTest() {
    testing::use_session_entry();
    options = testing::with_profiles(testing::DriverOptions(), {"Anna"}, "Anna");
    options.data = testing::project_data_menu_first();
  }
  // The entry parts are shared between tests, so they go back to their defaults here and the next
  // fixture starts from a clean state.
  ~SaveGameScreenTest() override { entry_parts() = EntryParts(); }

  // Anna's game is held and the save screen opened by tick 20.
  static void open_with_game(GameDriver& game, std::shared_ptr<SaveGameScreen>& screen) {
    // The game is held one tick before the screen is built, so the session has something to save
    // when a slot is chosen.
    game.at(3, [] { testing::hold_new_game(); });
    // The caller's shared pointer keeps the screen alive after it has left the stack; that is why
    // the tests can still ask was_saved() once it has closed.
    game.at(4, [&screen] {
      screen = std::make_shared<SaveGameScreen>(session());
      testing::open(screen);
    });
    ASSERT_TRUE(game.run_to_tick(20));
    ASSERT_EQ(testing::stack_types(game), (std::vector<std::string>{save_menu_type, save_type}));
  }
  static std::vector<std::wstring> labels(const SaveGameScreen& s) {
    std::vector<std::wstring> out;
    for (const auto& button : s.slot_buttons()) out.push_back(button->text());
    return out;
  }

  testing::DriverOptions options;
};

TEST_F(SaveGameScreenTest, ANewPlayerSeesFiveEmptySlotsAndAnEmptyOneSavesAtOnce) {
  GameDriver game(options);
  std::shared_ptr<SaveGameScreen> screen;
  open_with_game(game, screen);
  EXPECT_EQ(labels(*screen),
            (std::vector<std::wstring>{L"1. - empty -", L"2. - empty -", L"3. - empty -",
                                       L"4. - empty -", L"5. - empty -"}));
  // The label says "empty"; nothing beside it says it again.
  for (const auto& text : screen->slot_texts()) EXPECT_EQ(text->spot().text(), L"");
  EXPECT_EQ(screen->title().spot().text(), L"Save Game");
  testing::keep_frame(game, "save_game_empty");
  // Slots count from 0 and labels from 1: button 2 is the one labelled "3.", and slot_path and
  // slots().slot take the same 2.
  testing::click_centre(game, 21, *screen->slot_buttons()[2]);
  ASSERT_TRUE(game.run_to_tick(30));
  EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{save_menu_type});
  EXPECT_TRUE(screen->was_saved());
  EXPECT_TRUE(std::filesystem::exists(games().slot_path(ProfileGames::adventure, 2)));
  EXPECT_TRUE(std::filesystem::exists(games().slots_path(ProfileGames::adventure)));
  EXPECT_FALSE(games().slots().slot(2).is_empty());
  // A neighbouring slot must stay empty, which catches an index that is off by one.
  EXPECT_TRUE(games().slots().slot(1).is_empty());
}

TEST_F(SaveGameScreenTest, AUsedSlotAsksFirstAndNoKeepsTheScreenOpen) {
  GameDriver game(options);
  // Slot 1 is filled at tick 2, before the helper builds the screen at tick 4, so the screen finds
  // it used. The helper then holds another new game, which is the one saved over it later.
  game.at(2, [] {
    testing::hold_new_game();
    ASSERT_TRUE(session().save_slot(1));
  });
  std::shared_ptr<SaveGameScreen> screen;
  open_with_game(game, screen);
  const std::wstring label = screen->slot_buttons()[1]->text();
  // A find from position 0 that must return 0 is a prefix test. What follows "saved " varies from
  // run to run and is left unchecked.
  EXPECT_EQ(label.rfind(L"2. Relaxed - saved ", 0), 0u)
      << std::string(label.begin(), label.end());
  EXPECT_EQ(screen->slot_texts()[1]->spot().text(), L"Day 1");
  testing::keep_frame(game, "save_game_used_slot");
  const std::string path = games().slot_path(ProfileGames::adventure, 1);
  // The file's write time, taken before the click, proves later that answering no did not touch
  // the file.
  const auto written = std::filesystem::last_write_time(path);
  testing::click_centre(game, 21, *screen->slot_buttons()[1]);
  ASSERT_TRUE(game.run_to_tick(36));
  ASSERT_EQ(testing::stack_types(game),
            (std::vector<std::string>{save_menu_type, save_type, save_message_type}));
  // Escape answers the overwrite question with no: only the message leaves the stack, and the save
  // screen stays.
  game.key_at(37, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(50));
  EXPECT_EQ(testing::stack_types(game), (std::vector<std::string>{save_menu_type, save_type}));
  EXPECT_FALSE(screen->was_saved());
  EXPECT_EQ(std::filesystem::last_write_time(path), written);
  // A refused question must not use the slot up. The same button asks again, and Return, 15 ticks
  // after the click, answers yes.
  testing::click_centre(game, 51, *screen->slot_buttons()[1]);
  game.key_at(66, platform::vk::Return);
  ASSERT_TRUE(game.run_to_tick(80));
  EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{save_menu_type});
  EXPECT_TRUE(screen->was_saved());
}

TEST_F(SaveGameScreenTest, AFailedSaveShowsTheErrorAndKeepsTheOldSlot) {
  GameDriver game(options);
  game.at(2, [] {
    testing::hold_new_game();
    ASSERT_TRUE(session().save_slot(0));
  });
  std::shared_ptr<SaveGameScreen> screen;
  open_with_game(game, screen);
  const std::string path = games().slot_path(ProfileGames::adventure, 0);
  const std::string slots_path = games().slots_path(ProfileGames::adventure);
  // Both files are kept as bytes, since a failed save has to leave the slot's game and the slot
  // list exactly as they were.
  const std::string old_game = testing::file_bytes(path);
  const std::string old_slots = testing::file_bytes(slots_path);
  // A game of 16 bytes or fewer would fit under the limit of RefusedWrites, and the save would not
  // fail as this test needs.
  ASSERT_GT(old_game.size(), 16u);
  testing::click_centre(game, 21, *screen->slot_buttons()[0]);
  ASSERT_TRUE(game.run_to_tick(36));
  ASSERT_NE(screen->confirmation(), nullptr);
  game.key_at(37, platform::vk::Return);
  std::unique_ptr<RefusedWrites> refused;
  // The limit is set in the tick of the confirming Return and lifted at tick 39, so the save runs
  // under it while the test's later writes are free again.
  game.at(37, [&refused] { refused = std::make_unique<RefusedWrites>(); });
  game.at(39, [&refused] { refused.reset(); });
  ASSERT_TRUE(game.run_to_tick(55));
  ASSERT_EQ(testing::stack_types(game),
            (std::vector<std::string>{save_menu_type, save_type, save_message_type}));
  ASSERT_NE(screen->error_message(), nullptr);
  // Where and why, told once: no second message follows.
  const std::wstring folder = ansi_to_wide(
      std::filesystem::path(path).parent_path().lexically_normal().string());
  // The whole text is compared, so the folder, the system's reason and the promise about the old
  // save are all checked together.
  EXPECT_EQ(screen->error_message()->text().spot().text(),
            L"Your saved game could not be saved in the folder " + folder +
                L" (File too large). What was saved there before is unchanged.");
  EXPECT_FALSE(screen->was_saved());
  EXPECT_EQ(testing::file_bytes(path), old_game);
  EXPECT_EQ(testing::file_bytes(slots_path), old_slots);
  testing::keep_frame(game, "save_game_failed");
  // OK closes the message and then the save screen.
  game.key_at(56, platform::vk::Return);
  ASSERT_TRUE(game.run_to_tick(75));
  EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{save_menu_type});
  EXPECT_FALSE(screen->was_saved());
}

// An autosave that cannot be written is told over whichever screen is on
// top, naming the folder and the reason, once however often it fails; the
// log says it on lines of their own.
TEST_F(SaveGameScreenTest, AFailedAutosaveIsToldOnceNamingTheFolderAndWhy) {
  struct Refusal {
    const char* how;
    bool folder_is_a_file;  // else a file-size limit
    const wchar_t* reason;
  };
  // Two ways to fail, each with its own system message: a file standing where a folder is needed
  // gives "Not a directory", the size limit gives "File too large".
  for (const Refusal& refusal : {Refusal{"a folder replaced by a file", true, L"(Not a directory)"},
                                 Refusal{"a file-size limit", false, L"(File too large)"}}) {
    SCOPED_TRACE(refusal.how);
    GameDriver game(options);
    std::unique_ptr<RefusedWrites> refused;
    std::unique_ptr<testing_support::CaptureSink> log;
    // Called at ticks 5 and 25, this makes four failed autosaves in each case, for which just one
    // message may appear.
    const auto fail_twice = [&refused, &refusal] {
      const std::string folder = games().folder() + "/saved_games/adventure";
      if (refusal.folder_is_a_file) {
        // Whatever stands at the path is removed first, the saves folder on the first call and the
        // plain file on the second. The parent is made again so that the file can be created.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
        std::ofstream(folder) << "not a folder";
      } else {
        refused = std::make_unique<RefusedWrites>();
      }
      EXPECT_FALSE(session().autosave());
      EXPECT_FALSE(session().autosave());
      // The limit ends with the two attempts, so the rest of the program can write again. In the
      // folder case the pointer is empty and this does nothing.
      refused.reset();
    };
    game.at(3, [] { testing::hold_new_game(); });
    game.at(5, [&] {
      // Capture starts right before the first failure and is dropped at the end of each case, so
      // the entries counted belong to one case alone.
      log = std::make_unique<testing_support::CaptureSink>();
      fail_twice();
    });
    ASSERT_TRUE(game.run_to_tick(20));
    ASSERT_EQ(testing::stack_types(game),
              (std::vector<std::string>{save_menu_type, save_message_type}));
    const std::wstring told = testing::message_text();
    // The saved game's own folder, not the profile's.
    const std::string saved_games =
        std::filesystem::path(games().folder() + "/saved_games/adventure").lexically_normal().string();
    // The prefix stops at the opening bracket; the reason inside it differs between the cases and
    // is looked for separately.
    EXPECT_EQ(told.rfind(L"Your saved game could not be saved in the folder " +
                             ansi_to_wide(saved_games) + L" (",
                         0),
              0u)
        << to_narrow_string(told);
    EXPECT_NE(told.find(refusal.reason), std::wstring::npos) << to_narrow_string(told);
    game.key_at(21, platform::vk::Return);
    // The message was answered at tick 21, so a second one would have room to open. At tick 40 the
    // menu must still be alone.
    game.at(25, fail_twice);
    ASSERT_TRUE(game.run_to_tick(40));
    EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{save_menu_type});
    int saved_games_entries = 0;
    for (const testing_support::CapturedEntry& entry : log->entries) {
      if (entry.channel != "saved_games") continue;
      ++saved_games_entries;
      EXPECT_TRUE(entry.text.ends_with("\n")) << entry.text;
    }
    // Without this count the loop above would also pass when nothing had been logged on the
    // channel.
    EXPECT_GT(saved_games_entries, 0);
    log.reset();
  }
}

TEST_F(SaveGameScreenTest, BackAndEscapeCloseWithoutSaving) {
  // Each way out gets a driver of its own, so the second starts from a newly opened screen.
  for (bool escape : {true, false}) {
    GameDriver game(options);
    std::shared_ptr<SaveGameScreen> screen;
    open_with_game(game, screen);
    if (escape)
      game.key_at(21, platform::vk::Escape);
    else
      testing::click_centre(game, 21, screen->back());
    ASSERT_TRUE(game.run_to_tick(30));
    EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{save_menu_type});
    EXPECT_FALSE(screen->was_saved());
    // The slot list's absence shows that neither opening nor closing the screen writes anything.
    EXPECT_FALSE(std::filesystem::exists(games().slots_path(ProfileGames::adventure)));
  }
}

TEST_F(SaveGameScreenTest, WithoutAPlayerOnlyTheTitleAndBackAreThere) {
  GameDriver game(options);
  std::shared_ptr<SaveGameScreen> screen;
  ASSERT_TRUE(game.run_to_tick(3));
  // The player is taken away one tick before the screen is built. The screen is never pushed, so
  // only what its constructor makes is checked.
  game.at(4, [] { session().set_user(nullptr); });
  game.at(5, [&screen] { screen = std::make_shared<SaveGameScreen>(session()); });
  ASSERT_TRUE(game.run_to_tick(6));
  EXPECT_TRUE(screen->slot_buttons().empty());
  EXPECT_EQ(screen->back().text(), L"Back");
}

}  // namespace
}  // namespace orvan::velmora
