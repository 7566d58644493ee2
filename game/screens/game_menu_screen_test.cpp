/*
 * Plays the in-game menu inside a running game and checks the screen stack after each step. Each
 * test starts the game, opens a menu on the session, and queues keys and clicks for the tick after
 * the current one. Nothing queued takes effect until run_ticks() plays those ticks, so the checks
 * on top() and on the menu's accessors come after it. The quest list maker is static state of the
 * menu class, shared by all tests of the process, so the fixture clears it on both sides of a
 * test.
 */
#include "game/screens/game_menu_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/screens/in_game_test_support.h"
#include "game/screens/message_screen.h"
#include "game/screens/save_game_screen.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

class GameMenuTest : public testing::InGameTest {
 protected:
  // A town built by an earlier test of this process installs its quest list
  // for every menu; each test here starts from a menu with none.
  GameMenuTest() { GameMenuScreen::set_quest_screen_maker(nullptr); }
  // Clears the maker even when a failed ASSERT leaves a test body early, before its own reset.
  ~GameMenuTest() override { GameMenuScreen::set_quest_screen_maker(nullptr); }
  // The reference cast throws std::bad_cast if the opened screen is of another type, so a wrong
  // screen fails the test instead of giving a null to follow.
  GameMenuScreen& menu() const { return dynamic_cast<GameMenuScreen&>(*opened); }
};

TEST_F(GameMenuTest, TheMenuShowsItsSixButtonsAndEscapeReturnsToTheGame) {
  testing::GameDriver& driver = start();
  open(std::make_shared<GameMenuScreen>(*session));
  EXPECT_EQ(top(), "orvan::velmora::GameMenuScreen");
  EXPECT_EQ(menu().back().text(), L"Back to Game");
  EXPECT_EQ(menu().save().text(), L"Save Game");
  EXPECT_EQ(menu().load().text(), L"Load Game");
  EXPECT_EQ(menu().options().text(), L"Options");
  EXPECT_EQ(menu().quest().text(), L"Quests");
  EXPECT_EQ(menu().exit().text(), L"Main Menu");
  testing::keep_frame(driver, "game_menu");
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  // No tick runs between the two calls, so both presses fall due on the same tick. The second must
  // not act on the game screen beneath.
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(), "orvan::velmora::testing::PlayHostScreen") << "the menu pops once";
}

TEST_F(GameMenuTest, OptionsAndLoadOpenOverTheMenuAndReturnToIt) {
  testing::GameDriver& driver = start();
  open(std::make_shared<GameMenuScreen>(*session));
  // Each case pairs a getter with the type name expected on top. A getter, not a button, is
  // stored, so the button is looked up when its case runs.
  const std::pair<tandel::StringButton* (*)(GameMenuScreen&), std::string> cases[] = {
      {[](GameMenuScreen& m) { return &m.options(); }, "orvan::velmora::OptionsScreen"},
      {[](GameMenuScreen& m) { return &m.load(); }, "orvan::velmora::LoadGameScreen"},
  };
  for (const auto& [button, type] : cases) {
    click(driver.tick() + 1, *button(menu()));
    // Past a double press's time since the last Escape.
    ASSERT_TRUE(driver.run_ticks(20));
    EXPECT_EQ(top(), type);
    driver.key_at(driver.tick() + 1, platform::vk::Escape);
    ASSERT_TRUE(driver.run_ticks(3));
    EXPECT_EQ(top(), "orvan::velmora::GameMenuScreen") << type;
    // Unlike the quest list, these two screens are let go once the menu is back on top.
    EXPECT_EQ(menu().options_screen(), nullptr);
    EXPECT_EQ(menu().load_screen(), nullptr);
  }
}

TEST_F(GameMenuTest, TheQuestButtonOpensTheInstalledQuestListAndKeepsIt) {
  testing::GameDriver& driver = start();
  open(std::make_shared<GameMenuScreen>(*session));
  EXPECT_FALSE(menu().quest().is_enabled()) << "no quest list installed";
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(3));
  // A message screen serves as the quest list here, since the maker may return any BasicScreen. It
  // is installed between two menus, so the second is built with it in place.
  GameMenuScreen::set_quest_screen_maker([](App& app, Game&) -> std::shared_ptr<tandel::BasicScreen> {
    return std::make_shared<MessageScreen>(app, MessageScreen::ok_button, std::string("root/app/@title"));
  });
  open(std::make_shared<GameMenuScreen>(*session));
  ASSERT_TRUE(menu().quest().is_enabled());
  click(driver.tick() + 1, menu().quest());
  ASSERT_TRUE(driver.run_ticks(12));
  EXPECT_EQ(top(), "orvan::velmora::MessageScreen");
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(), "orvan::velmora::GameMenuScreen");
  EXPECT_NE(menu().quest_screen(), nullptr) << "kept until the menu goes";
  GameMenuScreen::set_quest_screen_maker(nullptr);
}

TEST_F(GameMenuTest, SavingIntoASlotClosesTheMenuAndShowsTheSavedMessageOverTheGame) {
  testing::GameDriver& driver = start();
  open(std::make_shared<GameMenuScreen>(*session));
  click(driver.tick() + 1, menu().save());
  ASSERT_TRUE(driver.run_ticks(12));
  ASSERT_EQ(top(), "orvan::velmora::SaveGameScreen");
  auto* save = dynamic_cast<SaveGameScreen*>(menu().save_screen());
  ASSERT_NE(save, nullptr);
  // Backing out keeps the menu.
  click(driver.tick() + 1, save->back());
  ASSERT_TRUE(driver.run_ticks(3));
  ASSERT_EQ(top(), "orvan::velmora::GameMenuScreen");
  // The menu has let go of the save screen, so the pointer taken above must be fetched again after
  // the next click.
  EXPECT_EQ(menu().save_screen(), nullptr);

  click(driver.tick() + 1, menu().save());
  ASSERT_TRUE(driver.run_ticks(12));
  save = dynamic_cast<SaveGameScreen*>(menu().save_screen());
  ASSERT_NE(save, nullptr);
  // Guards the index below: slot 2 is the third button, and its number must match the one given to
  // slot_path() at the end.
  ASSERT_GE(save->slot_buttons().size(), 3u);
  click(driver.tick() + 1, *save->slot_buttons()[2]);
  ASSERT_TRUE(driver.run_ticks(14));
  const std::vector<testing::StackEntry> stack = driver.stack();
  // Without two entries, size() - 2 would wrap round, as the size is unsigned.
  ASSERT_GE(stack.size(), 2u);
  EXPECT_EQ(stack.back().type, "orvan::velmora::MessageScreen");
  EXPECT_EQ(stack[stack.size() - 2].type, "orvan::velmora::testing::PlayHostScreen")
      << "the menu closed under the message";
  EXPECT_TRUE(std::filesystem::exists(session->saved_slots()->slot_path("adventure", 2)));
  testing::keep_frame(driver, "game_menu_saved");
}

TEST_F(GameMenuTest, ExitEndsTheGameAndReturnsToTheMainMenu) {
  testing::GameDriver& driver = start();
  ASSERT_NE(session->main_menu(), nullptr);
  open(std::make_shared<GameMenuScreen>(*session));
  click(driver.tick() + 1, menu().exit());
  ASSERT_TRUE(driver.run_ticks(4));
  EXPECT_EQ(top(), "orvan::velmora::MainMenuScreen");
  // One entry left means that both the menu and the game screen under it are gone, not just
  // covered by the main menu.
  EXPECT_EQ(driver.stack().size(), 1u);
  EXPECT_EQ(session->game(), nullptr) << "the main menu ended the game";
  // The request has been used up, so it cannot end the next game as well.
  EXPECT_FALSE(session->end_game_requested());
  EXPECT_TRUE(std::filesystem::exists(session->saved_slots()->autosave_path("adventure")));
}

}  // namespace
}  // namespace orvan::velmora
