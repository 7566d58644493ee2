/*
 * Drives the credits inside a whole game: which lines are read, what closes the screen, how the
 * rows fill and restart, and whether the creatures really show in the frame. Texts are edited in
 * the options before a driver is built from them; open() then pushes the screen from the menu, and
 * credits() reaches it through the global holder.
 */
#include "game/screens/credits_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/app/app.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "platform/virtual_keys.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/spots/text_spot.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

class CreditsScreenTest : public ::testing::Test {
 protected:
  CreditsScreenTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    options.data = testing::project_data_menu_first();
  }
  ~CreditsScreenTest() override { entry_parts() = EntryParts(); }

  // The credit lines of the English texts.
  void set_lines(const std::string& attributes) {
    // Replaces everything from the marker up to the closing mark, which stays. The element must
    // exist in the data; since the new text begins with the same marker, the call can be repeated
    // on the same data.
    testing::DataFile& texts = testing::data_file(options.data, "xml/en/en.xml");
    const size_t from = texts.content.find("<credits back=");
    const size_t to = texts.content.find("/>", from);
    texts.content.replace(from, to - from, "<credits back=\"Press Escape\" " + attributes + " ");
  }
  // Needs a CreditsScreen in the holder, so call it only between open() and the closing of the
  // screen.
  static CreditsScreen& credits() {
    return *dynamic_cast<CreditsScreen*>(credits_screen_holder().get());
  }
  // Opens the credits from the menu's version label at tick 3.
  void open(GameDriver& game) {
    game.at(3, [] { dynamic_cast<MainMenuScreen&>(*main_menu_holder()).open_credits(); });
    ASSERT_TRUE(game.run_to_tick(5));
    ASSERT_NE(credits_screen_holder(), nullptr);
  }

  testing::DriverOptions options;
};

TEST_F(CreditsScreenTest, NumberingGapsAreSkippedAndEndEndsTheList) {
  struct Case {
    std::string attributes;
    std::vector<std::wstring> lines;
  };
  // In the first case t1 is missing and t4 comes after the end mark, which leaves A and B; with no
  // attributes the list is empty.
  for (const Case& c : {Case{"t0=\"A\" t2=\"B\" t3=\"%end%\" t4=\"C\"", {L"A", L"B"}},
                        Case{"t1=\"Only\"", {L"Only"}}, Case{"", {}}}) {
    set_lines(c.attributes);
    GameDriver game(options);
    open(game);
    EXPECT_EQ(credits().lines(), c.lines) << c.attributes;
    game.finish();
  }
}

TEST_F(CreditsScreenTest, OnlyEscapeCloses) {
  GameDriver game(options);
  open(game);
  // Neither Enter nor a click may close the screen: at tick 60 the credits must still lie over the
  // menu.
  game.key_at(8, platform::vk::Return);
  game.click_at(10, 400, 300);
  ASSERT_TRUE(game.run_to_tick(60));
  testing::keep_frame(game, "credits");
  ASSERT_EQ(game.stack().size(), 2u);
  EXPECT_EQ(game.stack()[1].type, "orvan::velmora::CreditsScreen");
  game.key_at(61, platform::vk::Escape);
  ASSERT_TRUE(game.run_to_tick(64));
  EXPECT_EQ(game.stack().size(), 1u);
  // The screen gave up its holder and is gone.
  EXPECT_EQ(credits_screen_holder(), nullptr);
}

TEST_F(CreditsScreenTest, APassShowsAtMostFiveRowsAndTheNextWaitsForItsEnd) {
  // One creature name that has no picture: the lines travel alone.
  for (bool creatures : {true, false}) {
    set_lines("t0=\"1\" t1=\"2\" t2=\"3\" t3=\"4\" t4=\"5\" t5=\"6\" t6=\"7\"");
    if (!creatures)
      testing::replace_in(testing::data_file(options.data, "xml/properties_en.xml"),
                          "bugs=\"snail;caterpillar;ladybug\"", "bugs=\"nosuchbug\"");
    GameDriver game(options);
    open(game);
    size_t most = 0;
    bool sixth_seen = false;
    // The guard bounds the wait, so credits that never reach the sixth line fail at sixth_seen
    // instead of hanging.
    for (int guard = 0; guard < 1500 && !sixth_seen; ++guard) {
      ASSERT_TRUE(game.run_ticks(1));
      const auto& chunks = credits().chunks();
      most = std::max(most, chunks.size());
      for (size_t k = 0; k < chunks.size(); ++k) {
        EXPECT_EQ(chunks[k]->moving_right, k % 2 == 1);
        EXPECT_EQ(chunks[k]->position.y(), static_cast<float>(k * 90 + 50));
        EXPECT_EQ(chunks[k]->creature != nullptr, creatures);
      }
      // next_line() counts the lines started in this round. It turns 6 only after the first five
      // rows have finished and been cleared, so the new line stands in row 0.
      if (credits().next_line() == 6) {
        // The sixth line starts a new pass alone.
        sixth_seen = true;
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0]->text->text(), L"6");
      }
    }
    EXPECT_TRUE(sixth_seen) << creatures;
    EXPECT_EQ(most, CreditsScreen::max_chunks);
    // The edits must not reach the next round, whose replacement looks for the original bugs list.
    options.data = testing::project_data_menu_first();
  }
}

TEST_F(CreditsScreenTest, EachLineIsPulledByAVisibleCrawlingCreature) {
  for (const char* kind : {"snail", "caterpillar", "ladybug"}) {
    for (bool three_d : {true, false}) {
      SCOPED_TRACE(std::string(kind) + (three_d ? " 3-D" : " 2-D"));
      options.data = testing::project_data_menu_first();
      options.user_files = {testing::acceleration_option(three_d)};
      set_lines("t0=\"Left\" t1=\"Right\"");
      testing::replace_in(testing::data_file(options.data, "xml/properties_en.xml"),
                          "bugs=\"snail;caterpillar;ladybug\"",
                          "bugs=\"" + std::string(kind) + "\"");
      GameDriver game(options);
      // Makes sure the option took effect, so that the two rounds really run in different modes.
      ASSERT_EQ(game.app().Is3DMode(), three_d);
      open(game);
      // Both rows well inside the window.
      auto inside = [&] {
        // Row 0 comes in from 900 and has 300 pixels to go; row 1 starts about a second later at
        // -100 and has 250. At 100 pixels per second both conditions hold after some 3.5 seconds.
        const auto& chunks = credits().chunks();
        return chunks.size() == 2 && chunks[0]->position.x() < 600.0f &&
               chunks[1]->position.x() > 150.0f;
      };
      for (int guard = 0; guard < 3000 && !inside(); ++guard) ASSERT_TRUE(game.run_ticks(1));
      ASSERT_TRUE(inside());
      ASSERT_TRUE(game.run_ticks(2));
      const std::vector<uint32_t> frame = game.frame();
      const int w = game.frame_width();
      const int h = game.frame_height();
      ASSERT_EQ(frame.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
      for (const auto& chunk : credits().chunks()) {
        ASSERT_NE(chunk->creature, nullptr);
        const tandel::AnimationSpot& creature = *chunk->creature;
        EXPECT_TRUE(creature.is_playing());
        const math::Point2<int> at = creature.position();
        const math::Dimensions2<int> size = creature.dimensions();
        ASSERT_GT(size.width(), 0);
        ASSERT_GT(size.height(), 0);
        // The text trails the creature, beside it and not over it.
        const int text_x = chunk->text->position().x();
        // The edges may touch but not overlap: the text ends at or before a creature moving right,
        // and begins at or after the far side of one moving left.
        if (chunk->moving_right)
          EXPECT_LE(text_x + chunk->text->text_size().width(), at.x());
        else
          EXPECT_GE(text_x, at.x() + size.width());
        // A good share of the creature's cell shows on the black.
        int lit = 0;
        // The cell is clipped to the frame, which keeps the pixel index in range when a creature
        // is partly outside.
        for (int y = std::max(0, at.y()); y < std::min(h, at.y() + size.height()); ++y)
          for (int x = std::max(0, at.x()); x < std::min(w, at.x() + size.width()); ++x)
            if (frame[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] !=
                0)
              ++lit;
        // More than a tenth of the cell: 60 by 40 needs over 240 non-zero pixels.
        EXPECT_GT(lit, size.width() * size.height() / 10) << chunk->moving_right;
      }
      game.finish();
    }
  }
}

}  // namespace
}  // namespace orvan::velmora
