// The program on the desktops players have, each a private Xvfb of its own
// size: in 3-D and 2-D mode, full screen and in a window, the picture is
// drawn where it stands (scaled with its aspect kept, bands beside or above
// it), the logos are drawn as they fade rather than once a second, and a
// click through the scale on the main menu's "Adventure" acts. One entry a
// desktop (the test's argument names it); the modes run one after another.
// Where a window does not fit, the game fills the screen and says so.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/testing/spawned_program.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/xvfb_display.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::Eventually;
using platform::test_support::WaitForEnd;
using platform::test_support::XvfbDisplay;

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where the game's 800x600 picture stands in its window, in the window's
// pixels: as large as fits, its aspect kept, centred.
struct Placed {
  int x = 0, y = 0, width = 800, height = 600;
  int at_x(int px) const { return x + static_cast<int>((2LL * px + 1) * width / 1600); }
  int at_y(int py) const { return y + static_cast<int>((2LL * py + 1) * height / 1200); }
};

Placed place_in(int window_width, int window_height) {
  Placed p;
  if (static_cast<long long>(window_width) * 600 <= static_cast<long long>(window_height) * 800) {
    p.width = window_width;
    p.height = static_cast<int>(600LL * window_width / 800);
  } else {
    p.height = window_height;
    p.width = static_cast<int>(800LL * window_height / 600);
  }
  p.x = (window_width - p.width) / 2;
  p.y = (window_height - p.height) / 2;
  return p;
}

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// Reads the game window's pixels at the picture's places.
class Reading {
 public:
  explicit Reading(std::string folder) : folder_(std::move(folder)), x_(XOpenDisplay(nullptr), XCloseDisplay) {}

  // The window's size as the X server has it; false while there is none.
  bool measure() {
    const std::string out = folder_ + "/geometry.txt";
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora getwindowgeometry --shell %1 > " + out +
                     " 2>/dev/null");
    const std::string text = read_all(out);
    const size_t w = text.find("WIDTH=");
    const size_t h = text.find("HEIGHT=");
    if (w == std::string::npos || h == std::string::npos) return false;
    const size_t x = text.find("X=");
    const size_t y = text.find("Y=");
    window_width_ = std::atoi(text.c_str() + w + 6);
    window_height_ = std::atoi(text.c_str() + h + 7);
    window_x_ = x == std::string::npos ? 0 : std::atoi(text.c_str() + x + 2);
    window_y_ = y == std::string::npos ? 0 : std::atoi(text.c_str() + y + 2);
    placed_ = place_in(window_width_, window_height_);
    return window_width_ > 0 && window_height_ > 0;
  }

  const Placed& placed() const { return placed_; }

  // The colour at a place of the window (not of the picture), read from the
  // screen: a whole window's grab per pixel would take seconds on the largest.
  Rgb window_rgb(int x, int y) const {
    if (x_ == nullptr) return {};
    XImage* image = XGetImage(x_.get(), DefaultRootWindow(x_.get()), window_x_ + x, window_y_ + y, 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const Visual* visual = DefaultVisual(x_.get(), DefaultScreen(x_.get()));
    const auto channel = [&](unsigned long mask) {
      if (mask == 0) return 0;
      int shift = 0;
      while (((mask >> shift) & 1) == 0) ++shift;
      const unsigned long max = mask >> shift;
      return static_cast<int>((((pixel & mask) >> shift) * 255 + max / 2) / max);
    };
    return {channel(visual->red_mask), channel(visual->green_mask), channel(visual->blue_mask)};
  }
  Rgb rgb(int px, int py) const { return window_rgb(placed_.at_x(px), placed_.at_y(py)); }

  // The studio's logo (white, grey as it fades) or the title's sunflower on its sky.
  bool logo() const {
    const Rgb top = rgb(400, 60);
    const bool studio = top.r > 40 && std::abs(top.r - top.b) < 20 && std::abs(top.r - top.g) < 20;
    const Rgb flower = rgb(230, 140);
    return studio || (top.b > top.r + 40 && flower.r > flower.b + 10);
  }
  // "Adventure" on the menu.
  bool menu() const {
    const Rgb p = rgb(400, 261);
    return p.g > p.r + 25 && p.g > p.b + 25;
  }
  // The paper of the name form and of the difficulty choice, standing still.
  bool paper() const {
    const Rgb p = rgb(160, 330);
    return p.r > 220 && p.g > 200 && p.b > 150 && p.b < p.g;
  }
  bool paper_shown() const {
    if (!paper()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return paper();
  }
  // A band beside or above the picture is black.
  bool bands_black() const {
    if (placed_.x > 0) {
      const Rgb p = window_rgb(placed_.x / 2, window_height_ / 2);
      return p.r == 0 && p.g == 0 && p.b == 0;
    }
    if (placed_.y > 0) {
      const Rgb p = window_rgb(window_width_ / 2, placed_.y / 2);
      return p.r == 0 && p.g == 0 && p.b == 0;
    }
    return true;
  }

 private:
  std::string folder_;
  std::unique_ptr<::Display, int (*)(::Display*)> x_;
  int window_x_ = 0;
  int window_y_ = 0;
  int window_width_ = 0;
  int window_height_ = 0;
  Placed placed_;
};

// The counts the program prints on SIGUSR1: updates and frames so far.
struct Counts {
  long updates = -1;
  long frames = -1;
};

Counts counts_of(pid_t pid, const std::string& output) {
  const auto said = [&] {
    std::istringstream lines(read_all(output));
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) n += line.find(" updates, ") != std::string::npos;
    return n;
  };
  const int before = said();
  kill(pid, SIGUSR1);
  Counts c;
  if (!Eventually([&] { return said() > before; }, 30)) return c;
  std::istringstream lines(read_all(output));
  std::string line;
  while (std::getline(lines, line)) {
    double seconds = 0;
    long updates = 0;
    long frames = 0;
    if (std::sscanf(line.c_str(), "velmora: %lf s, %ld updates, %ld frames", &seconds, &updates, &frames) == 3)
      c = {updates, frames};
  }
  return c;
}

