// The first day's kept demo played in a real window (SDL, on a private
// Xvfb), by the game driver and by the program itself on real time: at each
// checkpoint through the day's end the window's picture is read back from
// its renderer, written as a PNG into the build folder and compared with the
// kept headless frame. The renderer may scale or filter what it shows, so a
// channel may differ by a little and a few pixels by more. Without a display
// the tests skip and say why.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/testing/first_day_recording.h"
#include "platform/sdl/sdl_display_window.h"
#include "platform/sdl/sdl_window_backend.h"
#include "platform/testing/temp_folder.h"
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

// Compares a window's picture with the kept frame of the checkpoint.
void expect_kept_frame(const std::string& folder, const std::string& name, const Frame& shot,
                       const std::string& shot_path) {
  Frame golden;
  ASSERT_TRUE(read_frame_png(folder + name + ".png", golden));
  const size_t differing = differing_pixels(shot, golden, channel_tolerance);
  ::testing::Test::RecordProperty("differing_" + name,
                                  static_cast<int>(differing_pixels(shot, golden)));
  EXPECT_LE(differing, shot.pixels.size() / differing_share)
      << differing << " pixels differ from the kept frame; the window's is " << shot_path;
}

// Waits for the child until `done` holds or it ends, then asks it to end
// as a window close does (killed when it does not in two minutes).
void end_program(pid_t child, const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(20);
  while (!done() && ::waitpid(child, nullptr, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() < give_up)
    ::usleep(200000);
  ::kill(child, SIGTERM);
  for (int i = 0; i < 600; ++i) {
    if (::waitpid(child, nullptr, WNOHANG) != 0) return;
    ::usleep(200000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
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
      expect_kept_frame(folder, name, shot, path);
    }
  }
  entry_parts() = EntryParts();
}

// The program as a player starts it, on the real clock, with its music
// playing on a sound device's time, replays the kept demo: its pictures at
// the checkpoints' ticks ("--frame-at") are the kept ones.
TEST(LiveReplayTest, TheProgramReplaysTheKeptDemoOnRealTimeToTheKeptFrames) {
  platform::test_support::XvfbDisplay xvfb;
  if (xvfb.Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb.Reason();
  const std::string folder = golden_folder(true);
  GoldenManifest kept;
  ASSERT_TRUE(read_manifest(folder + "checkpoints.txt", kept)) << folder;
  ASSERT_FALSE(kept.ticks.empty());

  namespace fs = std::filesystem;
  platform::test_support::TempFolder home("velmora-live-home");
  const fs::path product = fs::path(home.Path()) / "Orvanworks" / "VelmoraGrand";
  fs::create_directories(product / "config");
  fs::copy_file(folder + first_day_demo, product / first_day_demo);
  std::ofstream(product / "config" / "config_user.cfg.xml") << acceleration_option(true).content;
  const fs::path build_folder = fs::current_path();
  std::vector<std::string> arguments = {VELMORA_PROGRAM, "-play",
                                        std::string("-demofile=") + first_day_demo};
  for (const auto& [name, tick] : kept.ticks) {
    fs::remove(build_folder / ("program_" + name + ".png"));
    arguments.insert(arguments.end(), {"--frame-at", std::to_string(tick),
                                       (build_folder / ("program_" + name + ".png")).string()});
  }
  const fs::path last = build_folder / ("program_" + kept.ticks.back().first + ".png");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1);
    // A device that takes the music on its own time, as a sound card does.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    // The tests' environment asks programs for no window; this one is about its window.
    ::unsetenv("VELMORA_HEADLESS");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(VELMORA_PROGRAM, argv.data());
    ::_exit(127);
  }
  // The last picture is written once its tick has come; the program is
  // then closed, so the file is whole.
  end_program(child, [&] { return fs::exists(last); });

  for (const auto& [name, tick] : kept.ticks) {
    SCOPED_TRACE(name);
    const std::string path = (build_folder / ("program_" + name + ".png")).string();
    Frame shot;
    ASSERT_TRUE(read_frame_png(path, shot)) << "the program wrote no picture at tick " << tick;
    expect_kept_frame(folder, name, shot, path);
  }
}

}  // namespace
}  // namespace orvan::velmora::testing
