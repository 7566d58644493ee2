// What the loop draws and presents on a still screen of the game's own data,
// in 3-D and 2-D mode: the custom cursor moving over it leaves no trace (the
// frame equals one drawn from scratch), and a screen where nothing moves
// presents next to nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/app/custom_cursor.h"
#include "game/app/game_main.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/program_entry.h"
#include "platform/headless/headless_window_backend.h"

namespace orvan::velmora::testing {
namespace {

class RedrawTest : public ::testing::TestWithParam<bool> {
 protected:
  RedrawTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    options.data = project_data_menu_first();
    options.data.push_back(acceleration_config(GetParam()));
  }
  ~RedrawTest() override { entry_parts() = EntryParts(); }

  // Pixels that differ, and the first of them.
  static std::string difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return "sizes differ";
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if ((a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu) && count++ == 0) first = i;
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first % 800) +
           ", " + std::to_string(first / 800) + ")";
  }

  DriverOptions options;
};

// The menu comes up and its entrance ends within this many ticks.
constexpr uint64_t settled = 120;

TEST_P(RedrawTest, TheCursorCrossingAStillScreenLeavesNoTrace) {
  GameDriver game(options);
  App& app = game.app();
  ASSERT_TRUE(app.cursor_manager().custom_cursor());
  // Across the whole menu and its buttons, a step a tick, then a rest.
  uint64_t tick = settled;
  for (int step = 0; step <= 40; ++step)
    game.move_at(tick++, 20 + step * 19, 10 + step * 14);
  for (int step = 0; step <= 20; ++step) game.move_at(tick++, 790 - step * 37, 300 + step * 13);
  ASSERT_TRUE(game.run_to_tick(settled + 10));
  const std::vector<uint32_t> early = game.frame();
  ASSERT_TRUE(game.run_to_tick(tick + 5));
  ASSERT_NE(app.cursor_manager().look().picture, nullptr) << "no cursor picture is shown";
  const std::vector<uint32_t> moved = game.frame();
  EXPECT_FALSE(difference(early, moved).empty()) << "the moves were not presented";

  // The same moment drawn again from scratch: every widget, then the cursor.
  ASSERT_NE(app.widgetManager, nullptr);
  app.widgetManager->MarkAllDirty();
  ASSERT_TRUE(app.DrawFrame());
  const std::vector<uint32_t> scratch = game.frame();
  EXPECT_EQ(difference(moved, scratch), "");
  keep_frame(game, std::string("redraw_") + (GetParam() ? "3d" : "2d"));
}

// The first start asks for a name over the menu: a modal screen with its
// shade. The caret's blinks redraw a small area again and again; the shade
// must not darken the rest of the screen each time.
TEST_P(RedrawTest, PartialRedrawsUnderAModalShadeMatchADrawFromScratch) {
  entry_parts() = program_entry_parts();
  GameDriver game(options);
  App& app = game.app();
  game.move_at(settled - 10, 400, 20);
  while (game.tick() < 2000 && (game.stack().empty() || !game.stack().back().modal))
    ASSERT_TRUE(game.run_ticks(10));
  ASSERT_TRUE(!game.stack().empty() && game.stack().back().modal) << "no name form came";
  const uint64_t shown = game.tick();
  ASSERT_TRUE(game.run_to_tick(shown + 400));
  const int frames = app.drawCount.load();
  ASSERT_TRUE(game.run_to_tick(shown + 500));
  EXPECT_GE(app.drawCount.load() - frames, 1) << "nothing was redrawn in a second";
  const std::vector<uint32_t> later = game.frame();
  ASSERT_NE(app.widgetManager, nullptr);
  app.widgetManager->MarkAllDirty();
  ASSERT_TRUE(app.DrawFrame());
  EXPECT_EQ(difference(later, game.frame()), "");
}

// Wherever the pointer rests, over the picture or beyond it (a letterbox
// band of a full screen, which maps above, below or beside the picture),
// a still menu presents about once a second.
TEST_P(RedrawTest, AStillScreenPresentsAboutOnceASecondWhereverThePointerRests) {
  const struct {
    const char* where;
    int x, y;
  } places[] = {{"over the picture", 400, 20},  {"on its bottom row", 400, 599},
                {"in the band above", 400, -8}, {"far up in the band above", 400, -90},
                {"in the band below", 400, 640}, {"beside the picture", 850, 300}};
  GameDriver game(options);
  App& app = game.app();
  uint64_t tick = settled;
  for (const auto& place : places) {
    game.move_at(tick - 10, place.x, place.y);
    ASSERT_TRUE(game.run_to_tick(tick));
    const int frames = app.drawCount.load();
    const uint32_t start = app.TimeGetTime();
    tick += 300;
    ASSERT_TRUE(game.run_to_tick(tick));
    const uint32_t seconds = (app.TimeGetTime() - start + 999) / 1000;
    EXPECT_LE(app.drawCount.load() - frames, static_cast<int>(seconds) + 1)
        << "over " << seconds << " s of a still menu, the pointer " << place.where;
    tick += 20;
  }
  // A move of the cursor is presented at once.
  const int before = app.drawCount.load();
  game.move_at(tick + 1, 420, 30);
  ASSERT_TRUE(game.run_to_tick(tick + 2));
  EXPECT_GE(app.drawCount.load() - before, 1);
}

// The cursor leaves a menu button for the sky: the button loses its hover
// look, and the frames after the move repaint the button and little else,
// never the whole still menu, yet end as a draw from scratch.
TEST_P(RedrawTest, LeavingAButtonRepaintsTheButtonNotTheScreen) {
  GameDriver game(options);
  App& app = game.app();
  ASSERT_NE(app.widgetManager, nullptr);
  game.move_at(settled - 10, 400, 276);  // on "Adventure"
  ASSERT_TRUE(game.run_to_tick(settled + 60));
  game.windows().InjectMouseMove(400, 20);
  int frames = app.drawCount.load();
  int largest = 0;
  while (game.tick() < settled + 120) {
    ASSERT_TRUE(game.run().step());
    if (app.drawCount.load() == frames) continue;
    frames = app.drawCount.load();
    const Quib::Rect drawn = app.widgetManager->drawnArea;
    largest = std::max(largest, drawn.width * drawn.height);
  }
  EXPECT_GT(largest, 0) << "the button was not drawn again";
  EXPECT_LT(largest, 800 * 600 / 4) << "a frame repainted most of the screen";
  const std::vector<uint32_t> moved = game.frame();
  app.widgetManager->MarkAllDirty();
  ASSERT_TRUE(app.DrawFrame());
  EXPECT_EQ(difference(moved, game.frame()), "");
}

// The pointer crosses the menu's sky, over no button: the screen's own look
// does not follow it, so the frames repaint what the cursor covers, not the
// whole still menu.
TEST_P(RedrawTest, MovingOverAScreensBackgroundRepaintsLittle) {
  GameDriver game(options);
  App& app = game.app();
  ASSERT_NE(app.widgetManager, nullptr);
  game.move_at(settled - 10, 100, 20);
  ASSERT_TRUE(game.run_to_tick(settled));
  int frames = app.drawCount.load();
  int largest = 0;
  for (int step = 1; step <= 20; ++step) {
    game.windows().InjectMouseMove(100 + 30 * step, 20 + (step % 3) * 10);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(game.run().step());
    if (app.drawCount.load() == frames) continue;
    frames = app.drawCount.load();
    const Quib::Rect drawn = app.widgetManager->drawnArea;
    largest = std::max(largest, drawn.width * drawn.height);
  }
  EXPECT_LT(largest, 800 * 600 / 4) << "a move over the sky repainted most of the screen";
  ASSERT_TRUE(game.run_to_tick(game.tick() + 30));
  const std::vector<uint32_t> moved = game.frame();
  app.widgetManager->MarkAllDirty();
  ASSERT_TRUE(app.DrawFrame());
  EXPECT_EQ(difference(moved, game.frame()), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, RedrawTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
