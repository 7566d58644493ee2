// The profile choice and the new profile form, driven through the real
// program from the main menu.
#include "game/screens/select_user_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "framework/widgets/list_widget.h"
#include "game/controls/list_box_control.h"
#include "game/controls/scroll_bar_control.h"
#include "game/screens/load_game_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/profile_screens_test_support.h"
#include "game/screens/save_load_test_support.h"
#include "game/world/game.h"
#include "game/world/record_file.h"
#include "game/world/saved_slots.h"
#include "game/world/world_test_support.h"
#include "libs/core/text_conversion.h"
#include "libs/io/directory_listing.h"
#include "libs/io/ostream.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/edit_box.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;
using testing::menu;
using testing::session;
using testing::top;

// Type names as testing::stack_types returns them. That list runs from the bottom of the screen
// stack to the top, so the main menu comes first and back() is the screen that takes the input.
const std::string select_user_menu_type = "orvan::velmora::MainMenuScreen";
const std::string select_type = "orvan::velmora::SelectUserScreen";
const std::string new_user_type = "orvan::velmora::NewUserScreen";
const std::string select_user_message_type = "orvan::velmora::MessageScreen";

// Each test sets up options, builds a GameDriver from them and then alternates two steps: at(),
// key_at() or click_centre() queue input for a coming tick, and run_to_tick() plays up to a tick
// so that the result can be checked. Queued input has no effect until the run reaches its tick.
class SelectUserScreenTest : public ::testing::Test {
 protected:
  SelectUserScreenTest() {
    testing::use_session_entry();
    options.data = testing::project_data_menu_first();
  }
  // Puts the entry parts back to their defaults, so that what one test set up does not reach the
  // next.
  ~SelectUserScreenTest() override { entry_parts() = EntryParts(); }

  // Looks the screen up anew at each call, so a queued lambda gets the screen that is open when
  // its tick comes. The cast's result is dereferenced as it is: call this only while the menu has
  // its choice screen open.
  static SelectUserScreen& select() {
    return *dynamic_cast<SelectUserScreen*>(menu().profile_screen());
  }
  // The list's lines from top to bottom as the player sees them, which lets a test compare names
  // and order at once. An empty list gives an empty vector.
  static std::vector<std::wstring> lines() {
    std::vector<std::wstring> out;
    for (int i = 0; i < select().list().line_count(); ++i) out.push_back(select().list().line(i));
    return out;
  }

  // Read when a GameDriver is built, so changes must come before that. Tests that loop over cases
  // set the fields that differ again in each pass, since the values stay from the pass before.
  testing::DriverOptions options;
};

TEST_F(SelectUserScreenTest, AFirstStartAsksForANameAndTheNewPlayerBecomesCurrent) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(6));
  ASSERT_EQ(testing::stack_types(game),
            (std::vector<std::string>{select_user_menu_type, select_type, new_user_type}));
  // The screen belongs to the program, not to the test. The pointer is used up to tick 10, before
  // the Enter of tick 11 closes the form.
  NewUserScreen* form = top<NewUserScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->is_first_profile_form());
  // The form of a first start appears without a fade; opened with New it has one, as the tests
  // below check.
  EXPECT_EQ(form->create_push_effect(), nullptr);
  EXPECT_FALSE(form->ok().is_enabled());
  EXPECT_EQ(form->font_path(), "data/fonts/stat_control_fonts_1.txt");
  game.at(7, [&game] { game.windows().InjectText(U"Anna"); });
  ASSERT_TRUE(game.run_to_tick(10));
  EXPECT_EQ(form->edit().text(), L"Anna");
  EXPECT_TRUE(form->ok().is_enabled());
  testing::keep_frame(game, "new_user_first_profile");
  game.key_at(11, platform::vk::Return);
  ASSERT_TRUE(game.run_to_tick(24));
  ASSERT_EQ(testing::stack_types(game), std::vector<std::string>{select_user_menu_type});
  ASSERT_TRUE(session().has_user());
  EXPECT_EQ(session().user()->name(), "Anna");
  EXPECT_EQ(session().user_manager().last_user(), "Anna");
  // The list of players has been written to disk too, so the next start can find Anna.
  EXPECT_TRUE(std::filesystem::exists(session().user_manager().users_id_path()));
  EXPECT_TRUE(menu().change_user().is_visible());
  EXPECT_EQ(menu().change_user().text(), L"Welcome, Anna! Not you? Click here.");
  testing::keep_frame(game, "main_menu_with_player");
}

// The field shows a dark caret after the name that blinks; a name that can
// take no more letters says so in a line under the field.
// A player folder that cannot be written: the first start says so over the
// profile form, once, naming the folder, and keeps its word: the profile
// made lives for the run and plays, and nothing more is said. In 3-D and
// 2-D.
TEST_F(SelectUserScreenTest, AnUnwritableFolderIsSaidOnceAndItsProfilePlaysForTheRun) {
  for (bool three_d : {true, false}) {
    SCOPED_TRACE(three_d ? "3-D" : "2-D");
    options.read_only_user_folder = true;
    options.user_files = {testing::acceleration_option(three_d)};
    GameDriver game(options);
    // Normalised because the message is searched for this path as plain text: a spelling with "./"
    // or doubled separators would not match, though it names the same folder.
    const std::wstring folder = ansi_to_wide(
        std::filesystem::path(session().profiles_folder()).lexically_normal().string());
    ASSERT_TRUE(game.run_to_tick(8));
    ASSERT_EQ(testing::stack_types(game).back(), select_user_message_type);
    const std::wstring told = testing::message_text();
    EXPECT_NE(told.find(L"cannot be kept"), std::wstring::npos) << to_narrow_string(told);
    EXPECT_NE(told.find(L"nothing will be saved"), std::wstring::npos) << to_narrow_string(told);
    EXPECT_NE(told.find(folder), std::wstring::npos) << to_narrow_string(told);
    testing::keep_frame(game, std::string("unwritable_folder_") + (three_d ? "3d" : "2d"));
    // This Enter goes to the notice on top and must close it alone. The form is still there at
    // tick 25, with its name not yet typed.
    game.key_at(14, platform::vk::Return);
    ASSERT_TRUE(game.run_to_tick(25));
    ASSERT_NE(top<NewUserScreen>(), nullptr);
    // Past a double press's time since the notice's Enter.
    game.at(30, [&game] { game.windows().InjectText(U"Anna"); });
    game.key_at(32, platform::vk::Return);
    ASSERT_TRUE(game.run_to_tick(44));
    ASSERT_EQ(testing::stack_types(game), std::vector<std::string>{select_user_menu_type});
    ASSERT_TRUE(session().has_user());
    EXPECT_EQ(session().user()->name(), "Anna");
    // Within this block the pointer hides the function menu() of the same name.
    MainMenuScreen* menu = top<MainMenuScreen>();
    ASSERT_NE(menu, nullptr);
    testing::click_centre(game, 41, menu->adventure());
    ASSERT_TRUE(game.run_to_tick(60));
    EXPECT_EQ(testing::stack_types(game).back(), "orvan::velmora::SelectDifficultScreen");
    // A game exists in memory although the player's folder takes no files.
    EXPECT_NE(session().game(), nullptr);
  }
}

TEST_F(SelectUserScreenTest, TheNameFieldShowsItsCaretAndSaysWhenTheNameIsFull) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(6));
  NewUserScreen* form = top<NewUserScreen>();
  ASSERT_NE(form, nullptr);
  game.at(7, [&game] { game.windows().InjectText(U"Anna"); });
  ASSERT_TRUE(game.run_to_tick(10));
  // The frame with the caret showing, taken shortly after the typing. It is compared pixel by
  // pixel with the one of tick 55, where the caret has blinked off; nothing else is done to the
  // field in between.
  const std::vector<uint32_t> shown = game.frame();
  // The caret blinks off within its interval of 40 updates.
  ASSERT_TRUE(game.run_to_tick(55));
  const std::vector<uint32_t> hidden = game.frame();
  ASSERT_EQ(shown.size(), 800u * 600u);
  ASSERT_EQ(hidden.size(), shown.size());
  // The field: the form's place (120, 90) plus the field's (100, 150), 360 x 40.
  int dark_changes = 0;
  for (int y = 240; y < 280; ++y)
    for (int x = 220; x < 580; ++x) {
      // Frames are stored row by row, 800 pixels to a row: the field's first pixel (220, 240) is
      // at 240 * 800 + 220 = 192220.
      const uint32_t a = shown[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
      const uint32_t b = hidden[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
      // The plain average of red, green and blue. A pixel 0x302010 gives (48 + 32 + 16) / 3 = 32
      // and counts as dark, white gives 255 and does not.
      const int luminance = static_cast<int>(((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF)) / 3;
      // The pixel must be dark in the frame that shows the caret and have another colour in the
      // later one, so a light caret would not pass. The mask leaves out the top byte, which is not
      // part of the colour.
      if ((a & 0xFFFFFFu) != (b & 0xFFFFFFu) && luminance < 110) ++dark_changes;
    }
  EXPECT_GE(dark_changes, 20) << "no dark caret blinks in the field";
  EXPECT_FALSE(form->is_name_full());

  // Together with "Anna" this would make 36 letters. A shorter text in the field shows that the
  // end was cut, and that is when the sign must appear.
  game.at(56, [&game] { game.windows().InjectText(U"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"); });
  ASSERT_TRUE(game.run_to_tick(60));
  EXPECT_LT(form->edit().text().size(), 36u);
  EXPECT_TRUE(form->is_name_full());
  EXPECT_EQ(form->full_sign().spot().text(), L"A name can be no longer than this.");
}

TEST_F(SelectUserScreenTest, CancellingTheFirstProfileFormLeavesAnEmptyList) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(6));
  // Closing the form leads back to the choice screen, which does not open the form a second time
  // by itself although there is still no profile. Without this the player could not get out of the
  // form with Escape.
  game.key_at(7, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(20));
  ASSERT_EQ(testing::stack_types(game), (std::vector<std::string>{select_user_menu_type, select_type}));
  EXPECT_EQ(select().list().line_count(), 0);
  EXPECT_FALSE(select().ok().is_enabled());
  EXPECT_FALSE(select().delete_user().is_enabled());
  EXPECT_FALSE(session().has_user());
  // The form comes again on New, now with its fade.
  testing::click_centre(game, 21, select().new_user());
  ASSERT_TRUE(game.run_to_tick(35));
  ASSERT_NE(top<NewUserScreen>(), nullptr);
  // Still no profile exists, yet this is not the first profile form: what counts is how the form
  // was opened, not how many profiles there are.
  EXPECT_FALSE(top<NewUserScreen>()->is_first_profile_form());
}

