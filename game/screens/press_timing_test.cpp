// Where a press lands as a screen comes up, through the program's wiring: a
// menu opened by a press, a dialog that opened by itself, a notice, a hint
// and the level-up, each met by a press begun before it appeared, one during
// its fade, the second press of a double click and one after it is shown, in
// 3-D and 2-D mode. Only the last acts on the screen, and none acts on the
// screen under it: a button there spans the whole window.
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
#include "game/economy/medal.h"
#include "game/screens/in_game_test_support.h"
#include "game/screens/level_up_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/options_screen.h"
#include "game/screens/select_user_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/damage_notice.h"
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
  const char* name = "";
  // The host's button opens it (on release, as a menu button does).
  bool opened_by_press = false;
  std::function<void()> open;
  std::function<tandel::BasicScreen*()> screen;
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

class PressTimingTest : public testing::InGameTest, public ::testing::WithParamInterface<bool> {
 protected:
  PressTimingTest() {
    options.user_files.push_back(testing::acceleration_option(GetParam()));
    options.check_redraws_every = 0;
  }

  tandel::BasicScreen* top_basic() const {
    return dynamic_cast<tandel::BasicScreen*>(session->app()->farm_screen_system().top_screen());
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
      tandel::BasicScreen* shown = kind.screen();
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
  testing::GameDriver& driver = start();
  host->control().add_child(probe);
  probe.set_position({0, 0});
  probe.set_dimensions({800, 600});
  probe.set_action([this] {
    ++probe_actions;
    if (on_probe) on_probe();
  });
  App& app = *session->app();
  tandel::ScreenSystem& system = app.farm_screen_system();
  SessionScreens screens = session->screens();
  install_notice_screen(screens);
  session->set_screens(std::move(screens));
  game->add_experience(game->experience_levels().at(0));
  ASSERT_EQ(game->points(), 1);

  bool warnings = false;
  int music = 0;
  int line_chosen = -1;
  std::shared_ptr<User> player;
  const LevelUpControl::SkillSelecter* chosen = nullptr;
  const auto options_screen = [&] { return dynamic_cast<OptionsScreen*>(opened.get()); };
  const auto level_up = [&] { return dynamic_cast<LevelUpScreen*>(opened.get()); };
  std::vector<ScreenKind> kinds;
  {
    ScreenKind menu;
    menu.name = "a menu opened by a press";
    menu.opened_by_press = true;
    menu.open = [&] {
      opened = std::make_shared<OptionsScreen>(app);
      system.push_modal_screen(*opened);
    };
    menu.screen = [&] { return opened.get(); };
    menu.target = [&]() -> const tandel::Control& { return options_screen()->game_warnings_box(); };
    menu.note = [&] { warnings = options_screen()->game_warnings_box().is_checked(); };
    menu.acted = [&] { return options_screen()->game_warnings_box().is_checked() != warnings; };
    kinds.push_back(menu);
  }
  {
    ScreenKind dialog;
    dialog.name = "a dialog opened by itself";
    dialog.open = [&] {
      session->user()->fill_missing_medals();
      opened = std::make_shared<GainMedalScreen>(*session,
                                                 find_medal(session->user()->medals(), "gather_product"));
      opened->push_modal_by_itself();
    };
    dialog.screen = [&] { return opened.get(); };
    dialog.target = [&]() -> const tandel::Control& {
      return dynamic_cast<GainMedalScreen&>(*opened).back();
    };
    dialog.acted = [&] { return !system.contains(*opened); };
    kinds.push_back(dialog);
  }
  {
    ScreenKind notice;
    notice.name = "a notice";
    notice.open = [&] {
      session->add_notice({"write_settings", "/nowhere/config_user.cfg.xml", "No space left on device"});
      session->show_next_notice();
    };
    // The session holds the notice; the test keeps it from its first sight.
    notice.screen = [&] {
      if (!opened && top_basic() != host.get() && top_basic() != nullptr)
        opened = std::shared_ptr<tandel::BasicScreen>(std::shared_ptr<void>(), top_basic());
      return opened.get();
    };
    notice.target = [&]() -> const tandel::Control& { return dynamic_cast<MessageScreen&>(*opened).ok(); };
    notice.acted = [&] { return !system.contains(*opened); };
    kinds.push_back(notice);
  }
  {
    ScreenKind hint;
    hint.name = "a hint";
    hint.open = [&] {
      opened = std::make_shared<TutorialScreen>(*session, "level_up");
      system.push_modal_screen(*opened);
    };
    hint.screen = [&] { return opened.get(); };
    hint.target = [&]() -> const tandel::Control& {
      return *dynamic_cast<TutorialScreen&>(*opened).content().close_button();
    };
    hint.acted = [&] { return !system.contains(*opened); };
    kinds.push_back(hint);
  }
  {
    ScreenKind level;
    level.name = "the level-up";
    level.open = [&] { ASSERT_TRUE(open_level_up_if_due(*session, *host, opened)); };
    level.screen = [&] { return opened.get(); };
    // A skill beside the one chosen when it opened.
    level.target = [&]() -> const tandel::Control& {
      LevelUpControl& control = level_up()->level_up();
      LevelUpControl::SkillSelecter* gardening = control.selecter("gardening");
      return chosen == gardening ? *control.selecter("trade") : *gardening;
    };
    level.note = [&] { chosen = level_up()->level_up().selected(); };
    level.acted = [&] { return level_up()->level_up().selected() != chosen; };
    kinds.push_back(level);
  }

  {
    // The framework's own widgets take presses by the same rule.
    ScreenKind slider;
    slider.name = "a menu's slider, a widget of the framework";
    slider.opened_by_press = true;
    slider.open = kinds.front().open;
    slider.screen = [&] { return opened.get(); };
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
    players.name = "the players' list, a widget of the framework";
    players.opened_by_press = true;
    players.fades = false;
    players.open = [&] {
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
    players.screen = [&] { return opened.get(); };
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
    SCOPED_TRACE(kind.name);
    math::Point2<int> aim{400, 300};
    // The first moment opens the screen before the press: it learns where the target stands.
    for (const PressMoment moment : {PressMoment::after_it_is_shown, PressMoment::before_it_appeared,
                                     PressMoment::during_its_fade, PressMoment::second_of_a_double_click}) {
      SCOPED_TRACE(moment_name(moment));
      if (moment == PressMoment::during_its_fade && !kind.fades) continue;
      ASSERT_TRUE(host_on_top());
      probe_actions = 0;
      chosen = nullptr;
      on_probe = kind.opened_by_press ? kind.open : nullptr;
      // The host's button opens a menu; the others open on their own.
      const auto bring_up = [&](uint64_t tick) {
        if (kind.opened_by_press) {
          button_at(tick, true);
          button_at(tick, false);
        } else {
          driver.at(tick, kind.open);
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
          if (kind.opened_by_press) {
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
          if (!kind.opened_by_press) bring_up(t + 3);
          break;
      }
      ASSERT_TRUE(driver.run_to_tick(t + 4));
      if (moment == PressMoment::during_its_fade) {
        ASSERT_NE(kind.screen(), nullptr);
        ASSERT_NE(kind.screen()->push_effect(), nullptr) << "no fade to press in";
        bool fading = false;
        driver.at(driver.tick() + 1, [&] { fading = kind.screen()->push_effect() != nullptr; });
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
      EXPECT_EQ(kind.acted(), moment == PressMoment::after_it_is_shown);
      const bool probe_pressed = kind.opened_by_press || moment == PressMoment::second_of_a_double_click;
      EXPECT_EQ(probe_actions, probe_pressed ? 1 : 0) << "the screen under it acted";
      // Back to the host for the next press.
      if (system.contains(*kind.screen())) driver.at(driver.tick() + 1, [&] { system.pop_screen(); });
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
