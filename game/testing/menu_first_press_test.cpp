// The way from the start to a game as a player takes it on a slow machine:
// a click skips the logos, another hurries the loading, and the first press
// on each shown button acts, through the program's own wiring.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/select_difficult_screen.h"
#include "game/world/game_session.h"
#include "game/app/static_objects.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

namespace fs = std::filesystem;

class MenuFirstPressTest : public ::testing::Test {
 protected:
  MenuFirstPressTest() { entry_parts() = program_entry_parts(); }
  ~MenuFirstPressTest() override { entry_parts() = EntryParts(); }
};

std::string top_type(const GameDriver& game) {
  const auto stack = game.stack();
  if (stack.empty()) return "";
  const std::string& type = stack.back().type;
  const size_t at = type.rfind("::");
  return at == std::string::npos ? type : type.substr(at + 2);
}

bool run_until(GameDriver& game, const std::function<bool()>& done, uint64_t ticks) {
  for (uint64_t i = 0; i < ticks; ++i) {
    if (done()) return true;
    if (!game.run_ticks(1)) return false;
  }
  return done();
}

// The player's files after a first start where "Anna" named herself and
// began a game on casual: the next start has a game to continue.
std::vector<DataFile> a_player_with_a_game() {
  DriverOptions options;
  options.data = project_data_menu_first();
  GameDriver game(options);
  EXPECT_TRUE(run_until(game, [&] { return top_type(game) == "NewUserScreen"; }, 2000));
  game.at(game.tick() + 5, [&] { game.windows().InjectText(U"Anna"); });
  game.key_at(game.tick() + 10, platform::vk::Return);
  EXPECT_TRUE(run_until(game, [&] { return top_type(game) == "MainMenuScreen"; }, 500));
  game.at(game.tick() + 1, [] { GameSession::instance()->play(ProfileGames::adventure); });
  EXPECT_TRUE(run_until(game, [&] { return top_type(game) == "SelectDifficultScreen"; }, 500));
  game.at(game.tick() + 1, [&] {
    if (auto* choice = dynamic_cast<SelectDifficultScreen*>(game.app().farm_screen_system().top_screen()))
      choice->choose(Difficult::casual);
  });
  EXPECT_TRUE(run_until(game, [&] { return GameSession::instance()->game() != nullptr; }, 300));
  game.run_ticks(30);
  game.finish();
  std::vector<DataFile> files;
  const fs::path product = fs::path(game.user_folder());
  for (const auto& entry : fs::recursive_directory_iterator(product)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files.push_back({fs::relative(entry.path(), product).generic_string(), bytes.str()});
  }
  EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                          [](const DataFile& f) { return f.path.find("adventure") != std::string::npos; }))
      << "no game to continue";
  return files;
}

// The middle of a button, in window coordinates.
std::pair<int, int> middle_of(const tandel::StringButton& button) {
  const auto at = button.absolute_position();
  const auto size = button.dimensions();
  return {at.x() + size.width() / 2, at.y() + size.height() / 2};
}

// A start on a machine that draws a few frames a second, as a player goes:
// a click skips the logos, another hurries the loading and is let go once
// the menu shows; the pointer is brought to "Adventure" and pressed 0.15 s
// later, then to "Continue" of the question that fades in over the menu and
// pressed 0.15 s after it is shown. Each first press acts, in 3-D and 2-D
// mode, and the question's fade lasts its time on the game's clock: a step
// per drawn frame, which comes only every few updates, would stretch it.
TEST_F(MenuFirstPressTest, OnASlowMachineTheFirstPressOnAShownButtonActs) {
  const std::vector<DataFile> player_files = a_player_with_a_game();
  for (const bool three_d : {true, false}) {
    SCOPED_TRACE(three_d ? "3-D" : "2-D");
    DriverOptions options;
    options.data = project_data();
    options.user_files = player_files;
    options.user_files.push_back(acceleration_option(three_d));
    // Four updates fall due between two frames.
    options.loop_turn_ms = 130;
    GameDriver game(options);
    platform::headless::HeadlessWindowBackend& w = game.windows();
    const auto left = [&](bool down) { w.InjectMouseButton(platform::MouseButton::Left, down); };
    w.InjectMouseMove(300, 300);
    game.run_ticks(8);
    left(true);
    game.run_ticks(4);
    left(false);
    ASSERT_TRUE(run_until(game, [&] { return top_type(game) == "LoadingScreen"; }, 200));
    game.run_ticks(2);
    left(true);
    ASSERT_TRUE(run_until(game, [&] { return top_type(game) == "MainMenuScreen"; }, 3000));
    game.run_ticks(1);
    left(false);
    game.run_ticks(4);
    auto* menu = dynamic_cast<MainMenuScreen*>(main_menu_holder().get());
    ASSERT_NE(menu, nullptr);
    // The person sees the menu once a frame has shown it.
    ASSERT_TRUE(run_until(game, [&] { return menu->takes_presses(); }, 200));
    const auto [ax, ay] = middle_of(menu->adventure());
    w.InjectMouseMove(ax, ay);
    game.run_ticks(5);
    left(true);
    game.run_ticks(3);
    left(false);
    ASSERT_TRUE(run_until(game, [&] { return top_type(game) == "NewOrContinueGameScreen"; }, 3))
        << "the first press on Adventure did nothing";
    auto* question = dynamic_cast<NewOrContinueGameScreen*>(game.app().farm_screen_system().top_screen());
    ASSERT_NE(question, nullptr);
    auto* fade = dynamic_cast<FaderPushScreenEffect*>(question->push_effect());
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(run_until(game, [&] { return fade->progress() > 0.0f; }, 100));
    keep_frame(game, std::string("first_press_question_") + (three_d ? "3d" : "2d"));
    // A quarter second on the game's clock, and the step it started in.
    const uint64_t fade_steps = 250 / game.app().update_step_ms() + 2;
    EXPECT_TRUE(run_until(game, [&] { return question->push_effect() == nullptr; }, fade_steps))
        << "the fade outlasted its time";
    ASSERT_TRUE(run_until(game, [&] { return question->takes_presses(); }, 200));
    const auto [cx, cy] = middle_of(question->continue_button());
    w.InjectMouseMove(cx, cy);
    game.run_ticks(5);
    left(true);
    game.run_ticks(3);
    left(false);
    EXPECT_TRUE(run_until(game, [&] { return top_type(game) != "NewOrContinueGameScreen"; }, 3))
        << "the first press on Continue did nothing";
    EXPECT_TRUE(run_until(game, [&] { return top_type(game) == "GlobalMapScreen"; }, 3000)) << top_type(game);
    game.finish();
  }
}

}  // namespace
}  // namespace orvan::velmora::testing