TEST_F(SelectUserScreenTest, TheFormRefusesBlankAndTakenNamesAndEscapeMakesNone) {
  GameDriver game(testing::with_profiles(options, {"Anna", "Bert"}));
  ASSERT_TRUE(game.run_to_tick(6));
  // Two players and no last one: nobody is taken.
  ASSERT_EQ(testing::stack_types(game), (std::vector<std::string>{select_user_menu_type, select_type}));
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Anna", L"Bert"}));
  EXPECT_FALSE(select().ok().is_enabled());
  EXPECT_FALSE(select().delete_user().is_enabled());
  testing::keep_frame(game, "select_user");
  testing::click_centre(game, 7, select().new_user());
  ASSERT_TRUE(game.run_to_tick(20));
  NewUserScreen* form = top<NewUserScreen>();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->is_first_profile_form());
  EXPECT_NE(form->create_push_effect(), nullptr);
  struct Case {
    std::wstring name;
    bool accepted;
  };
  // A name is refused when it is empty, made of spaces alone or exactly the name of a player. The
  // comparison minds case and does not trim, so "anna" and "Anna " are new names, and a tab is
  // enough for a name not to count as blank.
  const Case cases[] = {{L"", false},     {L"   ", false}, {L"Anna", false}, {L"anna", true},
                        {L"Anna ", true}, {L" \t", true},  {L" b ", true},   {L"Bert", false}};
  uint64_t tick = 21;
  for (const Case& c : cases) {
    // Each case takes three ticks: the first name is set at 21 and checked at 23, the next is set
    // at 24. The lambda may hold a reference to c because it runs before the loop moves on.
    game.at(tick, [form, &c] { form->edit().set_text(c.name); });
    ASSERT_TRUE(game.run_to_tick(tick + 2));
    EXPECT_EQ(form->ok().is_enabled(), c.accepted) << std::string(c.name.begin(), c.name.end());
    tick += 3;
  }
  // Enter on a taken name does nothing.
  game.at(tick, [form] { form->edit().set_text(L"Anna"); });
  game.key_at(tick + 2, platform::vk::Return);
  ASSERT_TRUE(game.run_to_tick(tick + 12));
  EXPECT_EQ(top<NewUserScreen>(), form);
  game.key_at(tick + 13, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(tick + 30));
  ASSERT_EQ(testing::stack_types(game), (std::vector<std::string>{select_user_menu_type, select_type}));
  EXPECT_FALSE(session().has_user());
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Anna", L"Bert"}));
  // Escape does nothing here.
  game.key_at(tick + 31, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(tick + 40));
  EXPECT_EQ(testing::stack_types(game), (std::vector<std::string>{select_user_menu_type, select_type}));
}

TEST_F(SelectUserScreenTest, TypingPastTheWidthDropsTheEnd) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(6));
  NewUserScreen* form = top<NewUserScreen>();
  ASSERT_NE(form, nullptr);
  const std::u32string typed(60, U'W');
  game.at(7, [&game, &typed] { game.windows().InjectText(typed); });
  ASSERT_TRUE(game.run_to_tick(10));
  const std::wstring kept = form->edit().text();
  EXPECT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), typed.size());
  // What stays is the beginning of the typed text, without any sign put in place of the part cut
  // off.
  EXPECT_EQ(kept, std::wstring(kept.size(), L'W'));
  // More typing changes nothing: the field is full.
  game.at(11, [&game] { game.windows().InjectText(U"Wi"); });
  ASSERT_TRUE(game.run_to_tick(13));
  EXPECT_EQ(form->edit().text(), kept);
}

// Two players' folders on the disk, each with its record; Anna's with a
// saved game. The list of players as given.
std::vector<testing::DataFile> two_players_on_disk(const std::string& users_id) {
  std::vector<testing::DataFile> files;
  // Writes a real User through the game's own record format, so the two profiles can be read and
  // the list of players is the one thing wrong on the disk.
  const auto record = [](const char* name, const char* id) {
    const User user(name, id);
    return record_file_bytes([&](io::OStream& out) { user.write(out); });
  };
  files.push_back({"profiles/0/user.dat", record("Anna", "0")});
  // Not a real saved game but a text to recognise: the test compares its bytes later to see that
  // nobody wrote over Anna's file, and never loads it.
  files.push_back({"profiles/0/saved_games/adventure/autosave.game", "Anna's farm"});
  files.push_back({"profiles/1/user.dat", record("Bert", "1")});
  // An empty text leaves the file out altogether, which stands for a lost list and not for an
  // empty one.
  if (!users_id.empty()) files.push_back({"profiles/users.id", users_id});
  return files;
}

