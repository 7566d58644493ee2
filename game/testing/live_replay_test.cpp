// The first day's kept demo played by the program in a real window (SDL, on a
// private Xvfb): at each checkpoint through the
// day's end the window's picture is read back from its renderer,
// written as a PNG into the build folder ("live_<checkpoint>.png") and
// compared with the kept headless frame. The renderer may scale or filter
// what it shows, so a channel may differ by a little and a few pixels by
// more. Without a display the test skips and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/testing/first_day_recording.h"
#include "platform/sdl/sdl_display_window.h"
#include "platform/sdl/sdl_window_backend.h"
#include "platform/testing/xvfb_display.h"

namespace orvan::velmora::testing {
namespace {

// A channel may differ by this much, and this share of the pixels by more.
constexpr int channel_tolerance = 8;
constexpr size_t differing_share = 100;  // one pixel in a hundred

// The driver's clock moves by loop turns: a wait for events would only
// wait on real time.
class UnwaitingSdlBackend : public platform::sdl::SdlWindowBackend {
 public:
  void WaitEvents(uint32_t) override {}
};

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LiveReplayTest, TheKeptDemoPlaysInARealWindowToTheKeptFrames) {
  platform::test_support::XvfbDisplay xvfb;
  if (xvfb.Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb.Reason();
  UnwaitingSdlBackend sdl;
  if (!sdl.Available()) GTEST_SKIP() << "needs a display: SDL has no video driver";

  const std::string folder = golden_folder(true);
  GoldenManifest kept;
  ASSERT_TRUE(read_manifest(folder + "checkpoints.txt", kept)) << folder;
  const std::string demo = read_bytes(folder + first_day_demo);
  ASSERT_FALSE(demo.empty()) << folder << first_day_demo;

  // The driver works in a folder of its own: the screenshots go here.
  const std::filesystem::path build_folder = std::filesystem::current_path();
  entry_parts() = program_entry_parts();
  DriverOptions options = first_day_options(true, std::string("-play -demofile=") + first_day_demo);
  options.user_files.push_back({first_day_demo, demo});
  options.window_backend = &sdl;
  {
    GameDriver game(options);
    ASSERT_TRUE(game.app().playing) << "the demo was not taken";
    for (const auto& [name, tick] : kept.ticks) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(game.run_to_tick(tick)) << "the program ended";
      platform::sdl::SdlDisplayWindow* window = sdl.Display(game.app().mainWindow);
      ASSERT_NE(window, nullptr);
      Frame shot{800, 600, {}};
      ASSERT_TRUE(window->ReadBack(shot.pixels)) << "the window cannot be read back";
      for (uint32_t& p : shot.pixels) p &= 0xFFFFFFu;
      const std::string path = (build_folder / ("live_" + name + ".png")).string();
      EXPECT_TRUE(write_frame_png(path, shot)) << path;
      Frame golden;
      ASSERT_TRUE(read_frame_png(folder + name + ".png", golden));
      const size_t differing = differing_pixels(shot, golden, channel_tolerance);
      RecordProperty("differing_" + name, static_cast<int>(differing_pixels(shot, golden)));
      EXPECT_LE(differing, shot.pixels.size() / differing_share)
          << differing << " pixels differ from the kept frame; the window's is " << path;
    }
  }
  entry_parts() = EntryParts();
}

}  // namespace
}  // namespace orvan::velmora::testing
