// A display that cannot give the mode the player's options ask for: the
// game falls back to one it can, draws, and says so once, in the window,
// over the first screen, through the program's own start-up, in 3-D and
// 2-D mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/profile_screens_test_support.h"
#include "game/screens/save_load_test_support.h"
#include "game/testing/game_driver.h"
#include "libs/core/text_conversion.h"
#include "platform/d3d/direct3d.h"
#include "platform/ddraw.h"
#include "platform/virtual_keys.h"

namespace orvan::velmora::testing {
namespace {

// One way a display turns down what the options ask for, with the state the game should settle in.
// The desktop size and `refuse` together bring the refusal about.
struct FallbackCase {
  const char* name;
  bool full_screen;
  int desktop_width;
  int desktop_height;
  // Run through the driver's `before_start`. It is empty where the desktop size alone forces the
  // fallback.
  std::function<void()> refuse;
  // Only a part of the message: the test searches for it within the whole text.
  const wchar_t* told;
  bool windowed_after;
  // Skipped in 2-D mode. In 3-D mode it also means the game must end up out of 3-D.
  bool only_3d;
};

const std::vector<FallbackCase>& fallback_cases() {
  static const std::vector<FallbackCase> cases = {
      {"full screen refused", true, 1280, 1024,
       [] {
         platform::DisplaySystem::Get().InjectFault("SetDisplayMode", platform::dderr::kUnsupportedMode,
                                                    0, -1);
       },
       L"Full screen could not be used on this display", true, false},
      {"no room for a window", false, 800, 600, [] {}, L"cannot play in a window on this display",
       false, false},
      {"3-D refused", true, 800, 600,
       [] { platform::d3d::D3DSystem::Get().InjectFault("CreateDevice", platform::dderr::kGeneric, 0, -1); },
       L"3-D acceleration could not be started on this display", false, true},
  };
  return cases;
}

class DisplayFallbackTest : public ::testing::TestWithParam<bool> {
 protected:
  DisplayFallbackTest() { use_session_entry(); }
  // Runs even when an ASSERT leaves the test before the loop's own clearing, so a refused
  // CreateDevice does not carry over into the next test.
  ~DisplayFallbackTest() override {
    entry_parts() = EntryParts();
    platform::d3d::D3DSystem::Get().ClearFaults();
  }
};

// Each case starts a game of its own. A failed ASSERT ends the whole test, so the cases after it
// do not run.
TEST_P(DisplayFallbackTest, TheGameDrawsInAModeItCanAndSaysSoOnce) {
  const bool three_d = GetParam();
  for (const FallbackCase& c : fallback_cases()) {
    if (c.only_3d && !three_d) continue;
    SCOPED_TRACE(c.name);
    DriverOptions options;
    options.data = project_data_menu_first();
    options.user_files = {{"config/config_user.cfg.xml",
                           std::string("<?xml version=\"1.0\"?>\n<root><options acceleration=\"") +
                               (three_d ? "true" : "false") + "\" full_screen=\"" +
                               (c.full_screen ? "true" : "false") + "\"/></root>\n"}};
    options.desktop_width = c.desktop_width;
    options.desktop_height = c.desktop_height;
    // Holding `c` by reference is sound because the cases live in a static vector, which outlasts
    // the driver.
    options.before_start = [&c](const std::string&) { c.refuse(); };
    GameDriver game(options);
    // Stops short of tick 14, where Return is pressed, so the message is still up for the checks
    // below.
    ASSERT_TRUE(game.run_to_tick(8));
    EXPECT_EQ(game.app().windowIsWindowedNow, c.windowed_after);
    EXPECT_EQ(game.app().Is3DMode(), three_d && !c.only_3d);
    const std::wstring told = message_text();
    EXPECT_NE(told.find(c.told), std::wstring::npos) << to_narrow_string(told);
    // Drawn: the message over the profile form, not a black picture.
    const std::vector<uint32_t> frame = game.frame();
    size_t lit = 0;
    // The mask drops the top byte: 0xFF000000 counts as black, 0xFF000001 as lit.
    for (uint32_t pixel : frame) lit += (pixel & 0xFFFFFF) != 0;
    EXPECT_GT(lit, frame.size() / 2);
    // Once: after OK the profile form is on top, and stays there.
    game.key_at(14, platform::vk::Return);
    // Leaves 26 ticks after the key for a second message to show itself.
    ASSERT_TRUE(game.run_to_tick(40));
    EXPECT_NE(top<NewUserScreen>(), nullptr) << to_narrow_string(message_text());
    platform::d3d::D3DSystem::Get().ClearFaults();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayFallbackTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