struct Mode {
  const char* name;
  bool three_d;
  bool full_screen;
};

class DesktopsTest : public testing::Test {
 protected:
  pid_t start(const Mode& mode, const std::string& output) {
    const fs::path config = fs::path(user_.Path()) / "Orvanworks/VelmoraGrand/config";
    fs::remove_all(fs::path(user_.Path()) / "Orvanworks");
    fs::create_directories(config);
    std::ofstream(config / "config_user.cfg.xml")
        << "<?xml version=\"1.0\"?>\n<root><options full_screen=\"" << (mode.full_screen ? "true" : "false")
        << "\" acceleration=\"" << (mode.three_d ? "true" : "false")
        << "\" music_volume=\"0\" sound_volume=\"0\"/></root>\n";
    const std::string leaks = user_.Path() + "/leaks.supp";
    std::ofstream(leaks) << "leak:libdbus-1.so\n";
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + user_.Path(), "XDG_RUNTIME_DIR=" + user_.Path(),
                                          "SDL_AUDIODRIVER=dummy",
                                          "LSAN_OPTIONS=print_suppressions=0:suppressions=" + leaks};
    const std::vector<std::string> drop = {"XDG_DATA_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS",
                                           "SDL_AUDIODRIVER", "LSAN_OPTIONS"};
    pid_ = platform::test_support::SpawnProgram(VELMORA_PROGRAM, {}, env, drop, output);
    return pid_;
  }
  void TearDown() override {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      WaitForEnd(pid_, 30);
    }
  }

  void run_desktop(const std::string& screen);

  platform::test_support::TempFolder user_{"velmora-desktops"};
  pid_t pid_ = -1;
};

// A desktop the game's 800x600 window does not fit in.
bool no_room_for_a_window(const std::string& screen) {
  int width = 0;
  int height = 0;
  std::sscanf(screen.c_str(), "%dx%d", &width, &height);
  return width <= 800 || height <= 600;
}

void DesktopsTest::run_desktop(const std::string& screen) {
  XvfbDisplay xvfb(screen + "x24");
  if (xvfb.Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb.Reason();
  if (XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
  for (const Mode& mode : {Mode{"3-D, full screen", true, true}, Mode{"2-D, full screen", false, true},
                           Mode{"3-D, windowed", true, false}, Mode{"2-D, windowed", false, false}}) {
    SCOPED_TRACE(screen + ", " + mode.name);
    const std::string output = user_.Path() + "/output.txt";
    XvfbDisplay::Run("xdotool mousemove 1 1");
    const pid_t pid = start(mode, output);
    ASSERT_GT(pid, 0);
    Reading window(user_.Path());
    ASSERT_TRUE(Eventually([&] { return window.measure(); }, 300)) << read_all(output);
    // The first logo, where the picture stands: not a black window.
    ASSERT_TRUE(Eventually([&] { return window.measure() && window.logo(); }, 300))
        << "no logo in the picture at " << window.placed().x << "," << window.placed().y << " "
        << window.placed().width << "x" << window.placed().height;
    EXPECT_TRUE(window.bands_black());
    // The logos fade on at their frame rate (about one frame in three
    // updates), not once a second (one in a hundred) as a picture that draws
    // nothing is presented. The largest screens unoptimised or under the
    // sanitizers draw a few a second.
    const Counts first = counts_of(pid, output);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Counts later = counts_of(pid, output);
    ASSERT_GE(first.frames, 0) << read_all(output);
    ASSERT_GE(later.frames, 0) << read_all(output);
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const long updates_a_frame = 5;
#else
    const long updates_a_frame = 40;
#endif
    EXPECT_GT((later.frames - first.frames) * updates_a_frame, later.updates - first.updates)
        << (later.frames - first.frames) << " frames in " << (later.updates - first.updates) << " updates";
    // A new player: a key skips the logos, a name, and the menu.
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key space");
    ASSERT_TRUE(Eventually([&] { return window.paper_shown(); }, 120)) << "no name form";
    if (!mode.full_screen && no_room_for_a_window(screen)) {
      // The game fills the screen and says so over the form: OK.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Return");
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync type --delay 60 Anna");
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Return");
    ASSERT_TRUE(Eventually([&] { return window.menu(); }, 120)) << "no menu";
    // "Adventure", through the scale: the choice of difficulty opens.
    const Placed& p = window.placed();
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora mousemove --window %1 " +
                     std::to_string(p.at_x(400)) + " " + std::to_string(p.at_y(274)) + " sleep 0.15 click 1");
    EXPECT_TRUE(Eventually([&] { return window.paper(); }, 30)) << "the click on Adventure did nothing";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_all(output);
    pid_ = -1;
  }
}

// The desktop is the test's argument ("WIDTHxHEIGHT"), one CTest entry each.
std::string desktop_argument;

// Full screen switched on in Options and off again, in a window at first:
// each new window draws its picture, and clicks go through its scale.
TEST_F(DesktopsTest, SwitchingFullScreenInOptionsDrawsEachWay) {
  ASSERT_FALSE(desktop_argument.empty()) << "give the desktop, e.g. 2560x1440";
  XvfbDisplay xvfb(desktop_argument + "x24");
  if (xvfb.Display().empty()) GTEST_SKIP() << "needs a display: " << xvfb.Reason();
  if (XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
  for (const Mode& mode : {Mode{"3-D", true, false}, Mode{"2-D", false, false}}) {
    SCOPED_TRACE(mode.name);
    const std::string output = user_.Path() + "/output.txt";
    const pid_t pid = start(mode, output);
    ASSERT_GT(pid, 0);
    Reading window(user_.Path());
    ASSERT_TRUE(Eventually([&] { return window.measure() && window.logo(); }, 300)) << read_all(output);
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key space");
    ASSERT_TRUE(Eventually([&] { return window.paper_shown(); }, 120)) << "no name form";
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync type --delay 60 Anna");
    XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora windowfocus --sync key Return");
    ASSERT_TRUE(Eventually([&] { return window.menu(); }, 120)) << "no menu";
    const auto click = [&](int x, int y) {
      const Placed& p = window.placed();
      XvfbDisplay::Run("xdotool search --onlyvisible --name Velmora mousemove --window %1 " +
                       std::to_string(p.at_x(x)) + " " + std::to_string(p.at_y(y)) + " sleep 0.15 click 1");
    };
    for (const bool full : {true, false}) {
      SCOPED_TRACE(full ? "to full screen" : "back to a window");
      // "Options", its full-screen box, then OK.
      click(400, 336);
      ASSERT_TRUE(Eventually([&] { return window.paper_shown(); }, 30)) << "no options";
      click(206, 296);
      const int wanted_width = full ? std::stoi(desktop_argument) : 800;
      ASSERT_TRUE(Eventually(
          [&] { return window.measure() && std::abs(window.placed().width - wanted_width) <= 800 &&
                       window.paper_shown(); },
          120))
          << "the options are not drawn in the new window, " << window.placed().width << " wide";
      EXPECT_TRUE(window.bands_black());
      click(300, 438);
      EXPECT_TRUE(Eventually([&] { return window.menu(); }, 60)) << "OK did not lead back to the menu";
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(pid, 300), 0) << read_all(output);
    pid_ = -1;
  }
}

TEST_F(DesktopsTest, EveryModeDrawsItsPictureAndTakesAClickThroughTheScale) {
  ASSERT_FALSE(desktop_argument.empty()) << "give the desktop, e.g. 2560x1440";
  run_desktop(desktop_argument);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) desktop_argument = argv[1];
  return RUN_ALL_TESTS();
}