TEST_F(SelectUserScreenTest, ADamagedOrLostListOfPlayersShowsThemAllAndANewOneGetsItsOwnFolder) {
  struct Case {
    const char* what;
    std::string users_id;
  };
  // A damaged list is reported and its file set aside; a missing one is rebuilt from the folders
  // without a word.
  const Case cases[] = {{"damaged", "orva garbage"}, {"missing", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.user_files = two_players_on_disk(c.users_id);
    GameDriver game(options);
    ASSERT_TRUE(game.run_to_tick(12));
    // The tick from which the remaining steps are counted. Closing the message takes until tick
    // 25, so New is clicked at 26 in the damaged case and at 13 in the other.
    uint64_t t = 12;
    // The player is told once, over the list, that it was made again.
    if (!c.users_id.empty()) {
      ASSERT_EQ(testing::stack_types(game),
                (std::vector<std::string>{select_user_menu_type, select_type,
                                          select_user_message_type}));
      EXPECT_NE(testing::message_text().find(L"list of players"), std::wstring::npos);
      game.key_at(13, platform::vk::Return);
      t = 25;
      ASSERT_TRUE(game.run_to_tick(t));
    }
    ASSERT_EQ(testing::stack_types(game), (std::vector<std::string>{select_user_menu_type, select_type}));
    EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Anna", L"Bert"}));
    UserManager& users = session().user_manager();
    EXPECT_EQ(std::filesystem::exists(users.users_id_path() + ".damaged"), !c.users_id.empty());

    testing::click_centre(game, t + 1, select().new_user());
    ASSERT_TRUE(game.run_to_tick(t + 14));
    ASSERT_NE(top<NewUserScreen>(), nullptr);
    game.at(t + 15, [&game] { game.windows().InjectText(U"Carl"); });
    game.key_at(t + 18, platform::vk::Return);
    ASSERT_TRUE(game.run_to_tick(t + 34));
    ASSERT_TRUE(session().has_user());
    EXPECT_EQ(session().user()->name(), "Carl");
    // Folders 0 and 1 are in use even though the list that named them was lost. An id given out
    // again would put Carl into another player's folder, among that player's saved games.
    EXPECT_NE(session().user()->id(), "0");
    EXPECT_NE(session().user()->id(), "1");
    // Carl starts afresh: nothing of Anna's is offered to continue.
    ASSERT_NE(session().saved_slots(), nullptr);
    EXPECT_FALSE(session().saved_slots()->has_autosave("adventure"));
    std::string anna_save;
    ASSERT_TRUE(read_file_bytes(users.profile_folder("0") + "/saved_games/adventure/autosave.game",
                                anna_save, game_record_limit));
    EXPECT_EQ(anna_save, "Anna's farm");
    // Nothing is said again.
    ASSERT_TRUE(game.run_to_tick(t + 74));
    EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{select_user_menu_type});
  }
}

// The list of players and the profile's own record both damaged: the
// profile's folder, which holds a saved game, is offered back under a name
// the player sees; chosen, it is offered the name form. Named there, it
// keeps its folder and saved game under the new name, also after a
// restart; left as found (Escape), it plays as listed and is offered the
// form again at the next start.
TEST_F(SelectUserScreenTest, AProfileWithItsRecordAndTheListDamagedIsOfferedBackToBeNamed) {
  std::vector<testing::DataFile> files;
  {
    GameDriver game(testing::with_profiles(options, {"Anna"}, "Anna"));
    // By tick 10 Anna has been taken as the only and last player, so there is a current profile to
    // save under. Four finished days take the game from day 0 to day 4, the number looked for
    // after loading.
    game.at(10, [] {
      session().saved_slots()->new_game(ProfileGames::adventure);
      for (int day = 0; day < 4; ++day) session().game()->finish_day();
      ASSERT_TRUE(session().save_slot(0));
      session().saved_slots()->drop_game();
    });
    ASSERT_TRUE(game.run_to_tick(12));
    // The program is ended before its files are collected, so that what it writes on closing is
    // among them.
    game.finish();
    files = testing::user_files(game);
    for (testing::DataFile& file : files)
      if (file.path == "profiles/users.id" || file.path == "profiles/0/user.dat")
        file.content = "orva garbage";
  }
  struct Case {
    const char* what;
    // Queues the player's answer to the name form, starting at the given tick. The inner lambda's
    // reference is to the driver itself and not to the parameter, so it still holds when the tick
    // comes.
    std::function<void(GameDriver&, uint64_t)> answer;
    std::string name;
  };
  const Case cases[] = {
      {"named",
       [](GameDriver& game, uint64_t t) {
         game.at(t, [&game] { game.windows().InjectText(U"Mara"); });
         game.key_at(t + 3, platform::vk::Return);
       },
       "Mara"},
      {"left as found", [](GameDriver& game, uint64_t t) { game.key_at(t, platform::vk::Escape); },
       "Player 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Carries the files from this start to the next one. The inner block ends the first driver
    // before the second is built from them.
    std::vector<testing::DataFile> left;
    {
      options.user_files = files;
      GameDriver game(options);
      ASSERT_TRUE(game.run_to_tick(12));
      ASSERT_EQ(testing::stack_types(game).back(), select_user_message_type);
      EXPECT_NE(testing::message_text().find(L"list of players"), std::wstring::npos);
      game.key_at(13, platform::vk::Return);
      // The only player on the list is taken at once, and asked for a name.
      ASSERT_TRUE(game.run_to_tick(30));
      NewUserScreen* form = top<NewUserScreen>();
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(lines(), std::vector<std::wstring>{L"Player 0"});
      EXPECT_EQ(form->renamed(), "Player 0");
      EXPECT_EQ(form->title().text_path(), "root/headers/@name_found_player");
      // The profile is not current while the form is open; it becomes so after either answer, a
      // new name or Escape.
      EXPECT_FALSE(session().has_user());
      c.answer(game, 31);
      ASSERT_TRUE(game.run_to_tick(60));
      ASSERT_TRUE(session().has_user());
      EXPECT_EQ(session().user()->name(), c.name);
      EXPECT_EQ(session().user()->id(), "0");
      // The new name replaces the one the profile was found under; it does not stand beside it as
      // a second player.
      EXPECT_EQ(session().user_manager().names(), std::set<std::string>{c.name});
      // Told that the record was started again, over the menu.
      ASSERT_EQ(testing::stack_types(game),
                (std::vector<std::string>{select_user_menu_type, select_user_message_type}));
      EXPECT_NE(testing::message_text().find(L"player profile"), std::wstring::npos);
      game.key_at(61, platform::vk::Return);
      ASSERT_TRUE(game.run_to_tick(75));
      // Its saved game loads from the load screen.
      std::shared_ptr<LoadGameScreen> load;
      game.at(76, [&load] {
        load = std::make_shared<LoadGameScreen>(session());
        load->skip_confirmation();
        testing::open(load);
      });
      ASSERT_TRUE(game.run_to_tick(90));
      ASSERT_EQ(load->slot_buttons().size(), 2u);
      // The game saved in slot 0 is behind the button with index 1, as the loaded day confirms
      // below.
      testing::click_centre(game, 91, *load->slot_buttons()[1]);
      ASSERT_TRUE(game.run_to_tick(110));
      ASSERT_NE(session().game(), nullptr);
      EXPECT_EQ(session().game()->day(), 4);
      // Gives up the test's share of the screen before the program ends, so that the screen does
      // not outlive what it uses.
      load.reset();
      game.finish();
      left = testing::user_files(game);
    }
    // The next start takes the profile by its name; one left as found is
    // asked again.
    options.user_files = left;
    GameDriver again(options);
    ASSERT_TRUE(again.run_to_tick(30));
    if (c.name == "Player 0") {
      ASSERT_NE(top<NewUserScreen>(), nullptr);
      EXPECT_EQ(top<NewUserScreen>()->renamed(), "Player 0");
      continue;
    }
    EXPECT_EQ(testing::stack_types(again), std::vector<std::string>{select_user_menu_type});
    ASSERT_TRUE(session().has_user());
    EXPECT_EQ(session().user()->name(), "Mara");
    EXPECT_EQ(session().user()->id(), "0");
    ASSERT_NE(session().slots(), nullptr);
    // The same save as above: the slot gives the day counted from one, the game itself counts from
    // zero, so day 4 shows here as 5.
    EXPECT_EQ(session().slots()->slot(0).day, 5);
  }
}

TEST_F(SelectUserScreenTest, AutomaticChoiceTakesTheOnlyOrTheLastPlayer) {
  struct Case {
    std::vector<std::string> names;
    std::string last;
    std::string chosen;  // empty: the screen waits
  };
  // The only player is taken whatever the last name says, and among several the last one is. With
  // two players and a last name that is not among them the screen waits with no line selected.
  const Case cases[] = {{{"Anna"}, "", "Anna"},
                        {{"Anna"}, "Nobody", "Anna"},
                        {{"Anna", "Bert", "Carl"}, "Bert", "Bert"},
                        {{"Anna", "Bert"}, "Carl", ""}};
  for (const Case& c : cases) {
    GameDriver game(testing::with_profiles(options, c.names, c.last));
    ASSERT_TRUE(game.run_to_tick(20));
    if (c.chosen.empty()) {
      EXPECT_EQ(testing::stack_types(game), (std::vector<std::string>{select_user_menu_type, select_type}));
      EXPECT_FALSE(session().has_user());
      EXPECT_EQ(select().list().selected_index(), -1);
    } else {
      EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{select_user_menu_type}) << c.chosen;
      ASSERT_TRUE(session().has_user());
      EXPECT_EQ(session().user()->name(), c.chosen);
      EXPECT_EQ(session().user_manager().last_user(), c.chosen);
    }
  }
}

TEST_F(SelectUserScreenTest, AChangeOfPlayerPreselectsTheLastOneAndChoosesOnce) {
  GameDriver game(testing::with_profiles(options, {"Anna", "Bert"}, "Bert"));
  ASSERT_TRUE(game.run_to_tick(6));
  ASSERT_TRUE(session().has_user());
  game.at(6, [] { session().saved_slots()->new_game(ProfileGames::adventure); });
  const std::string autosave = session().user_manager().profile_folder(
                                   session().user_manager().registry().find("Bert")->id) +
                               "/saved_games/adventure/autosave.game";
  testing::click_centre(game, 7, menu().change_user());
  ASSERT_TRUE(game.run_to_tick(20));
  // Bert's game was kept before the question.
  EXPECT_TRUE(std::filesystem::exists(autosave));
  EXPECT_FALSE(session().has_user());
  EXPECT_FALSE(menu().change_user().is_visible());
  ASSERT_EQ(testing::stack_types(game), (std::vector<std::string>{select_user_menu_type, select_type}));
  // Bert is marked but not taken: the automatic choice belongs to the start, and a change of
  // player asked for by the player waits for OK.
  EXPECT_EQ(select().list().selected_index(), 1);
  EXPECT_TRUE(select().ok().is_enabled());
  game.at(21, [] { select().list().set_selected_index(0); });
  // Two OKs in one tick choose once.
  game.at(22, [] {
    // The first call settles on Anna. The second comes before the screen has closed and with Bert
    // selected, and must change nothing.
    select().choose_selected();
    select().list().set_selected_index(1);
    select().choose_selected();
  });
  ASSERT_TRUE(game.run_to_tick(35));
  EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{select_user_menu_type});
  ASSERT_TRUE(session().has_user());
  EXPECT_EQ(session().user()->name(), "Anna");
  EXPECT_EQ(session().user_manager().last_user(), "Anna");
}

TEST_F(SelectUserScreenTest, DeleteAsksFirstAndOnYesRemovesThePlayer) {
  // The last name belongs to none of the players, so nobody is taken at the start and the list
  // stays open for the test.
  GameDriver game(testing::with_profiles(options, {"Anna", "Bert"}, "Carl"));
  ASSERT_TRUE(game.run_to_tick(6));
  // Looked up beforehand, since the registry no longer has Anna once she is deleted.
  const std::string anna_folder =
      session().user_manager().profile_folder(session().user_manager().registry().find("Anna")->id);
  // Gives the folder something inside, so that deleting the player has to remove a folder that is
  // not empty.
  std::filesystem::create_directories(anna_folder + "/saved_games");
  game.at(7, [] { select().list().set_selected_index(0); });
  ASSERT_TRUE(game.run_to_tick(8));
  ASSERT_TRUE(select().delete_user().is_enabled());
  testing::click_centre(game, 9, select().delete_user());
  ASSERT_TRUE(game.run_to_tick(24));
  ASSERT_EQ(testing::stack_types(game),
            (std::vector<std::string>{select_user_menu_type, select_type, select_user_message_type}));
  testing::keep_frame(game, "select_user_delete_question");
  // No keeps the player.
  game.key_at(25, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(40));
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Anna", L"Bert"}));
  EXPECT_TRUE(std::filesystem::exists(anna_folder));
  game.at(41, [] { select().list().set_selected_index(0); });
  testing::click_centre(game, 42, select().delete_user());
  // Enter answers yes as Escape answered no above. It comes 16 ticks after the click, when the
  // question is open to receive it.
  game.key_at(58, platform::vk::Return);
  ASSERT_TRUE(game.run_to_tick(75));
  EXPECT_EQ(testing::stack_types(game), (std::vector<std::string>{select_user_menu_type, select_type}));
  EXPECT_EQ(lines(), std::vector<std::wstring>{L"Bert"});
  EXPECT_FALSE(std::filesystem::exists(anna_folder));
  EXPECT_EQ(session().user_manager().names().count("Anna"), 0u);
  EXPECT_FALSE(session().has_user());
}

TEST_F(SelectUserScreenTest, TheListsPlaceAndColoursAreEditableProperties) {
  GameDriver game(testing::with_profiles(options, {"Anna", "Bert"}));
  ASSERT_TRUE(game.run_to_tick(6));
  Quib::ListWidget& list = select().list().widget();
  // As the data places it.
  EXPECT_EQ(list.x, 100);
  EXPECT_EQ(list.y, 110);
  EXPECT_EQ(list.width, 360);
  // Sets the properties while the screen is open; the change must show by the next tick without
  // opening it again. The y is left alone and has to keep its 110. The values are given as text,
  // so "1; 2; 3; 255" must arrive as the colour (1, 2, 3, 255).
  game.at(7, [] {
    const std::string group = "root/select_user/list_box";
    properties::PropertyManager& manager = *properties::lang_property_manager();
    test::set_property_value(manager, group, "list_box_x", "90");
    test::set_property_value(manager, group, "list_box_height", "150");
    test::set_property_value(manager, group, "text_color", "1; 2; 3; 255");
  });
  ASSERT_TRUE(game.run_to_tick(8));
  EXPECT_EQ(list.x, 90);
  EXPECT_EQ(list.y, 110);
  EXPECT_EQ(list.height, 150);
  EXPECT_EQ(list.GetColor(Quib::ListWidget::COLOR_TEXT), Quib::Color(1, 2, 3, 255));
}

TEST_F(SelectUserScreenTest, ManyPlayersBringTheGamesScrollBar) {
  std::vector<std::string> names;
  for (const char* name :
       {"Anna", "Bert", "Carl", "Dora", "Emil", "Frida", "Gustav", "Hanna", "Ida", "Jonas"})
    names.push_back(name);
  GameDriver game(testing::with_profiles(options, names, "Jonas"));
  ASSERT_TRUE(game.run_to_tick(6));
  // The last player is chosen at once; the change of player shows the list.
  testing::click_centre(game, 7, menu().change_user());
  ASSERT_TRUE(game.run_to_tick(25));
  // The cast checks two things at once: that ten names are enough to bring a scroll bar, and that
  // it is the game's own kind and not another.
  auto* bar = dynamic_cast<ScrollBarControl*>(select().list().scroll_bar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->width, 24);
  // Jonas is the last of the ten names, so his line has index 9.
  EXPECT_EQ(select().list().selected_index(), 9);
  // The selected last line is scrolled into view.
  EXPECT_GT(bar->value, 0);
  testing::keep_frame(game, "select_user_scrolled");
}

}  // namespace
}  // namespace orvan::velmora
