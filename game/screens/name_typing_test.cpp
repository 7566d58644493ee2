// A name typed into the form that New Player opens lands whole, through the
// program's wiring: names with doubled letters typed 50, 150 and 300 ms
// after the click's release, at 60, 120 and 200 ms a key, on a machine that
// draws each step and on one that draws a frame every few steps (the click
// and the first letters then come in the same turn of the loop), in 3-D and
// 2-D mode. The name saved is read back. And letters typed on a notice over
// the form stay off its field.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/profile_screens_test_support.h"
#include "game/screens/select_user_screen.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/edit_box.h"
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
    // A letter of another alphabet comes from a key of the player's layout.
    if (letter > U'z') return 'Q';
    return static_cast<int>(letter >= U'a' ? letter - U'a' + U'A' : letter);
  }

  // A letter typed as a hand does: its key pressed, the letter, the key let go.
  static void type_at(GameDriver& game, uint64_t tick, char32_t letter) {
    const int vk = virtual_key(letter);
    const std::u32string text(1, letter);
    game.at(tick, [&game, vk, text] {
      game.windows().InjectKey(vk, true);
      game.windows().InjectText(text);
    });
    game.at(tick + 1, [&game, vk] { game.windows().InjectKey(vk, false); });
  }
  // Typed from the next tick on, four ticks a letter; runs past the last.
  static void type(GameDriver& game, const std::u32string& text) {
    const uint64_t first = game.tick() + 1;
    for (std::size_t i = 0; i < text.size(); ++i) type_at(game, first + 4 * i, text[i]);
    EXPECT_TRUE(game.run_to_tick(first + 4 * text.size() + 1));
  }
  // From the main menu to the shown form New Player opens; its click's tick.
  static uint64_t open_the_form(GameDriver& game) {
    EXPECT_TRUE(run_until(game, [] { return shown_on_top<MainMenuScreen>(); }));
    testing::click_centre(game, game.tick() + 1, testing::menu().change_user());
    EXPECT_TRUE(run_until(game, [] { return shown_on_top<SelectUserScreen>(); }));
    const uint64_t click = game.tick() + 1;
    testing::click_centre(game, click, top<SelectUserScreen>()->new_user());
    return click;
  }

  // From the main menu: the players' list, New Player, the name typed as
  // the timing says, then Enter once the form is shown. The name saved.
  std::string type_a_new_player(GameDriver& game, const Timing& timing, const std::u32string& name) {
    const uint64_t click = open_the_form(game);
    const uint64_t step = game.app().update_step_ms();
    uint64_t last = click;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const uint64_t at = click + (timing.start_ms + i * timing.key_ms + step - 1) / step;
      type_at(game, at, name[i]);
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

// Only the top screen holds the keys: letters typed on a notice over the
// form reach neither the notice nor the field under it, and the field takes
// them again once the notice is closed.
TEST_P(NameTypingTest, LettersTypedOnANoticeOverTheFormStayOffItsField) {
  GameDriver game(testing::with_profiles(options, {"Bert"}, "Bert"));
  (void)open_the_form(game);
  ASSERT_TRUE(run_until(game, [] { return shown_on_top<NewUserScreen>(); }));
  NewUserScreen& form = *top<NewUserScreen>();
  type(game, U"An");
  auto notice = std::make_shared<MessageScreen>(game.app(), MessageScreen::ok_button, std::string("root/app/@title"));
  game.at(game.tick() + 1, [&] { game.app().farm_screen_system().push_modal_screen(*notice); });
  ASSERT_TRUE(run_until(game, [] { return shown_on_top<MessageScreen>(); }));
  type(game, U"xy");
  EXPECT_EQ(form.edit().text(), L"An") << "letters typed on the notice reached the field under it";
  testing::click_centre(game, game.tick() + 1, notice->ok());
  ASSERT_TRUE(run_until(game, [] { return shown_on_top<NewUserScreen>(); }));
  type(game, U"na");
  EXPECT_EQ(form.edit().text(), L"Anna");
  game.key_at(game.tick() + 1, platform::vk::Return);
  ASSERT_TRUE(run_until(game, [] { return shown_on_top<MainMenuScreen>(); }));
  EXPECT_EQ(session().user()->name(), "Anna");
}

// Names are kept in Latin-1. A letter outside it (Polish, Cyrillic, Greek)
// is refused as it is typed, never changed into another, and the line under
// the field says why; what the field shows is what is saved. A name taken
// already is told there too, and Enter makes nothing of it.
TEST_P(NameTypingTest, TheFieldShowsTheNameAsSavedAndSaysWhyItRefuses) {
  struct Case {
    std::u32string typed;
    std::wstring shown;
    bool refused;
  };
  const Case cases[] = {
      {U"Zo\u00eb J\u00f6rg", L"Zo\u00eb J\u00f6rg", false},
      {U"\u0141ucja \u017bak", L"ucja ak", true},
      {U"Anja \u0410\u043d\u044f", L"Anja ", true},
      {U"Eleni \u0396\u03c9\u03ae", L"Eleni ", true},
  };
  GameDriver game(testing::with_profiles(options, {"Bert"}, "Bert"));
  const std::string refused = "root/headers/@new_user_letter_refused";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown.begin(), c.shown.end()));
    (void)open_the_form(game);
    ASSERT_TRUE(run_until(game, [] { return shown_on_top<NewUserScreen>(); }));
    NewUserScreen& form = *top<NewUserScreen>();
    type(game, c.typed);
    EXPECT_EQ(form.edit().text(), c.shown);
    EXPECT_EQ(form.sign_shown(), c.refused ? refused : std::string());
    if (c.refused) {
      EXPECT_EQ(form.full_sign().spot().text(), L"A name can hold only Western European letters.");
    }
    game.key_at(game.tick() + 1, platform::vk::Return);
    ASSERT_TRUE(run_until(game, [] { return shown_on_top<MainMenuScreen>(); }));
    std::string saved;
    for (const wchar_t ch : c.shown) saved.push_back(static_cast<char>(ch));
    EXPECT_EQ(session().user()->name(), saved);
    // One player of that name, listed.
    EXPECT_EQ(session().user_manager().names().count(saved), 1u);
  }

  SCOPED_TRACE("a taken name");
  (void)open_the_form(game);
  ASSERT_TRUE(run_until(game, [] { return shown_on_top<NewUserScreen>(); }));
  NewUserScreen& form = *top<NewUserScreen>();
  type(game, U"Bert");
  EXPECT_EQ(form.sign_shown(), "root/headers/@new_user_name_taken");
  EXPECT_EQ(form.full_sign().spot().text(), L"Someone already plays under this name.");
  EXPECT_FALSE(form.ok().is_enabled());
  game.key_at(game.tick() + 1, platform::vk::Return);
  ASSERT_TRUE(game.run_ticks(20));
  EXPECT_TRUE(shown_on_top<NewUserScreen>()) << "Enter made something of a taken name";
  type(game, U"a");
  EXPECT_EQ(form.sign_shown(), "");
  game.key_at(game.tick() + 1, platform::vk::Return);
  ASSERT_TRUE(run_until(game, [] { return shown_on_top<MainMenuScreen>(); }));
  EXPECT_EQ(session().user()->name(), "Berta");
}

INSTANTIATE_TEST_SUITE_P(BothModes, NameTypingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora
