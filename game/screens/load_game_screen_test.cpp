// The load screen: its entries, the slot texts and both ways it loads,
// through the real program.
#include "game/screens/load_game_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "framework/fonts/font.h"
#include "game/screens/save_game_screen.h"
#include "game/screens/save_load_test_support.h"
#include "game/world/balance_tables.h"
#include "game/world/game.h"
#include "game/world/saved_slots.h"
#include "libs/core/text_conversion.h"
#include "platform/testing/scoped_env.h"
#include "platform/virtual_keys.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;
using testing::games;
using testing::session;

const std::string menu_type = "orvan::velmora::MainMenuScreen";
const std::string load_type = "orvan::velmora::LoadGameScreen";
const std::string save_type = "orvan::velmora::SaveGameScreen";
const std::string message_type = "orvan::velmora::MessageScreen";

class LoadGameScreenTest : public ::testing::Test {
 protected:
  LoadGameScreenTest() {
    testing::use_session_entry();
    options = testing::with_profiles(testing::DriverOptions(), {"Anna"}, "Anna");
    options.data = testing::project_data_menu_first();
  }
  ~LoadGameScreenTest() override { entry_parts() = EntryParts(); }

  // The load screen opened at tick 4 after `prepare` ran at tick 2.
  static void open(GameDriver& game, std::shared_ptr<LoadGameScreen>& screen, bool at_once,
                   std::function<void()> prepare) {
    game.at(2, std::move(prepare));
    game.at(4, [&screen, at_once] {
      screen = std::make_shared<LoadGameScreen>(session());
      if (at_once) screen->skip_confirmation();
      testing::open(screen);
    });
    ASSERT_TRUE(game.run_to_tick(20));
  }
  static std::vector<std::wstring> labels(const LoadGameScreen& s) {
    std::vector<std::wstring> out;
    for (const auto& button : s.slot_buttons()) out.push_back(button->text());
    return out;
  }

  testing::DriverOptions options;
};

TEST_F(LoadGameScreenTest, NothingSavedShowsTheNoSlotsTextAndNoEntry) {
  GameDriver game(options);
  std::shared_ptr<LoadGameScreen> screen;
  open(game, screen, false, [] {});
  EXPECT_TRUE(screen->no_slots_shown());
  EXPECT_EQ(screen->no_slots_text().spot().text(), L"No saved games yet.");
  EXPECT_TRUE(screen->slot_buttons().empty());
  testing::keep_frame(game, "load_game_nothing");
  game.key_at(21, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(30));
  EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{menu_type});
}

TEST_F(LoadGameScreenTest, OnlySlotThreeUsedGivesTheAutosaveAndOneEntryInTheFirstPlace) {
  GameDriver game(options);
  std::shared_ptr<LoadGameScreen> screen;
  open(game, screen, false, [] {
    testing::hold_new_game();
    ASSERT_TRUE(session().save_slot(2));
  });
  EXPECT_FALSE(screen->no_slots_shown());
  ASSERT_EQ(screen->slot_buttons().size(), 2u);
  EXPECT_EQ(screen->slot_buttons()[0]->label_key(), "");
  EXPECT_EQ(labels(*screen)[0], L"Autosave");
  EXPECT_EQ(screen->slot_texts()[0]->spot().text(), L"- empty -");
  EXPECT_EQ(labels(*screen)[1].rfind(L"3. Relaxed - saved ", 0), 0u);
  EXPECT_EQ(screen->slot_texts()[1]->spot().text(), L"Day 1");
  EXPECT_EQ(screen->slot_loads(), (std::vector<int>{0, 3}));
  // The first used slot takes the first place of the skin.
  EXPECT_EQ(screen->slot_buttons()[1]->absolute_position().y(),
            screen->control().absolute_position().y() + 90 + 38);
  testing::keep_frame(game, "load_game_slot_three");
  game.key_at(21, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(30));
}

// An autosave that holds a game never reads as empty: its entry tells when
// it was written, in local time.
TEST_F(LoadGameScreenTest, AnAutosaveThatHoldsAGameShowsWhenItWasWritten) {
  platform::test_support::ScopedEnv zone("TZ", "UTC");
  GameDriver game(options);
  std::shared_ptr<LoadGameScreen> screen;
  open(game, screen, false, [] {
    testing::hold_new_game();
    ASSERT_TRUE(games().save_autosave());
    // 2009-12-31 23:30 UTC.
    const std::chrono::sys_seconds written{std::chrono::seconds(1262302200)};
    std::filesystem::last_write_time(games().autosave_path(ProfileGames::adventure),
                                     std::chrono::file_clock::from_sys(written));
  });
  ASSERT_EQ(screen->slot_buttons().size(), 1u);
  EXPECT_EQ(labels(*screen)[0], L"Autosave - saved 31.12.09 23:30");
  // Its day stands beside it as a slot's does.
  EXPECT_EQ(screen->slot_texts()[0]->spot().text(), L"Day 1");
}

// Every entry's text stands in its row beside its button and
// does not spill over the next, and every label fits its button, the
// longest difficulty's too: an autosave and a used slot.
TEST_F(LoadGameScreenTest, TheEntriesTextsFitTheirRows) {
  GameDriver game(options);
  std::shared_ptr<LoadGameScreen> screen;
  open(game, screen, false, [] {
    testing::hold_new_game();
    games().game()->set_difficulty(Difficult::hardcore);
    ASSERT_TRUE(games().save_autosave());
    ASSERT_TRUE(session().save_slot(0));
  });
  ASSERT_EQ(screen->slot_buttons().size(), 2u);
  Quib::Font* font = tandel::Skin::instance()->find_font("FONT_BUTTON");
  ASSERT_NE(font, nullptr);
  for (size_t i = 0; i < screen->slot_buttons().size(); ++i) {
    const tandel::StringButton& button = *screen->slot_buttons()[i];
    tandel::TextSpot& text = screen->slot_texts()[i]->spot();
    text.update_layout();
    EXPECT_LE(text.text_size().height(), button.dimensions().height()) << "entry " << i;
    // The label starts 14 pixels into the button.
    EXPECT_LE(14 + font->StringWidth(button.text()), button.dimensions().width()) << "entry " << i;
  }
  EXPECT_NE(labels(*screen)[1].find(L"Challenging"), std::wstring::npos);
  testing::keep_frame(game, "load_game_challenging");
}

TEST_F(LoadGameScreenTest, SlotTextsShowTheLocalTimeOfTheSaveFile) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(3));
  // The file times of 2009-07-03 07:05 and 2009-12-31 23:30 UTC; the
  // expected texts are what GNU date shows for them in each zone.
  struct Case {
    const char* zone;
    std::int64_t unix_time;
    std::wstring text;
  };
  const Case cases[] = {
      {"Europe/Berlin", 1246604700, L"Relaxed - saved 03.07.09 09:05"},
      {"America/New_York", 1246604700, L"Relaxed - saved 03.07.09 03:05"},
      {"Europe/Berlin", 1262302200, L"Relaxed - saved 01.01.10 00:30"},
      {"America/New_York", 1262302200, L"Relaxed - saved 31.12.09 18:30"},
  };
  for (const Case& c : cases) {
    const std::uint64_t file_time =
        (static_cast<std::uint64_t>(c.unix_time) + 11644473600ull) * 10000000ull;
    SaveSlotInfo& record = games().slots().slot(0);
    record = SaveSlotInfo();
    record.time_low = static_cast<std::uint32_t>(file_time);
    record.time_high = static_cast<std::uint32_t>(file_time >> 32);
    platform::test_support::ScopedEnv zone("TZ", c.zone);
    EXPECT_EQ(save_slot_text(session(), 0, true), c.text) << c.zone;
    EXPECT_EQ(save_slot_text(session(), 0, false), L"Day 1");
  }
  // A later day and the other difficulty.
  SaveSlotInfo& record = games().slots().slot(0);
  record.day = 12;
  record.difficulty = Difficult::hardcore;
  platform::test_support::ScopedEnv zone("TZ", "UTC");
  EXPECT_EQ(save_slot_text(session(), 0, true), L"Challenging - saved 31.12.09 23:30");
  EXPECT_EQ(save_slot_text(session(), 0, false), L"Day 12");
  EXPECT_EQ(save_slot_text(session(), 1, true), L"- empty -");
  EXPECT_EQ(save_slot_text(session(), 5, true), L"- empty -");
}

TEST_F(LoadGameScreenTest, FromTheGameMenuAChoiceIsConfirmedFirst) {
  GameDriver game(options);
  std::shared_ptr<LoadGameScreen> screen;
  open(game, screen, false, [] {
    testing::hold_new_game();
    ASSERT_TRUE(games().save_autosave());
    games().drop_game();
  });
  ASSERT_EQ(screen->slot_buttons().size(), 1u);
  testing::click_centre(game, 21, *screen->slot_buttons()[0]);
  ASSERT_TRUE(game.run_to_tick(36));
  ASSERT_EQ(testing::stack_types(game),
            (std::vector<std::string>{menu_type, load_type, message_type}));
  testing::keep_frame(game, "load_game_confirm");
  // No leaves the screen as it was.
  game.key_at(37, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(50));
  EXPECT_EQ(testing::stack_types(game), (std::vector<std::string>{menu_type, load_type}));
  EXPECT_EQ(session().pending_load(), -1);
  EXPECT_EQ(session().game(), nullptr);
  testing::click_centre(game, 51, *screen->slot_buttons()[0]);
  game.key_at(66, platform::vk::Return);
  ASSERT_TRUE(game.run_to_tick(90));
  EXPECT_EQ(testing::stack_types(game).front(), menu_type);
  EXPECT_EQ(session().pending_load(), -1);
  EXPECT_NE(session().game(), nullptr);
}

TEST_F(LoadGameScreenTest, BeforePlayAChoiceLoadsAtOnceAndADamagedSlotLoadsNothing) {
  for (bool damaged : {false, true}) {
    GameDriver game(options);
    std::shared_ptr<LoadGameScreen> screen;
    open(game, screen, true, [damaged] {
      testing::hold_new_game();
      ASSERT_TRUE(session().save_slot(0));
      games().drop_game();
      if (damaged)
        std::ofstream(games().slot_path(ProfileGames::adventure, 0), std::ios::binary)
            << "not a saved game";
    });
    ASSERT_EQ(screen->slot_buttons().size(), 2u);
    testing::click_centre(game, 21, *screen->slot_buttons()[1]);
    ASSERT_TRUE(game.run_to_tick(40));
    EXPECT_EQ(testing::stack_types(game).front(), menu_type);
    EXPECT_EQ(session().pending_load(), -1);
    if (damaged) {
      // The player is told over the menu that the slot was kept aside.
      EXPECT_EQ(testing::stack_types(game),
                (std::vector<std::string>{menu_type, "orvan::velmora::MessageScreen"}));
      EXPECT_EQ(session().game(), nullptr);
    } else {
      EXPECT_NE(session().game(), nullptr);
    }
  }
}

// Two slots saved, then the program started again on the player's files
// without their list (lost, or never written when the save was cut off):
// both slots are listed with their own day and difficulty, and each loads.
TEST_F(LoadGameScreenTest, SlotFilesWithoutTheirListAreListedAndLoad) {
  std::vector<testing::DataFile> files;
  {
    GameDriver first(options);
    first.at(2, [] {
      testing::hold_new_game();
      for (int day = 0; day < 3; ++day) session().game()->finish_day();
      ASSERT_TRUE(session().save_slot(0));
      testing::hold_new_game();
      session().game()->set_difficulty(Difficult::hardcore);
      for (int day = 0; day < 5; ++day) session().game()->finish_day();
      ASSERT_TRUE(session().save_slot(2));
      games().drop_game();
    });
    ASSERT_TRUE(first.run_to_tick(4));
    first.finish();
    files = testing::user_files(first);
  }
  std::erase_if(files, [](const testing::DataFile& f) { return f.path.ends_with("/slots.dat"); });
  options.user_files = files;
  for (int entry : {1, 2}) {
    SCOPED_TRACE(entry);
    GameDriver game(options);
    std::shared_ptr<LoadGameScreen> screen;
    open(game, screen, true, [] {});
    ASSERT_EQ(screen->slot_buttons().size(), 3u);
    EXPECT_EQ(labels(*screen)[1].rfind(L"1. Relaxed - saved ", 0), 0u);
    EXPECT_EQ(labels(*screen)[2].rfind(L"3. Challenging - saved ", 0), 0u);
    // Saved away from the farm after their third and fifth days: the
    // player was on the next day.
    EXPECT_EQ(screen->slot_texts()[1]->spot().text(), L"Day 4");
    EXPECT_EQ(screen->slot_texts()[2]->spot().text(), L"Day 6");
    EXPECT_EQ(screen->slot_loads(), (std::vector<int>{0, 1, 3}));
    // The list is written again from the files.
    EXPECT_TRUE(std::filesystem::exists(games().slots_path(ProfileGames::adventure)));
    testing::click_centre(game, 21, *screen->slot_buttons()[static_cast<size_t>(entry)]);
    ASSERT_TRUE(game.run_to_tick(40));
    ASSERT_NE(session().game(), nullptr);
    EXPECT_EQ(session().game()->day(), entry == 1 ? 3 : 5);
    EXPECT_EQ(session().game()->difficulty(), entry == 1 ? Difficult::casual : Difficult::hardcore);
    for (const std::string& type : testing::stack_types(game)) EXPECT_NE(type, message_type);
  }
}

