/*
 * Runs the real game through GameDriver and checks the high scores screen from outside: clicks and
 * keys are scheduled for ticks, the game runs past them, and then the screen stack, the accessors
 * and the pixels of the frame are compared. One test opens the screen through the menu, the others
 * through open() with a result of their choice. Entry parts and score tables are global, so the
 * fixture resets them before and after each test.
 */
#include "game/screens/high_scores_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/data_paths.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "platform/virtual_keys.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

class HighScoresTest : public ::testing::Test {
 protected:
  HighScoresTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    reset_score_tables();
    options.data = testing::project_data_menu_first();
  }
  ~HighScoresTest() override {
    entry_parts() = EntryParts();
    reset_score_tables();
  }

  // Dereferences the cast at once, so it may be called only when the main menu exists; the test
  // that uses it runs to tick 2 first.
  static MainMenuScreen& menu() { return *dynamic_cast<MainMenuScreen*>(main_menu_holder().get()); }
  static math::Point2<int> centre(const tandel::Control& control) {
    const math::Point2<int> at = control.absolute_position();
    return {at.x() + control.dimensions().width() / 2, at.y() + control.dimensions().height() / 2};
  }
  // The centre is worked out now, not at `tick`, so the control must already stand where it will
  // be clicked.
  void click(GameDriver& game, uint64_t tick, const tandel::Control& control) {
    const math::Point2<int> at = centre(control);
    game.click_at(tick, at.x(), at.y());
  }
  // Opens a screen with that result over the menu; it has faded in when this answers.
  void open(GameDriver& game, int place, const ScoreEntry& record) {
    const uint64_t at = game.tick() + 1;
    // Runs inside the game's loop once run_to_tick below gets there; place and record are captured
    // by copy.
    game.at(at, [this, &game, place, record] {
      screen = std::make_unique<HighScoresScreen>(game.app(), "adventure", place, record);
      game.app().farm_screen_system().push_modal_screen(*screen);
    });
    // A failure here returns from open() only, not from the test that called it.
    ASSERT_TRUE(game.run_to_tick(at + 12));
  }
  // Pixels of exactly that colour in the rows [top, bottom) of the board's
  // inside, where the table is (the meadow around has red flowers, the
  // board's frame the text's brown).
  static int count_colour(const GameDriver& game, const Quib::Color& c, int top, int bottom) {
    // Packs the colour as 0xRRGGBB, so 255, 128, 0 becomes 0xFF8000. The frame's top byte is
    // masked off before comparing.
    const uint32_t want = (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | uint32_t(c.blue);
    const std::vector<uint32_t> frame = game.frame();
    int count = 0;
    // The frame is stored row by row: at a width of 800, the pixel at x 150, y 170 has index 170 *
    // 800 + 150 = 136150. Nothing checks the bounds, so `bottom` must not exceed the frame's
    // height.
    for (int y = top; y < bottom; ++y)
      for (int x = 150; x < 650; ++x)
        if ((frame[size_t(y) * size_t(game.frame_width()) + size_t(x)] & 0xFFFFFFu) == want) ++count;
    return count;
  }

  testing::DriverOptions options;
  // Belongs to the fixture and so outlives a GameDriver local to a test. Tests that use open()
  // reset it themselves while their game still exists.
  std::unique_ptr<HighScoresScreen> screen;
};

TEST_F(HighScoresTest, TheMenuOpensTheCasualTableAndTheArrowsTurnToTheOther) {
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(2));
  click(game, 3, menu().high_scores());
  ASSERT_TRUE(game.run_to_tick(20));
  ASSERT_EQ(game.stack().size(), 2u);
  EXPECT_EQ(game.stack()[1], (testing::StackEntry{"orvan::velmora::HighScoresScreen",
                                                  "root/highscores", true}));
  // This screen was opened by the menu, not by open(), so it is fetched from the screen system and
  // the fixture's `screen` stays empty.
  auto* shown = dynamic_cast<HighScoresScreen*>(game.app().farm_screen_system().top_screen());
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown->font(), nullptr);
  EXPECT_EQ(shown->place(), -1);
  EXPECT_EQ(shown->record().days, -1);
  EXPECT_EQ(shown->ok().text(), L"OK");
  EXPECT_EQ(shown->difficulty_shown(), 0);
  EXPECT_EQ(shown->shown_key(), "adventure_casual");
  EXPECT_EQ(shown->difficulty_text().spot().text(), L"Relaxed");
  EXPECT_FALSE(shown->previous().is_enabled());
  EXPECT_TRUE(shown->next().is_enabled());
  // Browsing highlights nothing.
  EXPECT_EQ(count_colour(game, shown->selected_color(), 150, 530), 0);
  testing::keep_frame(game, "high_scores_casual");

  // Each click is set for the tick after the last one run, with a few ticks more before the result
  // is checked.
  click(game, 21, shown->next());
  ASSERT_TRUE(game.run_to_tick(24));
  EXPECT_EQ(shown->difficulty_shown(), 1);
  EXPECT_EQ(shown->shown_key(), "adventure_hardcore");
  EXPECT_EQ(shown->difficulty_text().spot().text(), L"Challenging");
  EXPECT_TRUE(shown->previous().is_enabled());
  EXPECT_FALSE(shown->next().is_enabled());
  testing::keep_frame(game, "high_scores_hardcore");
  click(game, 25, shown->previous());
  ASSERT_TRUE(game.run_to_tick(28));
  EXPECT_EQ(shown->difficulty_shown(), 0);

  // `shown` is not touched after this click, since OK pops the screen; only the stack is checked.
  click(game, 29, shown->ok());
  ASSERT_TRUE(game.run_to_tick(33));
  EXPECT_EQ(game.stack().size(), 1u);
}

// Where the player's result is drawn in the highlight colour: on its row
// when it entered the table, on the line below the rows when it did not.
TEST_F(HighScoresTest, ThePlayersResultIsHighlightedOnItsRowOrOnTheOutLine) {
  struct Case {
    int place;
    int days;
    bool first_row;
    bool out_line;
  };
  // A result on row 0, one that missed the table, one on row 3, and no result. The third expects
  // false twice because its highlight lies in neither of those bands and is checked separately.
  const Case cases[] = {
      {0, 12, true, false},
      {-1, 99, false, true},
      {3, 28, false, false},
      {-1, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    reset_score_tables();
    GameDriver game(options);
    ASSERT_TRUE(game.run_to_tick(2));
    // The result is not entered in the table: with place 0 the table's own first row takes the
    // highlight, and Anna's numbers are drawn only on the out line.
    open(game, c.place, ScoreEntry{"Anna", c.days, 1234567, false});
    const Quib::Color selected = screen->selected_color();
    // The rows start at 170 and step 28; the out line stands at 470.
    EXPECT_EQ(count_colour(game, selected, 170, 198) > 0, c.first_row);
    EXPECT_EQ(count_colour(game, selected, 470, 498) > 0, c.out_line);
    // Row 3 covers 170 + 3 * 28 = 254 up to 282.
    EXPECT_EQ(count_colour(game, selected, 254, 282) > 0, c.place == 3);
    if (c.out_line) testing::keep_frame(game, "high_scores_out_line");
    // Escape takes the screen off the stack before the reset below destroys it.
    game.key_at(game.tick() + 1, platform::vk::Escape);
    ASSERT_TRUE(game.run_ticks(4));
    EXPECT_EQ(game.stack().size(), 1u);
    screen.reset();
  }
}

TEST_F(HighScoresTest, WithoutTheDefaultTablesOnlyTheHeadersAreDrawn) {
  for (bool with_defaults : {true, false}) {
    SCOPED_TRACE(with_defaults);
    reset_score_tables();
    testing::DriverOptions these = options;
    // Only the copy loses the default score files; `options` stays whole.
    if (!with_defaults)
      std::erase_if(these.data, [](const testing::DataFile& file) {
        return file.path.find("default_scores") != std::string::npos;
      });
    GameDriver game(these);
    ASSERT_TRUE(game.run_to_tick(2));
    open(game, -1, ScoreEntry());
    EXPECT_EQ(score_table("adventure_casual").size() > 0, with_defaults);
    EXPECT_EQ(count_colour(game, screen->font_color(), 170, 460) > 0, with_defaults);
    // The headers stand above the rows either way.
    EXPECT_GT(count_colour(game, screen->font_color(), 60, 165), 0);
    screen.reset();
  }
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// The bytes are planted by the start-up hook, before the screen is opened and its table is drawn.
TEST_F(HighScoresTest, ADamagedScoreFileShowsTheDefaultTable) {
  options.after_start_up = [](App&) {
    const std::string path = high_score_file_path("adventure_casual");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the game goes on.
    std::ofstream(path, std::ios::binary) << "not a table";
  };
  GameDriver game(options);
  ASSERT_TRUE(game.run_to_tick(2));
  open(game, -1, ScoreEntry());
  const ScoreTable& table = score_table("adventure_casual");
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table.entry(0).name, "Rosa");
  EXPECT_GT(count_colour(game, screen->font_color(), 170, 460), 0);
  // The damaged bytes were kept aside, the default table written in their place.
  std::ifstream kept(high_score_file_path("adventure_casual") + ".damaged", std::ios::binary);
  // If no such file was kept, the string read is empty and the comparison fails.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a table");
  screen.reset();
}

}  // namespace
}  // namespace orvan::velmora
