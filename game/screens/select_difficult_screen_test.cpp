/*
 * Plays the difficulty choice through the running program at fixed ticks. Each test prepares the
 * fixture's player, boots, starts an adventure at tick 3 and has the screen by tick 16, then
 * clicks or calls choose() and reads the result from the game, the player and the screen stack.
 * The player has to be prepared before the boot, because the screen reads the history when it is
 * built.
 */
#include "game/screens/select_difficult_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/screens/comics_screen.h"
#include "game/screens/road_test_support.h"
#include "platform/virtual_keys.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_check_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

class SelectDifficultTest : public ::testing::Test, public testing::RoadFixture {
 protected:
  // Half the size is added with whole-number division: a control at (100, 40) of 81 by 30 is
  // clicked at (140, 55).
  static math::Point2<int> centre(const tandel::Control& control) {
    const math::Point2<int> at = control.absolute_position();
    return {at.x() + control.dimensions().width() / 2, at.y() + control.dimensions().height() / 2};
  }
  // Adventure from the menu at tick 3: a new game, its difficulty screen up
  // by tick 16.
  SelectDifficultScreen* start_new_game(GameDriver& game) {
    game.at(3, [] { EXPECT_TRUE(session().play(ProfileGames::adventure)); });
    // A run that stops early gives null, which is why each caller asserts on the pointer before
    // using it.
    if (!game.run_to_tick(16)) return nullptr;
    return top<SelectDifficultScreen>();
  }
};

TEST_F(SelectDifficultTest, ChoosingSetsTheGameUpAndOpensTheMapOverTheMenu) {
  // One hint is marked as shown beforehand, so that the empty list after the choice proves it was
  // cleared.
  user->add_shown_hint("first_town");
  GameDriver& game = boot();
  SelectDifficultScreen* screen = start_new_game(game);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(game.stack().back().modal);
  EXPECT_EQ(game.stack().back().path, "root/screens/select_difficult_screen");
  // The profile's first adventure: hints are offered.
  EXPECT_TRUE(screen->tutorial_box().is_checked());
  EXPECT_EQ(screen->casual().text(), L"Relaxed");
  EXPECT_EQ(screen->hardcore().text(), L"Challenging");
  // Text still holding "root/" would be a skin path that was shown instead of being looked up.
  EXPECT_EQ(screen->header().spot().text().find(L"root/"), std::wstring::npos);
  EXPECT_FALSE(screen->header().spot().text().empty());
  EXPECT_EQ(screen->tutorial_text().spot().text(), L"Show hints");
  testing::keep_frame(game, "select_difficult");

  // No way back.
  game.key_at(17, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(20));
  // The pointer is compared, not just the type: Escape must leave this very screen on top.
  ASSERT_EQ(top<SelectDifficultScreen>(), screen);

  const math::Point2<int> hardcore = centre(screen->hardcore());
  game.click_at(21, hardcore.x(), hardcore.y());
  ASSERT_TRUE(game.run_to_tick(40));
  std::shared_ptr<Game> played = RoadFixture::game();
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->difficulty(), Difficult::hardcore);
  EXPECT_TRUE(played->hint_queue().enabled());
  EXPECT_TRUE(user->shown_hints().empty());
  // The box was checked when the screen was built, so the mode is entered in the history only
  // after that.
  EXPECT_TRUE(user->has_played_mode("adventure"));
  // The map, and over it the opening story.
  ASSERT_EQ(game.stack().size(), 3u);
  EXPECT_EQ(game.stack()[0].type, "orvan::velmora::MainMenuScreen");
  EXPECT_EQ(game.stack()[1].type, "orvan::velmora::GlobalMapScreen");
  EXPECT_EQ(game.stack()[2].type, "orvan::velmora::ComicsScreen");
  EXPECT_EQ(game.stack()[2].path, "root/first_comics");
  EXPECT_TRUE(std::filesystem::exists(session().saved_slots()->autosave_path("adventure")));
}

// Later games start with the box as the profile left it: unchecked. A click
// turns it on again.
TEST_F(SelectDifficultTest, TheBoxDecidesAboutHintsAndTheProfilesShownHints) {
  struct Case {
    bool played_before;
    bool click_box;
    bool hints;
  };
  // The fourth combination, a new profile with the box left alone, is the test above. In the
  // second case the box starts unchecked, the click checks it, and hints come on.
  for (const Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, true, false}}) {
    SCOPED_TRACE(::testing::Message() << c.played_before << c.click_box);
    // Choosing changes the player's history and hints, so every case needs a new player.
    user = std::make_shared<User>("Ann", "ann");
    user->add_shown_hint("first_town");
    if (c.played_before) user->add_played_mode("adventure");
    GameDriver& game = boot();
    SelectDifficultScreen* screen = start_new_game(game);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->tutorial_box().is_checked(), !c.played_before);
    if (c.click_box) {
      const math::Point2<int> box = centre(screen->tutorial_box());
      game.click_at(17, box.x(), box.y());
    }
    ASSERT_TRUE(game.run_to_tick(20));
    EXPECT_EQ(screen->tutorial_box().is_checked(), c.hints);
    const math::Point2<int> casual = centre(screen->casual());
    game.click_at(21, casual.x(), casual.y());
    ASSERT_TRUE(game.run_to_tick(30));
    ASSERT_NE(RoadFixture::game(), nullptr);
    EXPECT_EQ(RoadFixture::game()->difficulty(), Difficult::casual);
    EXPECT_EQ(RoadFixture::game()->hint_queue().enabled(), c.hints);
    // The choice clears the shown hints exactly when hints are on, so the old mark survives only
    // in the cases without them.
    EXPECT_EQ(user->has_shown_hint("first_town"), !c.hints);
    // Ends this case's program before the next boot; the references and pointers into it are not
    // used after this.
    driver.reset();
  }
}

TEST_F(SelectDifficultTest, OnlyTheFirstChoiceCounts) {
  GameDriver& game = boot();
  SelectDifficultScreen* screen = start_new_game(game);
  ASSERT_NE(screen, nullptr);
  int starts = 0;
  // Both calls sit in one callback, so no tick passes between them. The counting action replaces
  // the one that opens the map, which is why the menu alone is left on the stack.
  game.at(17, [&] {
    screen->set_start_action([&starts] { ++starts; });
    screen->choose(Difficult::hardcore);
    screen->choose(Difficult::casual);
  });
  ASSERT_TRUE(game.run_to_tick(22));
  EXPECT_EQ(starts, 1);
  // The second call must not have changed the difficulty either.
  EXPECT_EQ(RoadFixture::game()->difficulty(), Difficult::hardcore);
  EXPECT_EQ(game.stack().size(), 1u);
}

}  // namespace
}  // namespace orvan::velmora
