// A name typed into the form that New Player opens lands whole, through the
// program's wiring: names with doubled letters typed 50, 150 and 300 ms
// after the click's release, at 60, 120 and 200 ms a key, on a machine that
// draws each step and on one that draws a frame every few steps (the click
// and the first letters then come in the same turn of the loop), in 3-D and
// 2-D mode. The name saved is read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "game/screens/main_menu_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/profile_screens_test_support.h"
#include "game/screens/select_user_screen.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;
using testing::session;
using testing::top;

struct Timing {
  uint64_t start_ms;
  uint64_t key_ms;
  uint64_t loop_turn_ms;
};

class NameTypingTest : public ::testing::TestWithParam<bool> {
 protected:
  NameTypingTest() {
    testing::use_session_entry();
    options.data = testing::project_data_menu_first();
    options.user_files.push_back(testing::acceleration_option(GetParam()));
  }
  ~NameTypingTest() override { entry_parts() = EntryParts(); }

  static bool run_until(GameDriver& game, const std::function<bool()>& done, uint64_t ticks = 300) {
    for (uint64_t i = 0; i < ticks; ++i) {
      if (done()) return true;
      if (!game.run_ticks(1)) return false;
    }
    return done();
  }
  template <typename S>
  static bool shown_on_top() {
    S* screen = top<S>();
    return screen != nullptr && screen->takes_presses();
  }
  static int virtual_key(char32_t letter) {
    if (letter == U' ') return platform::vk::Space;
    return static_cast<int>(letter >= U'a' ? letter - U'a' + U'A' : letter);
  }

  // From the main menu: the players' list, New Player, the name typed as
  // the timing says, then Enter once the form is shown. The name saved.
  std::string type_a_new_player(GameDriver& game, const Timing& timing, const std::u32string& name) {
    EXPECT_TRUE(run_until(game, [] { return shown_on_top<MainMenuScreen>(); }));
    testing::click_centre(game, game.tick() + 1, testing::menu().change_user());
    EXPECT_TRUE(run_until(game, [] { return shown_on_top<SelectUserScreen>(); }));
    const auto& select = *top<SelectUserScreen>();
    const uint64_t click = game.tick() + 1;
    testing::click_centre(game, click, select.new_user());
    const uint64_t step = game.app().update_step_ms();
    uint64_t last = click;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const uint64_t at = click + (timing.start_ms + i * timing.key_ms + step - 1) / step;
      const int vk = virtual_key(name[i]);
      const std::u32string letter(1, name[i]);
      game.at(at, [&game, vk, letter] {
        game.windows().InjectKey(vk, true);
        game.windows().InjectText(letter);
      });
      game.at(at + 1, [&game, vk] { game.windows().InjectKey(vk, false); });
      last = at + 1;
    }
    EXPECT_TRUE(game.run_to_tick(last + 1));
    EXPECT_TRUE(run_until(game, [] { return shown_on_top<NewUserScreen>(); }));
    game.key_at(game.tick() + 1, platform::vk::Return);
    EXPECT_TRUE(run_until(game, [] { return top<NewUserScreen>() == nullptr && shown_on_top<MainMenuScreen>(); }));
    return session().has_user() ? session().user()->name() : std::string();
  }

  testing::DriverOptions options;
};

TEST_P(NameTypingTest, ANameTypedAsTheFormOpensIsSavedWhole) {
  const std::u32string names[] = {U"Otto", U"Anna Lee", U"Bella"};
  for (const uint64_t loop_turn_ms : {1, 100})
    for (const uint64_t start_ms : {50, 150, 300})
      for (const uint64_t key_ms : {60, 120, 200}) {
        const Timing timing{start_ms, key_ms, loop_turn_ms};
        SCOPED_TRACE("typed " + std::to_string(start_ms) + " ms after the click, " + std::to_string(key_ms) +
                     " ms a key, " + std::to_string(loop_turn_ms) + " ms a loop turn");
        testing::DriverOptions these = testing::with_profiles(options, {"Bert"}, "Bert");
        these.loop_turn_ms = loop_turn_ms;
        GameDriver game(these);
        for (const std::u32string& name : names) {
          const std::string expected(name.begin(), name.end());
          EXPECT_EQ(type_a_new_player(game, timing, name), expected);
          if (HasFailure()) return;
        }
      }
}

INSTANTIATE_TEST_SUITE_P(BothModes, NameTypingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora
