#include "tandel/controls/push_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using Log = std::vector<std::string>;

// Runs for `steps` updates after its first one; draws a red square.
class CountingEffect : public PushScreenEffect {
 public:
  CountingEffect(BasicScreen& screen, Log* log, int steps)
      : PushScreenEffect(screen), log_(log), steps_(steps) {}
  void start() override { log_->push_back("effect start"); }
  void finish() override { log_->push_back("effect finish"); }
  bool update() override {
    log_->push_back("effect update");
    return steps_-- > 0;
  }
  void draw(Quib::Graphics& g) override {
    g.SetColor({255, 0, 0, 255});
    g.FillRect(0, 0, 4, 4);
  }

 private:
  Log* log_;
  int steps_;
};

class EffectScreen : public test::LoggingScreen {
 public:
  EffectScreen(ScreenSystem& system, Log* log, int steps)
      : LoggingScreen(system, "", log, "screen"), effect(*this, log, steps) {
    control().set_dimensions({64, 48});
    overlay = Quib::Color(0, 0, 255, 255);
  }
  PushScreenEffect* create_push_effect() override { return &effect; }
  CountingEffect effect;
};

class PushEffectTest : public testing::Test {
 protected:
  PushEffectTest() { set_screen_size(64, 48); }
  ~PushEffectTest() override { set_screen_size(800, 600); }
  std::unique_ptr<Quib::MemoryImage> draw() { return test::draw_all(manager_, 64, 48); }

  Quib::WidgetManager manager_{nullptr};
  ScreenSystem system_{&manager_};
  Log log_;
};

TEST_F(PushEffectTest, AnEffectThatEndsAtOnceShowsTheScreenAtTheNextStep) {
  EffectScreen screen(system_, &log_, 0);
  system_.push_screen(screen);
  system_.tick();
  EXPECT_TRUE(screen.effect.is_running());
  EXPECT_EQ(screen.effect.control(), &screen.effect_control());
  EXPECT_FALSE(screen.control().is_visible());
  ASSERT_EQ(manager_.widgets.back(), screen.effect_control().widget());  // above the root
  EXPECT_EQ(log_, (Log{"screen before_show modal=0", "screen after_show modal=0", "effect start"}));
  auto frame = draw();
  EXPECT_EQ(pixel(*frame, 1, 1), 0xFFFF0000u);  // the effect
  EXPECT_EQ(pixel(*frame, 10, 10), 0u);         // the screen is hidden
  log_.clear();

  system_.tick();
  EXPECT_EQ(log_, (Log{"effect update", "effect finish", "screen effect_finished"}));
  EXPECT_FALSE(screen.effect.is_running());
  EXPECT_EQ(screen.push_effect(), nullptr);
  EXPECT_EQ(screen.effect_control().effect(), nullptr);
  EXPECT_TRUE(screen.control().is_visible());
  EXPECT_FALSE(manager_.HasWidget(screen.effect_control().widget()));
  frame = draw();
  EXPECT_EQ(pixel(*frame, 1, 1), 0xFF0000FFu);
}

// The effect lasts its steps on the game's clock: where frames come slowly
// (here none is drawn at all) it is not stretched.
TEST_F(PushEffectTest, AnEffectStepsOncePerGameStepHoweverFewFramesAreDrawn) {
  EffectScreen screen(system_, &log_, 2);
  system_.push_screen(screen);
  system_.tick();
  log_.clear();
  for (int step = 0; step < 5; ++step) system_.tick();
  EXPECT_EQ(log_, (Log{"effect update", "effect update", "effect update", "effect finish",
                       "screen effect_finished"}));
}

// While an effect runs it swallows all input, whoever opened the screen:
// keys, typed text and the wheel reach no screen, a press acts on neither
// screen, and nor does its release after the effect ended, which only lets
// go of what the press held; a key held since the fade repeats onto none,
// but the letters it types once the screen is shown land there (typed for
// the screen as it came up, they are never lost). Once the screen is shown
// a key acts on it, and only on it.
TEST_F(PushEffectTest, AnEffectSwallowsEveryInputWhoeverOpenedTheScreen) {
  for (const bool by_itself : {false, true}) {
    SCOPED_TRACE(by_itself ? "opened by itself" : "opened by the player");
    test::LoggingScreen lower(system_, "", &log_, "lower");
    lower.control().set_dimensions({64, 48});
    test::RecordingControl lower_button(&log_, "lower_button");
    lower_button.set_dimensions({64, 48});
    lower.control().add_child(lower_button);
    EffectScreen screen(system_, &log_, 3);
    test::RecordingControl own_button(&log_, "own_button");
    own_button.set_dimensions({64, 48});
    screen.control().add_child(own_button);
    system_.push_screen(lower);
    system_.tick();
    if (by_itself)
      screen.push_modal_by_itself();
    else
      system_.push_modal_screen(screen);
    system_.tick();
    log_.clear();

    const int32_t at = static_cast<int32_t>(platform::MakeLParam(5, 5));
    system_.on_window_message(message::key_down, 27, 0);
    system_.on_window_message(message::character, 'a', 0);
    system_.on_window_message(message::mouse_wheel, 120u << 16, at);
    system_.on_window_message(message::key_up, 27, 0);
    EXPECT_EQ(log_, (Log{"lower_button key_release taken"}));
    log_.clear();
    system_.on_window_message(message::key_down, 'K', 0);
    system_.on_window_message(message::left_down, 0, at);
    EXPECT_TRUE(log_.empty()) << log_.front();
    EXPECT_NE(screen.push_effect(), nullptr);
    for (int step = 0; step < 20; ++step) system_.tick();
    ASSERT_EQ(screen.push_effect(), nullptr);
    log_.clear();
    system_.on_window_message(message::key_down, 'K', 1 << 30);
    system_.on_window_message(message::character, 'k', 1 << 30);
    EXPECT_EQ(log_, (Log{"own_button char"}));
    system_.on_window_message(message::key_up, 'K', 0);
    log_.clear();
    system_.on_window_message(message::left_up, 0, at);
    EXPECT_EQ(log_, (Log{"own_button select_release", "lower_button select_release taken"}));
    EXPECT_TRUE(std::find(log_.begin(), log_.end(), "screen click") == log_.end());
    log_.clear();
    system_.on_window_message(message::key_down, 27, 0);
    EXPECT_EQ(log_, (Log{"own_button key_press", "screen escape"}));
    system_.pop_all_screens();
    system_.tick();
    log_.clear();
  }
}

TEST_F(PushEffectTest, PushingAScreenOverARunningEffectCutsItShort) {
  EffectScreen screen(system_, &log_, 100);
  test::LoggingScreen next(system_, "", &log_, "next");
  system_.push_screen(screen);
  system_.tick();
  draw();
  system_.tick();
  log_.clear();
  system_.push_screen(next);
  system_.tick();
  EXPECT_EQ(log_, (Log{"effect finish", "next before_show modal=0", "next after_show modal=0"}));
  EXPECT_FALSE(screen.effect.is_running());
  EXPECT_TRUE(screen.control().is_visible());
  EXPECT_FALSE(manager_.HasWidget(screen.effect_control().widget()));
}

TEST_F(PushEffectTest, AScreenWithoutAnEffectShowsItsRootAtOnce) {
  test::LoggingScreen plain(system_, "", &log_, "plain");
  system_.push_screen(plain);
  system_.tick();
  EXPECT_TRUE(plain.control().is_visible());
  EXPECT_EQ(plain.push_effect(), nullptr);
  EXPECT_FALSE(manager_.HasWidget(plain.effect_control().widget()));
}

TEST_F(PushEffectTest, TheScreenImageShowsAHiddenScreen) {
  EffectScreen screen(system_, &log_, 100);
  system_.push_screen(screen);
  system_.tick();
  ASSERT_FALSE(screen.control().is_visible());
  auto image = create_screen_image(screen);
  ASSERT_EQ(image->GetWidth(), 64);
  ASSERT_EQ(image->GetHeight(), 48);
  EXPECT_EQ(pixel(*image, 63, 47), 0xFF0000FFu);
  EXPECT_FALSE(screen.control().is_visible());
  EXPECT_FALSE(screen.effect_control().was_drawn());  // the effect is not in the picture
}

}  // namespace
}  // namespace orvan::tandel
