// The choice before play with an autosaved game, from the main menu's
// Adventure button.
#include "game/screens/new_or_continue_game_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/screens/load_game_screen.h"
#include "game/screens/save_load_test_support.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;
using testing::games;
using testing::menu;
using testing::session;
using testing::top;

// These are compared with the type names that stack_types lists, bottom screen first.
const std::string new_or_continue_menu_type = "orvan::velmora::MainMenuScreen";
const std::string choice_type = "orvan::velmora::NewOrContinueGameScreen";
const std::string new_or_continue_load_type = "orvan::velmora::LoadGameScreen";
const std::string new_or_continue_message_type = "orvan::velmora::MessageScreen";

class NewOrContinueGameScreenTest : public ::testing::Test {
 protected:
  NewOrContinueGameScreenTest() {
    testing::use_session_entry();
    // Assigned before data is set: in the other order this assignment would overwrite the choice
    // of data.
    options = testing::with_profiles(testing::DriverOptions(), {"Anna"}, "Anna");
    options.data = testing::project_data_menu_first();
  }
  // Resets the entry parts, so that no later test starts with what the constructor put there.
  ~NewOrContinueGameScreenTest() override { entry_parts() = EntryParts(); }

  // Anna has an autosave of day 3 and no game held; Adventure is pressed at
  // tick 5 and the choice is on top by tick 20.
  static NewOrContinueGameScreen& open(GameDriver& game) {
    game.at(2, [] {
      testing::hold_new_game();
      EXPECT_TRUE(games().save_autosave());
      // Dropped after the save, so the session holds no game: one found there later was loaded or
      // started by the choice under test.
      games().drop_game();
    });
    ASSERT_TRUE_OR_THROW(game.run_to_tick(4));
    testing::click_centre(game, 5, menu().adventure());
    // Fifteen ticks for the click, the push and the fade, so that the callers' input from tick 21
    // on reaches a dialogue that takes it.
    ASSERT_TRUE_OR_THROW(game.run_to_tick(20));
    auto* screen = top<NewOrContinueGameScreen>();
    if (screen == nullptr) throw std::runtime_error("the choice is not on top");
    return *screen;
  }
  // ASSERT_TRUE returns without a value, so it cannot stand in open, which returns a reference. An
  // exception ends the test there instead.
  static void ASSERT_TRUE_OR_THROW(bool running) {
    if (!running) throw std::runtime_error("the program ended");
  }

  testing::DriverOptions options;
};

TEST_F(NewOrContinueGameScreenTest, ContinueLoadsTheAutosave) {
  GameDriver game(options);
  NewOrContinueGameScreen& screen = open(game);
  EXPECT_EQ(screen.continue_button().text(), L"Continue");
  EXPECT_EQ(screen.new_game_button().text(), L"New Game");
  EXPECT_EQ(screen.load_button().text(), L"Load Game");
  EXPECT_EQ(screen.return_button().text(), L"Return");
  EXPECT_EQ(screen.text().spot().text(),
            L"You have a game in progress. Continue it or start a new one?");
  testing::keep_frame(game, "new_or_continue");
  testing::click_centre(game, 21, screen.continue_button());
  ASSERT_TRUE(game.run_to_tick(35));
  // The continued game opens on the world map.
  const std::vector<std::string> types = testing::stack_types(game);
  // Asserted, since types[1] is read next; screens above the map do not matter here.
  ASSERT_GE(types.size(), 2u);
  EXPECT_EQ(types[0], new_or_continue_menu_type);
  EXPECT_EQ(types[1], "orvan::velmora::GlobalMapScreen");
  EXPECT_NE(session().game(), nullptr);
}

// Asks twice in one run: Escape answers no and leaves the dialogue as it was, then Return answers
// yes and ends it.
TEST_F(NewOrContinueGameScreenTest, NewAsksFirstAndNoKeepsTheDialogue) {
  GameDriver game(options);
  NewOrContinueGameScreen& screen = open(game);
  testing::click_centre(game, 21, screen.new_game_button());
  ASSERT_TRUE(game.run_to_tick(36));
  ASSERT_EQ(testing::stack_types(game),
            (std::vector<std::string>{new_or_continue_menu_type, choice_type, new_or_continue_message_type}));
  testing::keep_frame(game, "new_or_continue_question");
  // Sixteen ticks after the click, because the question takes keys only once its fade is over.
  game.key_at(37, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(50));
  EXPECT_EQ(testing::stack_types(game), (std::vector<std::string>{new_or_continue_menu_type, choice_type}));
  // Still no game: the no started nothing, and the autosave was not loaded either.
  EXPECT_EQ(session().game(), nullptr);
  // The reference still holds good, as the dialogue never left the stack.
  testing::click_centre(game, 51, screen.new_game_button());
  game.key_at(66, platform::vk::Return);
  ASSERT_TRUE(game.run_to_tick(80));
  EXPECT_EQ(testing::stack_types(game).front(), new_or_continue_menu_type);
  // Asked of the stack and not through the reference, for the dialogue may be gone after the yes.
  EXPECT_EQ(top<NewOrContinueGameScreen>(), nullptr);
  EXPECT_NE(session().game(), nullptr);
}

TEST_F(NewOrContinueGameScreenTest, WithoutAnAutosaveAdventureStartsANewGameAtOnce) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(4));
  testing::click_centre(game, 5, menu().adventure());
  ASSERT_TRUE(game.run_to_tick(30));
  const std::vector<std::string> types = testing::stack_types(game);
  // Counted over the whole stack, so a dialogue hidden under another screen would show too.
  EXPECT_EQ(std::count(types.begin(), types.end(), choice_type), 0);
  EXPECT_EQ(types.back(), "orvan::velmora::SelectDifficultScreen");
  // The game is held already while the difficulty is still being chosen.
  EXPECT_NE(session().game(), nullptr);
}

TEST_F(NewOrContinueGameScreenTest, EscapeReturnsAndTheMenuStays) {
  GameDriver game(options);
  open(game);
  game.key_at(21, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(35));
  // The whole stack is compared: the menu remains, with nothing above it.
  EXPECT_EQ(testing::stack_types(game), std::vector<std::string>{new_or_continue_menu_type});
  EXPECT_EQ(session().game(), nullptr);
}

TEST_F(NewOrContinueGameScreenTest, BackFromTheLoadScreenLeavesTheDialogueWaiting) {
  GameDriver game(options);
  NewOrContinueGameScreen& screen = open(game);
  testing::click_centre(game, 21, screen.load_button());
  ASSERT_TRUE(game.run_to_tick(36));
  ASSERT_EQ(testing::stack_types(game),
            (std::vector<std::string>{new_or_continue_menu_type, choice_type, new_or_continue_load_type}));
  ASSERT_NE(screen.load_screen(), nullptr);
  // Anna's one saved game is the autosave made in open.
  EXPECT_EQ(screen.load_screen()->slot_buttons().size(), 1u);
  testing::click_centre(game, 37, screen.load_screen()->back());
  ASSERT_TRUE(game.run_to_tick(50));
  EXPECT_EQ(testing::stack_types(game), (std::vector<std::string>{new_or_continue_menu_type, choice_type}));
  // Dropped when the dialogue came back on top. With no yes noted, on_enter_top reports nothing
  // and the choice stays open.
  EXPECT_EQ(screen.load_screen(), nullptr);
  EXPECT_EQ(session().game(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora
