// The program as a person starts it, a child process on the project's
// data: without a display it says so, headless it runs until told to stop,
// and in a real window it opens, draws, and ends cleanly when the window is
// closed and when it is told to stop (SIGTERM), in a farm day with the day
// autosaved. The window tests need a display: a private Xvfb is started for
// it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/world/record_trailer.h"
#include "platform/testing/spawned_program.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/xvfb_display.h"

namespace {

using platform::test_support::XvfbDisplay;
namespace fs = std::filesystem;
using platform::test_support::Eventually;
using platform::test_support::WaitForEnd;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits (on real time: the program runs on its own) until the check holds.
// The program started as a child process with its own folders.
class VelmoraProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    // Windowed: the player's options say so.
    const fs::path options = fs::path(user_.Path()) / "Orvanworks/VelmoraGrand/config";
    fs::create_directories(options);
    std::ofstream(options / "config_user.cfg.xml")
        << "<?xml version=\"1.0\"?>\n<root><options full_screen=\"false\"/></root>\n";
  }

  // Starts the program with its output in a file; `extra` goes into its
  // environment and `drop` names variables taken out of it.
  pid_t start(std::vector<std::string> extra = {}, std::vector<std::string> drop = {},
              std::vector<std::string> arguments = {}) {
    // SDL's use of the system's message bus library leaves a block of it to
    // the end on some machines: not the program's.
    const std::string leaks = user_.Path() + "/leaks.supp";
    std::ofstream(leaks) << "leak:libdbus-1.so\n";
    // The first of two entries of one name counts: `extra` goes first.
    std::vector<std::string> env = std::move(extra);
    env.insert(env.end(), {"XDG_DATA_HOME=" + user_.Path(), "XDG_RUNTIME_DIR=" + user_.Path(),
                           "SDL_AUDIODRIVER=dummy", "SDL_FRAMEBUFFER_ACCELERATION=0",
                           "LSAN_OPTIONS=print_suppressions=0:suppressions=" + leaks});
    drop.insert(drop.end(), {"XDG_DATA_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS", "SDL_AUDIODRIVER",
                             "LSAN_OPTIONS"});
    const pid_t pid = platform::test_support::SpawnProgram(VELMORA_PROGRAM, arguments, env, drop, output_);
    if (pid > 0) started_.push_back(pid);
    return pid;
  }

  // A program a failed check left running would take the next test's keys
  // and clicks on the same display.
  void TearDown() override {
    for (const pid_t pid : started_) {
      // Only a child not yet waited for: an id waited for may be another's now.
      if (waitpid(pid, nullptr, WNOHANG) != 0) continue;
      kill(pid, SIGKILL);
      WaitForEnd(pid, 30);
    }
  }

  // The window shows something other than black (its first screen was drawn).
  static bool window_drawn() {
    return XvfbDisplay::Run(
               "id=$(xdotool search --onlyvisible --name Velmora | head -1) && [ -n \"$id\" ] && "
               "test \"$(timeout 20 import -window \"$id\" -format '%[fx:mean>0]' info: 2>/dev/null)\" = 1") == 0;
  }

  static bool window_shown() {
    return XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora > /dev/null 2>&1") == 0;
  }

  std::string log() const {
    return read_file(user_.Path() + "/Orvanworks/VelmoraGrand/velmora.log");
  }

  // The frames the run drew, from the statistics it logs at its end.
  int drawn_frames() const {
    const std::string logged = log();
    const size_t at = logged.find("Draw Count    = ");
    return at == std::string::npos ? -1 : std::stoi(logged.substr(at + 16));
  }

  platform::test_support::TempFolder user_{"velmora-window"};
  std::string output_ = user_.Path() + "/output.txt";
  std::vector<pid_t> started_;
};

TEST_F(VelmoraProgramTest, WithoutADisplayItSaysSoAndStartsNothing) {
  const pid_t pid = start({}, {"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_GT(pid, 0);
  // A start that cannot work fails: a packager's script or launcher sees it.
  EXPECT_EQ(WaitForEnd(pid, 300), 1) << read_file(output_);
  EXPECT_NE(read_file(output_).find("no display can be opened"), std::string::npos);
  EXPECT_FALSE(fs::exists(user_.Path() + "/Orvanworks/VelmoraGrand/profiles"));
}

TEST_F(VelmoraProgramTest, HeadlessItRunsUntilTold) {
  const pid_t pid = start({"VELMORA_HEADLESS=1"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_GT(pid, 0);
  const std::string options = user_.Path() + "/Orvanworks/VelmoraGrand/config/config_user.cfg.xml";
  // Started once the player's options were written back with every key.
  ASSERT_TRUE(
      Eventually([&] { return read_file(options).find("music_volume") != std::string::npos; }, 300))
      << read_file(output_);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_file(output_);
  // Asked for no window, it says nothing about the display it did not look for.
  EXPECT_EQ(read_file(output_), "velmora: running headless\n");
}

TEST_F(VelmoraProgramTest, ASecondCopySaysItHandedOverToTheRunningOne) {
  const pid_t first = start({"VELMORA_HEADLESS=1"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_GT(first, 0);
  const std::string options = user_.Path() + "/Orvanworks/VelmoraGrand/config/config_user.cfg.xml";
  ASSERT_TRUE(
      Eventually([&] { return read_file(options).find("music_volume") != std::string::npos; }, 300))
      << read_file(output_);
  const std::string first_output = output_;
  output_ = user_.Path() + "/second.txt";
  const pid_t second = start({"VELMORA_HEADLESS=1"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitForEnd(second, 300), 0) << read_file(output_);
  const std::string said = read_file(output_);
  EXPECT_NE(said.find("is already running (" + user_.Path() + "/"), std::string::npos) << said;
  EXPECT_NE(said.find("): handed over to it"), std::string::npos) << said;
  kill(first, SIGTERM);
  EXPECT_EQ(WaitForEnd(first, 300), 0) << read_file(first_output);
}

class VelmoraWindowTest : public VelmoraProgramTest {
 protected:
  static void SetUpTestSuite() { xvfb_ = new XvfbDisplay(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    if (xvfb_->Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb_->Reason();
    if (XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    VelmoraProgramTest::SetUp();
  }
  static XvfbDisplay* xvfb_;
};

XvfbDisplay* VelmoraWindowTest::xvfb_ = nullptr;

TEST_F(VelmoraWindowTest, EndsCleanlyWhenItsWindowIsClosed) {
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Eventually(window_shown, 300)) << read_file(output_);
  EXPECT_TRUE(Eventually(window_drawn, 300));
  // Alt+F4 on the focused window is the close a person makes.
  XvfbDisplay::Run(
      "xdotool search --onlyvisible --name Velmora windowfocus --sync key alt+F4 > /dev/null 2>&1");
  EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_file(output_);
  EXPECT_GT(drawn_frames(), 0) << read_file(output_);
}

// A healthy run writes nothing on the terminal: what is for a developer (the
// window's geometry, the frame statistics, the 3-D device's warnings) is in
// the log.
TEST_F(VelmoraWindowTest, EndsCleanlyOnSigtermAndSaysNothing) {
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Eventually(window_shown, 300)) << read_file(output_);
  EXPECT_TRUE(Eventually(window_drawn, 300));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_file(output_);
  EXPECT_EQ(read_file(output_), "");
  const std::string logged = log();
  EXPECT_GT(drawn_frames(), 0) << logged;
  EXPECT_NE(logged.find("Window is "), std::string::npos) << logged;
}

// Without a sound device the player is told so, once, and nothing else:
// with a driver named that does not exist, and with none named on a machine
// without a sound card (SDL tries its drivers; the sound library's own
// account of the failure goes to the log).
TEST_F(VelmoraWindowTest, WithoutASoundDeviceThePlayerIsToldOnce) {
  const std::string nowhere = user_.Path() + "/no-sound-server";
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* logged;  // the sound library's own words
  };
  const Case cases[] = {
      {"a driver named that does not exist", {"SDL_AUDIODRIVER=no_such_driver"}, ""},
      {"no driver named, no sound card",
       {"SDL_AUDIODRIVER=", "ALSA_CARD=63", "PULSE_SERVER=unix:" + nowhere,
        "PIPEWIRE_REMOTE=" + nowhere},
       "cannot find card '63'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = start(c.env, {"ALSA_CARD", "PULSE_SERVER", "PIPEWIRE_REMOTE"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually(window_shown, 300)) << read_file(output_);
    EXPECT_TRUE(Eventually(window_drawn, 300));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_file(output_);
    const std::string said = read_file(output_);
    EXPECT_EQ(said.rfind("warning: audio: the output device could not be opened", 0), 0u) << said;
    EXPECT_NE(said.find("sound effects and music are silent\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
  }
}

// The colour of the game window's pixel at (x, y) as "#RRGGBB"; "" when it
// cannot be read.
std::string window_pixel(const std::string& folder, int x, int y) {
  const std::string out = folder + "/pixel.txt";
  // Without a window id import would wait for a click on some window: ask
  // for the id first, and bound the read.
  XvfbDisplay::Run("id=$(xdotool search --onlyvisible --name Velmora | head -1); : > " + out +
                   "; [ -n \"$id\" ] && timeout 20 import -window \"$id\" -crop 1x1+" + std::to_string(x) +
                   "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null | tail -1 > " + out);
  const std::string line = read_file(out);
  const size_t at = line.find('#');
  return at == std::string::npos || line.size() < at + 7 ? std::string() : line.substr(at, 7);
}

// The pixel's red, green and blue; all -1 when it cannot be read.
struct Rgb {
  int r = -1, g = -1, b = -1;
};
Rgb rgb_at(const std::string& folder, int x, int y) {
  const std::string hex = window_pixel(folder, x, y);
  if (hex.size() != 7) return {};
  return {std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
          std::stoi(hex.substr(5, 2), nullptr, 16)};
}

// White as the name form's field and the players' list are (the notice's
// paper is cream).
bool white_at(const std::string& folder, int x, int y) {
  const Rgb p = rgb_at(folder, x, y);
  return p.r >= 240 && p.g >= 240 && p.b >= 230;
}
// The name form: its field white, and paper under the field where the list
// of players is white.
bool name_field_shown(const std::string& folder) {
  return white_at(folder, 300, 262) && white_at(folder, 480, 262) && !white_at(folder, 400, 300);
}

// What the 800x600 window shows, read from a few pixels. The title logo
// stands on the same sky as the loading screen and the menu: its sunflower
// tells it apart.
struct WindowReading {
  std::string folder;
  bool sky() const {
    const Rgb p = rgb_at(folder, 400, 60);
    return p.b > p.r + 40;
  }
  bool title_flower() const {
    const Rgb p = rgb_at(folder, 230, 140);
    return p.r > p.b + 10;
  }
  // The studio's logo is white, grey while it fades.
  bool studio_logo() const {
    const Rgb p = rgb_at(folder, 400, 60);
    return p.r > 40 && std::abs(p.r - p.b) < 20 && std::abs(p.r - p.g) < 20;
  }
  bool logo() const { return studio_logo() || (sky() && title_flower()); }
  // The middle of "Adventure" on the menu.
  bool menu() const {
    const Rgb p = rgb_at(folder, 400, 261);
    return p.g > p.r + 25 && p.g > p.b + 25;
  }
  // The paper at the left of the name form and of the difficulty choice.
  bool paper() const {
    const Rgb p = rgb_at(folder, 160, 330);
    return p.r > 220 && p.g > 200 && p.b > 150 && p.b < p.g;
  }
  bool past_the_logos() const { return menu() || paper() || (sky() && !title_flower()); }
  // The day's end: "On to day 2" in green on its paper.
  bool days_end() const {
    const Rgb p = rgb_at(folder, 400, 437);
    return p.g > p.r + 25 && p.g > p.b + 25;
  }
  // The farm shop's soil, dimmed or not, where the town has cobbles.
  bool farm_shop() const {
    const Rgb p = rgb_at(folder, 700, 470);
    return p.r > 0 && p.g * 10 < p.r * 8 && p.b * 10 < p.r * 5;
  }
  // A medal gained: the green of "Back to Game" under it.
  bool medal() const {
    const Rgb p = rgb_at(folder, 310, 470);
    return p.g > p.r + 25 && p.g > p.b + 25;
  }
  // The paper stands still: its fade is over. A person presses once they
  // see it; a press during the fade acts on nothing.
  bool paper_shown() const {
    if (!paper()) return false;
    const std::string before = window_pixel(folder, 160, 330);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return paper() && window_pixel(folder, 160, 330) == before;
  }
};

// From the start to the main menu as a player goes: a key (the first start)
// or a click (the next ones) skips the logos and the title at once; the first
// press on the shown menu's "Adventure", the pointer brought there and
// pressed 0.15 s later, opens the choice of difficulty. Both display modes.
// The test reads the window at its own pace: it waits for each thing it
// reads, whatever the load on the machine.
TEST_F(VelmoraWindowTest, AKeyOrAClickSkipsTheLogosAndTheFirstPressOnTheMenuActs) {
  const WindowReading window{user_.Path()};
  const fs::path options = fs::path(user_.Path()) / "Orvanworks/VelmoraGrand/config/config_user.cfg.xml";
  struct Start {
    const char* name;
    bool three_d;
    bool new_player;
  };
  for (const Start& run : {Start{"a new player, 3-D", true, true}, Start{"3-D", true, false},
                           Start{"2-D", false, false}}) {
    SCOPED_TRACE(run.name);
    std::ofstream(options) << "<?xml version=\"1.0\"?>\n<root><options full_screen=\"false\" acceleration=\""
                           << (run.three_d ? "true" : "false") << "\"/></root>\n";
    XvfbDisplay::Run("xdotool mousemove 5 5");
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually(window_shown, 300)) << read_file(output_);
    // The studio's logo fades in from black, its green mark where the menu
    // has "Adventure": wait for a logo itself.
    ASSERT_TRUE(Eventually([&] { return window.logo(); }, 300)) << "no logo was read";
    if (run.new_player) {
      XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key space");
    } else {
      XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync mousemove --window %1 300 300 "
                       "click 1");
    }
    // Each logo alone takes six seconds.
    EXPECT_TRUE(Eventually([&] { return window.past_the_logos(); }, 5)) << "the logos stayed";
    if (run.new_player) {
      ASSERT_TRUE(Eventually([&] { return window.paper_shown(); }, 120)) << "no name form";
      XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync type --delay 60 Anna");
      XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Return");
    }
    ASSERT_TRUE(Eventually([&] { return window.menu(); }, 120)) << "no menu";
    EXPECT_FALSE(window.paper());
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora mousemove --window %1 400 274 sleep 0.15 click 1");
    EXPECT_TRUE(Eventually([&] { return window.paper(); }, 10)) << "the first press on Adventure did nothing";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_file(output_);
  }
}

// A double click on the menu's "Options" opens the options, and its second
// press, which falls on the "Warnings" box under the button, changes
// nothing: confirmed at once, the options keep the game's warnings.
TEST_F(VelmoraWindowTest, ADoubleClickOnOptionsChangesNoOption) {
  const WindowReading window{user_.Path()};
  const std::string options = user_.Path() + "/Orvanworks/VelmoraGrand/config/config_user.cfg.xml";
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Eventually(window_shown, 300)) << read_file(output_);
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key space");
  ASSERT_TRUE(Eventually([&] { return window.paper_shown(); }, 120)) << "no name form";
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync type --delay 60 Anna");
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Return");
  ASSERT_TRUE(Eventually([&] { return window.menu(); }, 120)) << "no menu";
  // The start writes the option as "true", the options' OK as "1".
  const auto warnings_on = [&] {
    const std::string text = read_file(options);
    return text.find("game_warnings=\"true\"") != std::string::npos ||
           text.find("game_warnings=\"1\"") != std::string::npos;
  };
  ASSERT_TRUE(warnings_on()) << read_file(options);
  // The button covers 290..510 x 312..364, the box 410..442 x 320..352.
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora mousemove --window %1 426 336 sleep 0.15 "
                   "click --repeat 2 --delay 120 1");
  ASSERT_TRUE(Eventually([&] { return window.paper_shown(); }, 10)) << "no options";
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Return");
  ASSERT_TRUE(Eventually([&] { return window.menu(); }, 30)) << "the options stayed";
  EXPECT_TRUE(warnings_on()) << read_file(options);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_file(output_);
}

// A busy loop beside the program, as a loaded machine has: started with the
// test and ended by its id.
class BusyLoop {
 public:
  BusyLoop() : pid_(platform::test_support::SpawnProgram("/bin/sh", {"-c", "while :; do :; done"}, {}, {},
                                                          "/dev/null")) {}
  ~BusyLoop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    WaitForEnd(pid_, 30);
  }
  BusyLoop(const BusyLoop&) = delete;
  BusyLoop& operator=(const BusyLoop&) = delete;

 private:
  pid_t pid_;
};

// A first start whose list of players cannot be read tells so in a notice,
// and the name form follows it. Enter or Escape pressed twice 80 ms apart on
// the shown notice closes it once: the name form follows and stays, no
// player made. Beside a busy loop.
TEST_F(VelmoraWindowTest, AKeyPressedTwiceOnANoticeClosesOnlyTheNotice) {
  const WindowReading window{user_.Path()};
  const fs::path profiles = fs::path(user_.Path()) / "Orvanworks/VelmoraGrand/profiles";
  const auto name_field = [&] { return name_field_shown(user_.Path()); };
  for (const std::string key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    fs::remove_all(profiles);
    fs::create_directories(profiles);
    std::ofstream(profiles / "users.id", std::ios::binary) << "not a list of players\x01\x02";
    BusyLoop busy;
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually(window_shown, 300)) << read_file(output_);
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key space");
    ASSERT_TRUE(Eventually([&] { return window.paper_shown() && !name_field(); }, 120)) << "no notice";
    XvfbDisplay::Run("import -window root " + std::string(VELMORA_SHOT_DIR) + "/notice_at_start.png");
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key --delay 80 " + key + " " +
                     key);
    ASSERT_TRUE(Eventually(name_field, 30)) << "no name form after the notice";
    EXPECT_FALSE(Eventually([&] { return !name_field(); }, 3)) << "the second press acted on the name form";
    EXPECT_FALSE(window.menu());
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_file(output_);
    EXPECT_FALSE(fs::exists(profiles / "0")) << "a player was made";
  }
}

// A second player named as a person types, beside a busy loop: New Player
// clicked on the players' list and "Otto" typed 150 ms after the click at
// 120 ms a key, as the form fades in; Enter once it is shown saves "Otto".
TEST_F(VelmoraWindowTest, ANameTypedAsTheFormOpensIsSavedWhole) {
  const WindowReading window{user_.Path()};
  const fs::path profiles = fs::path(user_.Path()) / "Orvanworks/VelmoraGrand/profiles";
  const auto name_field = [&] { return name_field_shown(user_.Path()); };
  // The players' list, white where the form has paper.
  const auto players_list = [&] { return white_at(user_.Path(), 400, 300) && white_at(user_.Path(), 300, 262); };
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Eventually(window_shown, 300)) << read_file(output_);
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key space");
  ASSERT_TRUE(Eventually([&] { return window.paper_shown() && name_field(); }, 120)) << "no name form";
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync type --delay 120 Anna");
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Return");
  ASSERT_TRUE(Eventually([&] { return window.menu(); }, 120)) << "no menu";
  BusyLoop busy;
  // "Welcome, Anna! Not you? Click here." at the foot of the menu.
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora mousemove --window %1 100 575 sleep 0.15 click 1");
  ASSERT_TRUE(Eventually([&] { return window.paper_shown() && players_list(); }, 60)) << "no list of players";
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync mousemove --window %1 400 430 "
                   "sleep 0.15 click 1 sleep 0.15 type --delay 120 Otto");
  ASSERT_TRUE(Eventually([&] { return window.paper_shown() && name_field(); }, 60)) << "no name form";
  XvfbDisplay::Run("import -window root " + std::string(VELMORA_SHOT_DIR) + "/otto_typed.png");
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Return");
  ASSERT_TRUE(Eventually([&] { return window.menu(); }, 60)) << "the name was refused: see otto_typed.png";
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_file(output_);
  const std::string players = read_file((profiles / "users.id").string());
  EXPECT_NE(players.find("Anna"), std::string::npos) << players;
  EXPECT_NE(players.find("Otto"), std::string::npos) << "the name saved lost letters: " << players;
}

// The player's autosaves under the product folder, and files beside them
// that a write left behind.
void find_autosaves(const fs::path& folder, std::vector<fs::path>& autosaves,
                    std::vector<fs::path>& leftovers) {
  autosaves.clear();
  leftovers.clear();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "autosave.game") autosaves.push_back(entry.path());
    if (name.rfind("autosave.game.", 0) == 0) leftovers.push_back(entry.path());
  }
}

// In the middle of a farm day (the first day's kept demo, replayed by the
// program) SIGTERM ends the program cleanly, and the day is in its
// autosave: written again at the end, whole (its trailer's sum matches).
// The next run continues the day from it, beside a busy loop, to its end:
// Escape pressed twice 100 ms apart on the day's end closes it once, and the
// medal that comes up by itself over the farm shop keeps the second press
// from acting on it; a press once the medal is shown closes it.
TEST_F(VelmoraWindowTest, SigtermInAFarmDayAutosavesItAndEscapeTwiceOnItsEndActsOnce) {
  const fs::path product = fs::path(user_.Path()) / "Orvanworks/VelmoraGrand";
  fs::copy_file(VELMORA_FIRST_DAY_DEMO, product / "first_day.dmo");
  // A picture at a tick well into the day says the day is there.
  const std::string mid_day = user_.Path() + "/mid_day.png";
  const pid_t pid =
      start({}, {}, {"-play", "-demofile=first_day.dmo", "--frame-at", "2600", mid_day});
  ASSERT_GT(pid, 0);
  const bool in_the_day = Eventually([&] { return fs::exists(mid_day); }, 900);
  std::vector<fs::path> autosaves;
  std::vector<fs::path> leftovers;
  find_autosaves(product, autosaves, leftovers);
  const std::string before = autosaves.size() == 1 ? read_file(autosaves[0].string()) : "";
  kill(pid, SIGTERM);
  const int status = WaitForEnd(pid, 300);
  ASSERT_TRUE(in_the_day) << read_file(output_);
  EXPECT_EQ(status, 0) << read_file(output_);
  find_autosaves(product, autosaves, leftovers);
  ASSERT_EQ(autosaves.size(), 1u);
  EXPECT_TRUE(leftovers.empty()) << leftovers.front();
  std::string bytes = read_file(autosaves[0].string());
  EXPECT_NE(bytes, before) << "the day was not saved at the end";
  EXPECT_EQ(orvan::velmora::take_record_trailer(bytes), orvan::velmora::RecordTrailer::good);

  const WindowReading window{user_.Path()};
  const std::string shots = VELMORA_SHOT_DIR;
  BusyLoop busy;
  const pid_t next = start();
  ASSERT_GT(next, 0);
  ASSERT_TRUE(Eventually(window_shown, 300)) << read_file(output_);
  // The logos pass by themselves; Adventure, then Continue on the question
  // that follows.
  ASSERT_TRUE(Eventually([&] { return window.menu(); }, 300)) << "no menu";
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora mousemove --window %1 400 274 sleep 0.15 click 1");
  ASSERT_TRUE(Eventually([&] { return window.paper_shown(); }, 30)) << "no question to continue";
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora mousemove --window %1 400 261 sleep 0.15 click 1");
  ASSERT_TRUE(Eventually([&] { return !window.paper(); }, 60)) << "the day was not continued";
  // The farm's own clock runs the rest of the day.
  const bool day_ended = Eventually([&] { return window.paper_shown() && window.days_end(); }, 600);
  XvfbDisplay::Run("import -window root " + shots + "/day_continued.png");
  ASSERT_TRUE(day_ended) << "no day's end: see day_continued.png";
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key --delay 100 Escape Escape");
  ASSERT_TRUE(Eventually([&] { return window.medal(); }, 60)) << "no medal after the day's end";
  EXPECT_FALSE(Eventually([&] { return !window.medal(); }, 3)) << "the second Escape acted on the medal";
  XvfbDisplay::Run("import -window root " + shots + "/days_end_escaped_twice.png");
  EXPECT_TRUE(window.farm_shop()) << "the second Escape left the farm shop: see days_end_escaped_twice.png";
  XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Escape");
  EXPECT_TRUE(Eventually([&] { return !window.medal(); }, 30)) << "Escape on the shown medal did nothing";
  kill(next, SIGTERM);
  EXPECT_EQ(WaitForEnd(next, 300), 0) << read_file(output_);
}

}  // namespace