// A damaged slot is kept aside at its load; the player is told once that
// it was damaged, and the slot shows empty from then on, also after a
// restart.
TEST_F(LoadGameScreenTest, ADamagedSlotIsToldOnceAndShowsEmptyFromThenOn) {
  std::vector<testing::DataFile> files;
  {
    GameDriver game(options);
    std::shared_ptr<LoadGameScreen> screen;
    open(game, screen, true, [] {
      testing::hold_new_game();
      ASSERT_TRUE(session().save_slot(0));
      ASSERT_TRUE(session().save_slot(1));
      games().drop_game();
      std::ofstream(games().slot_path(ProfileGames::adventure, 0), std::ios::binary)
          << "not a saved game";
    });
    ASSERT_EQ(screen->slot_buttons().size(), 3u);
    testing::click_centre(game, 21, *screen->slot_buttons()[1]);
    ASSERT_TRUE(game.run_to_tick(40));
    ASSERT_EQ(testing::stack_types(game), (std::vector<std::string>{menu_type, message_type}));
    const std::wstring told = testing::message_text();
    EXPECT_NE(told.find(L"damaged"), std::wstring::npos);
    EXPECT_NE(told.find(L"slot_0.game.damaged"), std::wstring::npos);
    EXPECT_EQ(told.find(L"missing"), std::wstring::npos);
    testing::keep_frame(game, "load_game_damaged_slot");
    game.key_at(41, platform::vk::Return);
    ASSERT_TRUE(game.run_to_tick(50));
    EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{menu_type});
    game.at(51, [&screen] {
      screen = std::make_shared<LoadGameScreen>(session());
      testing::open(screen);
    });
    ASSERT_TRUE(game.run_to_tick(60));
    EXPECT_EQ(screen->slot_loads(), (std::vector<int>{0, 2}));
    game.key_at(61, platform::vk::Escape);
    ASSERT_TRUE(game.run_to_tick(70));
    EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{menu_type});
    screen.reset();
    game.finish();
    files = testing::user_files(game);
  }
  options.user_files = files;
  GameDriver again(options);
  std::shared_ptr<LoadGameScreen> screen;
  open(again, screen, true, [] {});
  EXPECT_EQ(screen->slot_loads(), (std::vector<int>{0, 2}));
  EXPECT_EQ(testing::stack_types(again), (std::vector<std::string>{menu_type, load_type}));
}

// A slot or slot list found damaged while the list is built is told over
// the screen that built it; one found as the run ends is told at the next
// start, over whichever screen is on top then, and only once.
TEST_F(LoadGameScreenTest, ASlotFoundDamagedIsToldOnTheScreenOnTopOrAtTheNextStart) {
  const auto damage_slot_three = [] {
    testing::hold_new_game();
    ASSERT_TRUE(session().save_slot(0));
    ASSERT_TRUE(session().save_slot(2));
    games().drop_game();
    std::ofstream(games().slot_path(ProfileGames::adventure, 2), std::ios::binary)
        << "not a saved game";
    // The list is read again, as at the next start.
    session().set_user(session().user());
  };
  const auto told_slot_three = [](const std::wstring& told) {
    EXPECT_NE(told.find(L"slot 3 "), std::wstring::npos) << to_narrow_string(told);
    EXPECT_NE(told.find(L"slot_2.game.damaged"), std::wstring::npos);
    EXPECT_EQ(told.find(L"new game"), std::wstring::npos);
  };
  // Found as the slot list is built for a screen: told over that screen,
  // the load screen before play or the save screen of a game held, for a
  // damaged slot and a damaged list alike.
  struct Case {
    const char* what;
    bool save_screen;
    bool list_damaged;
  };
  for (const Case& c : {Case{"a slot, load screen", false, false},
                        Case{"a slot, save screen of a game", true, false},
                        Case{"the list, load screen", false, true}}) {
    SCOPED_TRACE(c.what);
    GameDriver game(options);
    std::shared_ptr<tandel::BasicScreen> screen;
    game.at(2, [&c, &damage_slot_three] {
      damage_slot_three();
      if (c.list_damaged) {
        std::filesystem::remove(games().slot_path(ProfileGames::adventure, 2));
        std::ofstream(games().slots_path(ProfileGames::adventure), std::ios::binary)
            << "not a slot list";
        session().set_user(session().user());
      }
      if (c.save_screen) testing::hold_new_game();
    });
    game.at(4, [&screen, &c] {
      if (c.save_screen) {
        screen = std::make_shared<SaveGameScreen>(session());
      } else {
        screen = std::make_shared<LoadGameScreen>(session());
      }
      testing::open(screen);
    });
    ASSERT_TRUE(game.run_to_tick(20));
    EXPECT_EQ(
        testing::stack_types(game),
        (std::vector<std::string>{menu_type, c.save_screen ? save_type : load_type, message_type}));
    if (c.list_damaged) {
      const std::wstring told = testing::message_text();
      EXPECT_NE(told.find(L"list of saved games"), std::wstring::npos) << to_narrow_string(told);
      EXPECT_NE(told.find(L"slots.dat.damaged"), std::wstring::npos) << to_narrow_string(told);
    } else {
      told_slot_three(testing::message_text());
    }
    game.key_at(21, platform::vk::Return);
    game.key_at(25, platform::vk::Escape);
    ASSERT_TRUE(game.run_to_tick(30));
    EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{menu_type});
    EXPECT_FALSE(std::filesystem::exists(session().profiles_folder() + "/notices.dat"));
  }
  std::vector<testing::DataFile> files;
  {
    GameDriver game(options);
    game.at(2, damage_slot_three);
    ASSERT_TRUE(game.run_to_tick(3));
    // Found as the run ends: no screen comes before it.
    (void)session().slots();
    game.finish();
    files = testing::user_files(game);
  }
  options.user_files = files;
  for (const bool told_before : {false, true}) {
    GameDriver again(options);
    ASSERT_TRUE(again.run_to_tick(20));
    if (told_before) {
      EXPECT_EQ(testing::stack_types(again), std::vector<std::string>{menu_type});
      continue;
    }
    ASSERT_EQ(testing::stack_types(again), (std::vector<std::string>{menu_type, message_type}));
    told_slot_three(testing::message_text());
    again.key_at(21, platform::vk::Return);
    ASSERT_TRUE(again.run_to_tick(25));
    again.finish();
    options.user_files = testing::user_files(again);
  }
}

TEST_F(LoadGameScreenTest, WithoutAPlayerOnlyTheTitleAndBackAreThere) {
  GameDriver game(options);
  std::shared_ptr<LoadGameScreen> screen;
  ASSERT_TRUE(game.run_to_tick(3));
  game.at(4, [] { session().set_user(nullptr); });
  game.at(5, [&screen] { screen = std::make_shared<LoadGameScreen>(session()); });
  ASSERT_TRUE(game.run_to_tick(6));
  EXPECT_TRUE(screen->slot_buttons().empty());
  EXPECT_FALSE(screen->no_slots_shown());
  EXPECT_EQ(screen->title().spot().text(), L"Load Game");
}

}  // namespace
}  // namespace orvan::velmora
