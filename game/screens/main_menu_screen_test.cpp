/*
 * Plays the main menu through a GameDriver at fixed ticks and checks what a player would meet: the
 * labels, the screens behind the buttons, the way out and the drawn picture. The tests that click
 * run to tick 2 first, so that the menu exists and its buttons can be located, then queue input
 * for later ticks and run past them before looking at the screen stack. The menu is reached
 * through a global holder, not through the driver, so its accessors depend on a game having been
 * started.
 */
#include "game/screens/main_menu_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "game/app/app.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "framework/imagelib_png/png_image.h"
#include "game/screens/front_end_test_support.h"
#include "game/testing/stored_frame.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

// The entry parts are shared by the whole process, so they are reset on both sides of a test;
// otherwise the first screen chosen here would carry over into the tests that follow.
class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    options.data = testing::project_data_menu_first();
  }
  ~MainMenuTest() override { entry_parts() = EntryParts(); }

  // Dereferences the cast unchecked: the holder must already hold a MainMenuScreen, so run the
  // driver first.
  static MainMenuScreen& menu() { return *dynamic_cast<MainMenuScreen*>(main_menu_holder().get()); }
  // Whole pixels, rounded down: a 61 by 20 button at (100, 40) gives (130, 50).
  static math::Point2<int> centre(const tandel::StringButton& button) {
    const math::Point2<int> at = button.absolute_position();
    const math::Dimensions2<int> size = button.dimensions();
    return {at.x() + size.width() / 2, at.y() + size.height() / 2};
  }
  void click(GameDriver& game, uint64_t tick, const tandel::StringButton& button) {
    const math::Point2<int> at = centre(button);
    game.click_at(tick, at.x(), at.y());
  }

  testing::DriverOptions options;
};

TEST_F(MainMenuTest, TheMenuIsFirstWithItsLabelsAndExitEndsTheProgram) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(2));
  ASSERT_EQ(game.stack().size(), 1u);
  EXPECT_EQ(game.stack()[0].type, "orvan::velmora::MainMenuScreen");
  EXPECT_EQ(menu().adventure().text(), L"Adventure");
  EXPECT_EQ(menu().exit().text(), L"Quit");
  EXPECT_EQ(menu().version().text(), L"1.72");
  EXPECT_FALSE(menu().change_user().is_visible());
  click(game, 5, menu().exit());
  // False is the wanted result: the click at tick 5 ends the program before tick 20 is reached.
  EXPECT_FALSE(game.run_to_tick(20));
  EXPECT_TRUE(game.ended());
  EXPECT_TRUE(game.message_boxes().empty());
}

TEST_F(MainMenuTest, ChoicesWithoutTheirScreensLeaveTheMenuAsItIs) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(2));
  click(game, 3, menu().adventure());
  ASSERT_TRUE(game.run_to_tick(12));
  ASSERT_EQ(game.stack().size(), 1u);
  EXPECT_EQ(game.stack()[0].type, "orvan::velmora::MainMenuScreen");
}

TEST_F(MainMenuTest, OptionsTrophyRoomAndCreditsOpenOverTheMenuAndClose) {
  struct Case {
    // A function and not a reference, because each case starts a game of its own and the button
    // must be looked up in that game's menu.
    const tandel::StringButton& (*button)();
    std::string type;
    bool modal;
  };
  const Case cases[] = {
      {[]() -> const tandel::StringButton& { return menu().options(); },
       "orvan::velmora::OptionsScreen", true},
      {[]() -> const tandel::StringButton& { return menu().trophy_room(); },
       "orvan::velmora::TrophyRoomScreen", true},
      {[]() -> const tandel::StringButton& { return menu().version(); },
       "orvan::velmora::CreditsScreen", false},
      {[]() -> const tandel::StringButton& { return menu().high_scores(); },
       "orvan::velmora::HighScoresScreen", true},
  };
  for (const Case& c : cases) {
    GameDriver game(options);
    ASSERT_TRUE(game.run_to_tick(2));
    click(game, 3, c.button());
    ASSERT_TRUE(game.run_to_tick(20));
    ASSERT_EQ(game.stack().size(), 2u) << c.type;
    EXPECT_EQ(game.stack()[1].type, c.type);
    EXPECT_EQ(game.stack()[1].modal, c.modal);
    // One tick after the stack was checked, so the key can't close the screen before it has been
    // seen open.
    game.key_at(21, platform::vk::Escape);
    ASSERT_TRUE(game.run_to_tick(24));
    EXPECT_EQ(game.stack().size(), 1u) << c.type;
    // Opened and closed a second time: the first one is gone cleanly.
    click(game, 25, c.button());
    game.key_at(40, platform::vk::Escape);
    ASSERT_TRUE(game.run_to_tick(44));
    EXPECT_EQ(game.stack().size(), 1u) << c.type;
    EXPECT_EQ(credits_screen_holder(), nullptr);
  }
}


// The menu's picture, compared exactly with the stored one (the game's own
// image fonts and pictures, the software drawing); VELMORA_UPDATE_GOLDEN=1
// stores a new one after a deliberate change of the menu's data.
TEST_F(MainMenuTest, TheMenuLooksAsStored) {
  GameDriver game(options);
  // Pins the pointer, so that nothing depending on its place can differ between runs of an exact
  // comparison.
  game.move_at(2, 760, 40);
  ASSERT_TRUE(game.run_to_tick(30));
  const std::vector<uint32_t> frame = game.frame();
  ASSERT_EQ(frame.size(), 800u * 600u);
  const std::string golden = std::string(TESTDATA_DIR) + "/main_menu.png";
  const testing::FrameDifference difference = testing::compare_with_stored_frame(frame, golden);
  ASSERT_TRUE(difference.stored) << golden;
  EXPECT_EQ(difference.count, 0) << "first at " << difference.first_x << "," << difference.first_y;
}

}  // namespace
}  // namespace orvan::velmora
