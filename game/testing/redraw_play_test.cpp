// What the loop draws by areas while a player plays equals the same moment
// drawn from scratch: through the front end (the name form, the options,
// the menu), the map, a town's talk and its answers, the first farm day
// (the shop, hints, bugs, the clock, the day's end) and back to the map, in
// 3-D and 2-D mode. Checked every few ticks and right after each action.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/stats_panel.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/options_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/game_session.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/widgets/static_particles.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

// Ticks between two checks of a running screen.
constexpr uint64_t play_check_every = 10;

class RedrawPlayTest : public ::testing::TestWithParam<bool> {
 protected:
  RedrawPlayTest() {
    entry_parts() = program_entry_parts();
    options.data = project_data_menu_first();
    options.data.push_back(acceleration_config(GetParam()));
    options.wait_for_loading = true;
  }
  ~RedrawPlayTest() override { entry_parts() = EntryParts(); }

  // Where the frames differed, also when the play stopped early.
  void TearDown() override {
    std::ostringstream report;
    for (size_t i = 0; i < failures.size() && i < 12; ++i) report << "\n  " << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << checks << " frames differ"
                                  << report.str();
  }

  // Draws what is marked so far, as the loop's next frame would, then the
  // same moment from scratch; notes where the two differ.
  void check(GameDriver& game, const std::string& when) {
    App& app = game.app();
    if (app.widgetManager == nullptr || game.ended()) return;
    // A screen's push effect darkens the last frame step by step, drawn
    // over what was on screen: a draw from scratch cannot match it.
    // The stats panel's bursts run on the wall clock as they are drawn, so
    // two draws of one moment differ while one is on.
    for (screens::Screen* screen : app.farm_screen_system().stack()) {
      auto* basic = dynamic_cast<tandel::BasicScreen*>(screen);
      if (basic == nullptr) continue;
      if (basic->push_effect() != nullptr) return;
      auto* panel = find_control<ItemStatControl>(basic->control());
      if (panel != nullptr && panel->particles().self_timed() &&
          panel->particles().manager().has_emitters())
        return;
    }
    ++checks;
    (void)app.DrawFrame();
    const std::vector<uint32_t> by_areas = game.frame();
    app.widgetManager->MarkAllDirty();
    (void)app.DrawFrame();
    const std::vector<uint32_t> scratch = game.frame();
    if (by_areas.size() != scratch.size() || by_areas.empty()) return;
    const int width = game.frame_width();
    size_t count = 0, first = 0;
    int left = width, top = 1 << 30, right = -1, bottom = -1;
    for (size_t i = 0; i < by_areas.size(); ++i) {
      if (same_colour(by_areas[i], scratch[i])) continue;
      if (count++ == 0) first = i;
      const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
    if (count == 0) return;
    std::ostringstream out;
    out << "tick " << game.tick() << " " << when << ": " << count << " pixels differ in (" << left
        << ", " << top << ")-(" << right << ", " << bottom << "), the first at (" << first % width
        << ", " << first / width << ") drawn 0x" << std::hex << (by_areas[first] & 0xFFFFFFu)
        << " not 0x" << (scratch[first] & 0xFFFFFFu) << std::dec << "; screens:";
    for (const StackEntry& entry : game.stack())
      out << " " << entry.path << (entry.modal ? " (modal)" : "");
    if (failures.size() < 6) keep_pair(game, by_areas, failures.size());
    failures.push_back(out.str());
  }

  // With VELMORA_FRAME_DIR set, the frame drawn by areas and the one drawn
  // from scratch, to look at.
  void keep_pair(const GameDriver& game, std::vector<uint32_t> by_areas, size_t number) {
    const char* folder = std::getenv("VELMORA_FRAME_DIR");
    if (folder == nullptr || *folder == '\0') return;
    const std::string name = std::string(folder) + "/redraw_play_" + (GetParam() ? "3d_" : "2d_") +
                             std::to_string(number);
    for (uint32_t& p : by_areas) p |= 0xFF000000u;
    (void)Quib::WritePngFile(name + "_areas.png", by_areas.data(), game.frame_width(),
                             game.frame_height());
    keep_frame(game, name.substr(name.rfind('/') + 1) + "_scratch");
  }

  // The 3-D device filters a picture drawn under a clip from the clip's
  // edge, so the soft edge of a scaled picture may come out a few steps off
  // (a bloom being picked, under a hint's shade: up to 11 seen where the
  // bloom's top meets a dirty area's edge); 2-D draws match exactly.
  bool same_colour(uint32_t a, uint32_t b) const {
    if (((a ^ b) & 0xFFFFFFu) == 0) return true;
    if (!GetParam()) return false;
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
      if (d > 12 || d < -12) return false;
    }
    return true;
  }

  // A check every few ticks from now on, for as long as the game runs.
  void check_periodically(GameDriver& game) {
    game.at(game.tick() + play_check_every, [this, &game] {
      check(game, "while running");
      check_periodically(game);
    });
  }

  DriverOptions options;
  int checks = 0;
  std::vector<std::string> failures;
};

TEST_P(RedrawPlayTest, AFirstDayDrawnByAreasEqualsOneDrawnFromScratch) {
  GameDriver game(options);
  PlayerGoals goals;
  goals.farm_ticks = 900;
  ScriptedPlayer player(game, goals);
  const auto checked = [&](const std::function<bool()>& done) {
    return [&, done] {
      check(game, "after \"" + player.last_action() + "\"");
      return done();
    };
  };
  check_periodically(game);
  const auto where = [&] {
    std::ostringstream out;
    out << "top " << player.top_type() << (game.ended() ? " (ended)" : "") << "; last actions:";
    const auto& all = player.actions();
    for (size_t i = all.size() > 8 ? all.size() - 8 : 0; i < all.size(); ++i)
      out << " | " << all[i];
    return out.str();
  };

  // The name form over the menu, then the options opened and closed.
  ASSERT_TRUE(player.play_until(checked([&] {
                                  return GameSession::instance()->has_user() &&
                                         player.top_type() == "MainMenuScreen";
                                }),
                                40));
  ASSERT_TRUE(player.wait(30));
  player.click(player.top_as<MainMenuScreen>()->options(), 20);
  ASSERT_EQ(player.top_type(), "OptionsScreen");
  check(game, "on the options");
  player.click(player.top_as<OptionsScreen>()->ok(), 20);
  check(game, "back from the options");

  // The map, the town's talk, the farm's shop and its day, its end, the map.
  ASSERT_TRUE(player.play_until(checked([&] { return player.top_type() == "GameScreen"; }), 200))
      << where();
  ASSERT_TRUE(player.play_until(checked([&] {
                                  return player.deeds().days_ended > 0 &&
                                         player.top_type() != "ContinueDayScreen";
                                }),
                                1500))
      << where();
  ASSERT_TRUE(player.wait(60));

  std::ostringstream seen;
  for (const std::string& name : player.visited()) seen << name << " ";
  EXPECT_GT(player.deeds().bugs_seen, 0) << seen.str();
  EXPECT_GT(checks, 100);
}

INSTANTIATE_TEST_SUITE_P(Modes, RedrawPlayTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
