/*
 * Drives the fader through a real ScreenSystem and WidgetManager, alternating draws with ticks
 * because the fader's timer needs both. Recording logos and a click counter show which alphas,
 * phases and events came through, and a counting callback shows when the queue reports its end.
 * Other tests read single pixels of a 32 x 24 drawing to check the background, the stretched
 * picture and the movie's cover.
 */
#include "tandel/controls/logo_fader_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "platform/window_messages.h"
#include "tandel/controls/basic_screen_test_support.h"
#include "tandel/controls/dispatch_test_support.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {
namespace {

using test::pixel;

// Remembers the alphas it was drawn with.
class RecordingLogo : public LogoFaderObject {
 public:
  // Paints nothing, so the phase tests depend only on the alphas passed in.
  void draw(Quib::Graphics&, float alpha) override { alphas.push_back(alpha); }
  std::vector<float> alphas;
};

class ClickLoggingFader : public LogoFaderScreen {
 public:
  using LogoFaderScreen::LogoFaderScreen;
  // Counts the clicks that reach the screen itself after the fader's cancel control has seen them.
  void on_click() override { ++clicks; }
  int clicks = 0;
};

class LogoFaderTest : public testing::Test {
 protected:
  // The size is global and the fader fills its background when constructed, so it must be set
  // before a test builds a screen. The destructor puts 800 x 600 back for later tests.
  LogoFaderTest() { set_screen_size(32, 24); }
  ~LogoFaderTest() override { set_screen_size(800, 600); }
  // Draws the tree, then steps once.
  void frame() {
    test::draw_all(manager_, 32, 24);
    system_.tick();
  }

  Quib::WidgetManager manager_{nullptr};
  // Declared after the manager whose address it takes, so it is destroyed first.
  ScreenSystem system_{&manager_};
};

TEST_F(LogoFaderTest, EachPhaseTakesTheUpdatesItsTimeNeeds) {
  // The expected counts are time / step rounded up: 2.0 / 0.033 is 60.6, so 61 updates, and a hold
  // of 1.0 at 0.125 takes 8.
  struct Case {
    float hold, fade, step;
    int fade_updates, hold_updates;
  } cases[] = {
      {2.0f, 2.0f, 0.033f, 61, 61},  // the defaults at the game's step
      {2.0f, 2.0f, 0.032f, 63, 63},  // the default step
      {1.0f, 0.5f, 0.125f, 4, 8},
      {0.0f, 0.25f, 0.25f, 1, 1},  // a zero hold still lasts one update
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fade) + "/" + std::to_string(c.hold) + "/" +
                 std::to_string(c.step));
    ClickLoggingFader fader(system_);
    fader.set_hold_time(c.hold);
    fader.set_fade_time(c.fade);
    fader.set_step(c.step);
    auto first = std::make_shared<RecordingLogo>();
    fader.add_logo(first);
    // With a second logo waiting, the end of the first shows as a drop in the count and a new
    // fade-in, with no callback yet.
    fader.add_logo(std::make_shared<RecordingLogo>());
    int finished = 0;
    fader.set_finished_callback([&] { ++finished; });
    system_.push_screen(fader);
    system_.tick();  // the first update follows the construction's "drawn"

    std::vector<int> phases;  // the phase after each update of the first logo
    phases.push_back(fader.phase());
    // The cap makes a fader that never advances fail the comparison instead of looping forever;
    // the longest case needs 189 entries.
    while (fader.logo_count() == 2 && phases.size() < 1000) {
      frame();
      // The frame that drops the first logo also steps the second one, so its phase is left out of
      // the list.
      if (fader.logo_count() == 2) phases.push_back(fader.phase());
    }
    std::vector<int> expected;
    expected.insert(expected.end(), c.fade_updates, LogoFaderScreen::fading_in);
    expected.insert(expected.end(), c.hold_updates, LogoFaderScreen::holding);
    expected.insert(expected.end(), c.fade_updates, LogoFaderScreen::fading_out);
    EXPECT_EQ(phases, expected);
    EXPECT_EQ(fader.phase(), LogoFaderScreen::fading_in);  // the second logo starts
    EXPECT_EQ(finished, 0);
    // Alphas rise, hold at 1 and fall; none is above 1.
    ASSERT_FALSE(first->alphas.empty());
    for (float a : first->alphas) EXPECT_LE(a, 1.0f);
    // The first drawn alpha is already one step in: 0.125 / 0.5 = 0.25 in the third case.
    EXPECT_NEAR(first->alphas.front(), c.step / c.fade, 1e-5);

    while (fader.logo_count() > 0) {
      test::draw_all(manager_, 32, 24);
      // No tick once the queue is empty, as that update would run the callback too and hide
      // whether the draw had run it.
      if (fader.logo_count() > 0) system_.tick();
    }
    EXPECT_EQ(fader.phase(), LogoFaderScreen::idle);
    EXPECT_EQ(finished, 1);  // the draw that dropped the last logo
    system_.tick();
    system_.tick();
    EXPECT_EQ(finished, 3);  // and every update while the screen stays
    // The screen must leave the system before the local fader is destroyed at the end of this
    // pass.
    system_.pop_screen();
    system_.tick();
  }
}

// The two ticks have no draw between them: an empty queue is handled before the drawn flag is
// looked at.
TEST_F(LogoFaderTest, AnEmptyQueueFinishesAtEveryUpdate) {
  LogoFaderScreen fader(system_);
  LogoFaderScreen coloured(system_);
  coloured.set_background_colour({0, 0, 80, 255});
  int finished = 0;
  fader.set_finished_callback([&] { ++finished; });
  system_.push_screen(fader);
  system_.tick();
  EXPECT_EQ(finished, 1);
  system_.tick();
  EXPECT_EQ(finished, 2);
  auto image = test::draw_all(manager_, 32, 24);
  // The far corner shows that the fill reaches the whole area.
  EXPECT_EQ(pixel(*image, 31, 23), 0xFF000000u);  // opaque black
  system_.push_screen(coloured);
  system_.tick();
  image = test::draw_all(manager_, 32, 24);
  // The blue of 80 is 0x50.
  EXPECT_TRUE(test::near_color(pixel(*image, 31, 23), 0xFF000050u));
}

TEST_F(LogoFaderTest, AClickOrKeySkipsOnlyWhenCancellable) {
  for (bool cancellable : {false, true}) {
    SCOPED_TRACE(cancellable);
    ClickLoggingFader fader(system_);
    fader.set_cancellable(cancellable);
    fader.add_logo(std::make_shared<RecordingLogo>());
    fader.add_logo(std::make_shared<RecordingLogo>());
    int finished = 0;
    fader.set_finished_callback([&] { ++finished; });
    system_.push_screen(fader);
    system_.tick();
    frame();
    system_.on_window_message(message::left_down, 0, 0);
    // A skip empties the whole queue, not just the logo on show, and runs the callback during the
    // message, before another tick.
    EXPECT_EQ(fader.logo_count(), cancellable ? 0u : 2u);
    EXPECT_EQ(finished, cancellable ? 1 : 0);
    // The catcher never takes the event: the screen's root still hears of
    // the click.
    EXPECT_EQ(fader.clicks, 1);
    system_.pop_screen();
    system_.tick();
  }
  // Cancellable by default and without a callback, so this also covers a skip that has nothing to
  // call.
  LogoFaderScreen keyed(system_);
  keyed.add_logo(std::make_shared<RecordingLogo>());
  system_.push_screen(keyed);
  system_.tick();
  system_.on_window_message(message::key_down, 'A', 0);
  EXPECT_EQ(keyed.logo_count(), 0u);
  system_.pop_screen();
  system_.tick();
}

TEST_F(LogoFaderTest, AnImageLogoCoversTheWholeAreaEvenWhenSmaller) {
  LogoFaderScreen fader(system_);
  auto white = std::make_shared<Quib::MemoryImage>();
  // Half the area in each direction, so the corner at (31, 23) stays black unless the picture is
  // stretched.
  std::vector<uint32_t> pixels(16 * 12, 0xFFFFFFFF);
  white->SetBits(pixels.data(), 16, 12, true);
  fader.add_image(white);
  fader.set_fade_time(1.0f);
  // With the step equal to the fade time, one update brings the timer to 0 and the alpha to (1 -
  // 0) / 1 = 1.
  fader.set_step(1.0f);
  system_.push_screen(fader);
  system_.tick();  // timer 0: alpha 1
  auto image = test::draw_all(manager_, 32, 24);
  EXPECT_TRUE(test::near_color(pixel(*image, 0, 0), 0xFFFFFFFFu));
  EXPECT_TRUE(test::near_color(pixel(*image, 31, 23), 0xFFFFFFFFu));
}

TEST_F(LogoFaderTest, AMovieLogoFadesUnderABlackCover) {
  FlashLogoFaderObject movie("intro.swf");  // no movie player here: only the cover shows
  struct Case {
    float alpha;
    uint32_t expected;
  } cases[] = {{0.0f, 0xFF000000u}, {1.0f, 0xFFFFFFFFu}};
  // Each case starts from a fresh white target, so the cover of one cannot darken the next. Alpha
  // 0 lays the cover on at 255 and leaves black; alpha 1 lays it on at 0 and leaves white.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    Quib::MemoryImage target;
    std::vector<uint32_t> pixels(32 * 24, 0xFFFFFFFF);
    target.SetBits(pixels.data(), 32, 24, true);
    Quib::Graphics g(&target);
    movie.draw(g, c.alpha);
    EXPECT_FLOAT_EQ(movie.alpha(), c.alpha);
    EXPECT_TRUE(test::near_color(pixel(target, 31, 23), c.expected));
  }
}

}  // namespace
}  // namespace orvan::tandel
