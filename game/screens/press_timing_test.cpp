// Where a press lands as a screen comes up, through the program's wiring: a
// menu opened by a press, a dialog that opened by itself, a notice, a hint
// and the level-up, each met by a press begun before it appeared, one during
// its fade, the second press of a double click and one after it is shown, in
// 3-D and 2-D mode. Only the last acts on the screen (and a double click's
// second press that comes past the double-press time of its first, a press
// of its own), and none acts on the screen under it: a button there spans
// the whole window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/widgets/list_widget.h"
#include "framework/widgets/slider.h"
#include "game/controls/level_up_control.h"
#include "game/controls/list_box_control.h"
#include "game/screens/play_screens_test_support.h"
#include "game/screens/select_user_screen.h"
#include "platform/headless/headless_window_backend.h"
#include "tandel/widgets/basic_button.h"
#include "tandel/widgets/image_check_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

// The first widget of the framework's kind T on the screen.
template <class T>
const T& first_widget(tandel::BasicScreen& screen) {
  for (Quib::Widget* widget : screen.control().widget()->widgets)
    if (const auto* found = dynamic_cast<const T*>(widget)) return *found;
  throw std::logic_error("no such widget on the screen");
}

enum class PressMoment { before_it_appeared, during_its_fade, second_of_a_double_click, after_it_is_shown };

const char* moment_name(PressMoment moment) {
  switch (moment) {
    case PressMoment::before_it_appeared:
      return "begun before it appeared";
    case PressMoment::during_its_fade:
      return "during its fade";
    case PressMoment::second_of_a_double_click:
      return "the second press of a double click";
    case PressMoment::after_it_is_shown:
      return "after it is shown";
  }
  return "";
}

// A kind of screen: how it comes up, the control a press aims at, and
// whether the press acted on it.
struct ScreenKind {
  testing::PlayScreen up;
  std::function<const tandel::Control&()> target;
  // Where a press aims at a widget of the framework's own (a list, a
  // slider), which is no control; then `target` is not asked.
  std::function<math::Point2<int>()> aim;
  // It fades in (the players' list does not).
  bool fades = true;
  // Called once the screen is shown; then `acted` tells what a press did.
  std::function<void()> note;
  std::function<bool()> acted;
};

class PressTimingTest : public testing::PlayScreensTest, public ::testing::WithParamInterface<bool> {
 protected:
  PressTimingTest() {
    options.user_files.push_back(testing::acceleration_option(GetParam()));
    options.check_redraws_every = 0;
  }

  bool host_on_top() const { return top_basic() == host.get(); }

  platform::headless::HeadlessWindowBackend& windows() { return driver_->windows(); }
  void button_at(uint64_t tick, bool down, int clicks = 1) {
    driver_->at(tick, [this, down, clicks] {
      windows().InjectMouseButton(platform::MouseButton::Left, down, clicks);
    });
  }
  // Runs until the kind's screen is on top, its fade over, taking presses,
  // its target shown (the medal's button waits for the medal to land).
  void run_until_shown(const ScreenKind& kind) {
    for (int i = 0; i < 200; ++i) {
      tandel::BasicScreen* shown = kind.up.screen();
      if (shown != nullptr && top_basic() == shown && shown->push_effect() == nullptr &&
          shown->takes_presses() && (kind.aim || kind.target().is_visible()))
        return;
      ASSERT_TRUE(driver_->run_ticks(1));
    }
    FAIL() << "never shown; on top: " << driver_->stack().back().type;
  }

  // The button over the whole host, counting its actions; it opens the
  // kind's screen when the kind is opened by a press.
  tandel::BasicButton probe;
  int probe_actions = 0;
  std::function<void()> on_probe;
};

TEST_P(PressTimingTest, OnlyAPressBegunOnAShownScreenActsOnItAndNoneOnTheScreenUnderIt) {
  testing::GameDriver& driver = start_play();
  host->control().add_child(probe);
  probe.set_position({0, 0});
  probe.set_dimensions({800, 600});
  probe.set_action([this] {
    ++probe_actions;
    if (on_probe) on_probe();
  });
  App& app = *session->app();
  tandel::ScreenSystem& system = app.farm_screen_system();

  bool warnings = false;
  int music = 0;
  int line_chosen = -1;
  std::shared_ptr<User> player;
  const LevelUpControl::SkillSelecter* chosen = nullptr;
  const auto options_screen = [&] { return dynamic_cast<OptionsScreen*>(opened.get()); };
  const auto level_up = [&] { return dynamic_cast<LevelUpScreen*>(opened.get()); };
  const auto closed = [&] { return !system.contains(*opened); };
  // The screens of play a press aims at a target on; the name form, the
  // day's end, the ending pictures and the game menu meet the input gate's
  // test.
  std::vector<ScreenKind> kinds;
  testing::PlayScreen options_up;
  for (testing::PlayScreen& up : play_screens()) {
    ScreenKind kind;
    kind.up = up;
    const std::string name = up.name;
    if (name == "a menu opened by a press") {
      options_up = up;
      kind.target = [&]() -> const tandel::Control& { return options_screen()->game_warnings_box(); };
      kind.note = [&] { warnings = options_screen()->game_warnings_box().is_checked(); };
      kind.acted = [&] { return options_screen()->game_warnings_box().is_checked() != warnings; };
    } else if (name == "a dialog opened by itself") {
      kind.target = [&]() -> const tandel::Control& { return dynamic_cast<GainMedalScreen&>(*opened).back(); };
      kind.acted = closed;
    } else if (name == "a notice") {
      kind.target = [&]() -> const tandel::Control& { return dynamic_cast<MessageScreen&>(*opened).ok(); };
      kind.acted = closed;
    } else if (name == "a hint") {
      kind.target = [&]() -> const tandel::Control& {
        return *dynamic_cast<TutorialScreen&>(*opened).content().close_button();
      };
      kind.acted = closed;
    } else if (name == "the level-up") {
      // A skill beside the one chosen when it opened.
      kind.target = [&]() -> const tandel::Control& {
        LevelUpControl& control = level_up()->level_up();
        LevelUpControl::SkillSelecter* gardening = control.selecter("gardening");
        return chosen == gardening ? *control.selecter("trade") : *gardening;
      };
      kind.note = [&] { chosen = level_up()->level_up().selected(); };
      kind.acted = [&] { return level_up()->level_up().selected() != chosen; };
    } else {
      continue;
    }
    kinds.push_back(std::move(kind));
  }

  {
    // The framework's own widgets take presses by the same rule.
    ScreenKind slider;
    slider.up = options_up;
    slider.up.name = "a menu's slider, a widget of the framework";
    slider.aim = [&] {
      // The music slider, pressed on its track away from its thumb.
      const Quib::Slider& widget = first_widget<Quib::Slider>(*opened);
      Quib::Point at = const_cast<Quib::Slider&>(widget).GetAbsPos();
      const int along = options_screen()->music_slider().value() > 50 ? 1 : 9;
      return math::Point2<int>{at.x + widget.width * along / 10, at.y + widget.height / 2};
    };
    slider.note = [&] { music = options_screen()->music_slider().value(); };
    slider.acted = [&] { return options_screen()->music_slider().value() != music; };
    kinds.push_back(slider);
  }
  {
    ScreenKind players;
    players.up.name = "the players' list, a widget of the framework";
    players.up.opened_by_press = true;
    players.fades = false;
    players.up.open = [&] {
      // Two players, the last one chosen selected when it opens.
      for (const char* name : {"Bob", "Cora"})
        if (session->user_manager().names().count(name) == 0)
          (void)session->user_manager().create_user(name);
      session->user_manager().set_last_user("Bob");
      // Opened as the main menu opens it: the player is let go first.
      player = session->user();
      session->set_user(nullptr);
      opened = std::make_shared<SelectUserScreen>(*session, false);
      system.push_modal_screen(*opened);
    };
    players.up.screen = [&] { return opened.get(); };
    const auto list = [&]() -> ListBoxControl& {
      return dynamic_cast<SelectUserScreen&>(*opened).list();
    };
    // A line other than the one chosen when it opened.
    players.aim = [&, list] {
      Quib::ListWidget& widget = list().widget();
      const Quib::Point at = widget.GetAbsPos();
      const int line = list().selected_index() == 0 ? 1 : 0;
      return math::Point2<int>{at.x + widget.width / 2,
                               at.y + 4 + widget.LineHeight() * line + widget.LineHeight() / 2};
    };
    players.note = [&, list] { line_chosen = list().selected_index(); };
    // A press selects the line under it; a double click chooses the line
    // selected and closes the list.
    players.acted = [&, list] {
      return session->has_user() || list().selected_index() != line_chosen;
    };
    kinds.push_back(players);
  }

  for (const ScreenKind& kind : kinds) {
    SCOPED_TRACE(kind.up.name);
    math::Point2<int> aim{400, 300};
    // The first moment opens the screen before the press: it learns where the target stands.
    for (const PressMoment moment : {PressMoment::after_it_is_shown, PressMoment::before_it_appeared,
                                     PressMoment::during_its_fade, PressMoment::second_of_a_double_click}) {
      SCOPED_TRACE(moment_name(moment));
      if (moment == PressMoment::during_its_fade && !kind.fades) continue;
      ASSERT_TRUE(host_on_top());
      probe_actions = 0;
      chosen = nullptr;
      on_probe = kind.up.opened_by_press ? kind.up.open : nullptr;
      // The host's button opens a menu; the others open on their own.
      const auto bring_up = [&](uint64_t tick) {
        if (kind.up.opened_by_press) {
          button_at(tick, true);
          button_at(tick, false);
        } else {
          driver.at(tick, kind.up.open);
        }
      };
      // A hand moves a pixel between the presses of a double click.
      const int jitter = moment == PressMoment::second_of_a_double_click ? 1 : 0;
      driver.move_at(driver.tick() + 1, aim.x() + jitter, aim.y());
      const uint64_t t = driver.tick() + 2;
      switch (moment) {
        case PressMoment::after_it_is_shown:
          bring_up(t);
          break;
        case PressMoment::before_it_appeared:
          if (kind.up.opened_by_press) {
            // Pressed again before the menu the first click opens appeared.
            bring_up(t);
            button_at(t, true);
          } else {
            button_at(t, true);
            bring_up(t + 2);
          }
          break;
        case PressMoment::during_its_fade:
          bring_up(t);
          break;
        case PressMoment::second_of_a_double_click:
          button_at(t, true);
          button_at(t + 1, false);
          if (!kind.up.opened_by_press) bring_up(t + 3);
          break;
      }
      ASSERT_TRUE(driver.run_to_tick(t + 4));
      if (moment == PressMoment::during_its_fade) {
        ASSERT_NE(kind.up.screen(), nullptr);
        ASSERT_NE(kind.up.screen()->push_effect(), nullptr) << "no fade to press in";
        bool fading = false;
        driver.at(driver.tick() + 1, [&] { fading = kind.up.screen()->push_effect() != nullptr; });
        button_at(driver.tick() + 1, true);
        ASSERT_TRUE(driver.run_ticks(2));
        ASSERT_TRUE(fading) << "the press came after the fade";
      }
      run_until_shown(kind);
      if (HasFatalFailure()) return;
      if (kind.note) kind.note();
      aim = kind.aim ? kind.aim() : InGameTest::centre(kind.target());
      // The pointer is over the target; the press (or its end) comes now.
      driver.move_at(driver.tick() + 1, aim.x(), aim.y());
      // A second press past the double-press time of its run's first press
      // (a dialog whose fade is longer) is one of its own, on a shown screen.
      const bool past_its_run = moment == PressMoment::second_of_a_double_click &&
                                driver.tick() + 2 - t >= tandel::ScreenSystem::double_press_steps();
      switch (moment) {
        case PressMoment::after_it_is_shown:
          button_at(driver.tick() + 2, true);
          button_at(driver.tick() + 3, false);
          break;
        case PressMoment::before_it_appeared:
        case PressMoment::during_its_fade:
          button_at(driver.tick() + 2, false);
          break;
        case PressMoment::second_of_a_double_click:
          button_at(driver.tick() + 2, true, 2);
          button_at(driver.tick() + 3, false);
          break;
      }
      ASSERT_TRUE(driver.run_ticks(6));
      EXPECT_EQ(kind.acted(), moment == PressMoment::after_it_is_shown || past_its_run);
      const bool probe_pressed = kind.up.opened_by_press || moment == PressMoment::second_of_a_double_click;
      EXPECT_EQ(probe_actions, probe_pressed ? 1 : 0) << "the screen under it acted";
      // Back to the host for the next press.
      if (system.contains(*kind.up.screen())) driver.at(driver.tick() + 1, [&] { system.pop_screen(); });
      ASSERT_TRUE(driver.run_ticks(3));
      opened.reset();
      if (player) session->set_user(std::move(player));
      ASSERT_TRUE(host_on_top()) << driver.stack().back().type;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, PressTimingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora
