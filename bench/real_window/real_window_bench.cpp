// The real program `velmora` on its own data in a real window, under a
// private Xvfb, with the sound muted: (a) the still main menu and (b) the
// first farm's day with a flower planted (reached by clicks along the first
// day's route, so that the day plays on the player's pace, not a demo's),
// each measured for ten seconds
// in 3-D and 2-D mode, windowed and full screen. Reported per case: the
// process's processor time as a percentage of one core ("cpu_pct", goals:
// at most 2 on the menu, 10 on the farm), the frames it presented per second
// ("fps"), and its resident memory at the end and at its peak ("rss_mb",
// "peak_mb"; goal: at most 150 on the farm). Without Xvfb or xdotool every
// case skips and says why. bench/game_day is the headless counterpart.
// VELMORA_BENCH_PROGRAM names another build of the program to measure on the
// same data (a build from before a change, say).
//
//   real_window_bench [--benchmark_filter=Menu]
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/xvfb_display.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::XvfbDisplay;
using Clock = std::chrono::steady_clock;

constexpr double measured_seconds = 10.0;
// The program's updates (a hundred a second) until the first player's form
// shows over the menu.
constexpr long menu_updates = 4000;

enum class Scene { menu, farm };

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void sleep_seconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// One private display for the whole run; the reason when there is none.
struct Display {
  Display() {
    ::setenv("VELMORA_OWN_XVFB", "1", 1);
    xvfb = std::make_unique<XvfbDisplay>();
    if (xvfb->Display().empty()) {
      reason = "needs Xvfb: " + xvfb->Reason();
    } else if (XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0) {
      reason = "needs xdotool to drive the program";
    }
  }
  std::unique_ptr<XvfbDisplay> xvfb;
  std::string reason;
};

Display& display() {
  static Display d;
  return d;
}

// The program's counts so far, printed when it gets SIGUSR1.
struct Counts {
  double seconds = 0;
  long updates = 0;
  long frames = 0;
};

// The process's processor time in seconds and its memory in MB.
struct ProcessUse {
  double cpu_seconds = 0;
  double resident_mb = 0;
  double peak_mb = 0;
};

ProcessUse process_use(pid_t pid) {
  ProcessUse use;
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the command's name, which is in parentheses.
  const size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3..13 come first; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    fields >> utime >> stime;
    use.cpu_seconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) use.resident_mb = std::stod(line.substr(6)) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) use.peak_mb = std::stod(line.substr(6)) / 1024.0;
  }
  return use;
}

// The program with a folder of its own for the player's files.
class RunningProgram {
 public:
  RunningProgram(Scene scene, bool three_d, bool full_screen) {
    home_ = fs::temp_directory_path() / ("velmora_real_window_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    const fs::path user = home_ / "data" / "Orvanworks" / "VelmoraGrand";
    fs::create_directories(user / "config");
    fs::create_directories(home_ / "config");
    // A runtime folder of its own: another copy of the program running on the
    // machine would otherwise take the single-instance lock and this one
    // would hand over to it and end.
    fs::create_directories(home_ / "runtime");
    fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(user / "config" / "config_user.cfg.xml")
        << "<?xml version=\"1.0\"?>\n<root><options acceleration=\"" << (three_d ? "true" : "false")
        << "\" full_screen=\"" << (full_screen ? "true" : "false")
        << "\" custom_cursor=\"true\" music_volume=\"0\" sound_volume=\"0\"/></root>\n";
    (void)scene;
    std::vector<std::string> args = {VELMORA_PROGRAM};
    if (const char* other = std::getenv("VELMORA_BENCH_PROGRAM"); other != nullptr && *other != '\0') {
      args = {other, "--data", fs::path(VELMORA_PROGRAM).parent_path().string()};
    }
    log_ = home_ / "stderr.txt";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (home_ / "runtime").c_str(), 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::unsetenv("VELMORA_HEADLESS");
      if (std::freopen(log_.c_str(), "w", stderr) == nullptr ||
          std::freopen("/dev/null", "w", stdout) == nullptr)
        ::_exit(126);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }

  ~RunningProgram() {
    if (pid_ > 0) {
      // Asked to close; killed when it does not within ten seconds.
      ::kill(pid_, SIGTERM);
      int status = 0;
      pid_t ended = 0;
      for (int i = 0; i < 100 && ended == 0; ++i) {
        ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == 0) sleep_seconds(0.1);
      }
      if (ended == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  bool alive() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  // The window is shown (at most a minute).
  bool wait_for_window() const {
    return pid_ > 0 &&
           XvfbDisplay::Run("timeout 60 xdotool search --sync --onlyvisible --class . > /dev/null 2>&1") == 0;
  }

  // The counts the program prints on SIGUSR1 (at most five seconds).
  std::optional<Counts> counts() {
    if (!alive() || ::kill(pid_, SIGUSR1) != 0) return std::nullopt;
    for (int i = 0; i < 100; ++i) {
      sleep_seconds(0.05);
      std::istringstream lines(read_text(log_));
      std::string line;
      int seen = 0;
      Counts last;
      while (std::getline(lines, line)) {
        Counts c;
        if (std::sscanf(line.c_str(), "velmora: %lf s, %ld updates, %ld frames", &c.seconds,
                        &c.updates, &c.frames) == 3) {
          ++seen;
          last = c;
        }
      }
      if (seen > answered_) {
        answered_ = seen;
        return last;
      }
    }
    return std::nullopt;
  }

  // Waits until the program has run this many updates (at most `limit` seconds).
  bool wait_for_updates(long updates, double limit) {
    const auto end = Clock::now() + std::chrono::duration<double>(limit);
    while (Clock::now() < end) {
      const std::optional<Counts> c = counts();
      if (!c) return false;
      if (c->updates >= updates) return true;
      sleep_seconds(0.5);
    }
    return false;
  }

  std::string log_tail() const {
    const std::string text = read_text(log_);
    return text.size() > 400 ? text.substr(text.size() - 400) : text;
  }

 private:
  fs::path home_;
  fs::path log_;
  pid_t pid_ = -1;
  int answered_ = 0;
};

// From the start to the still main menu: the logos and the loading pass on
// real time, the first player's name goes into the profile form.
bool reach_menu(RunningProgram& program) {
  if (!program.wait_for_updates(menu_updates, 120)) return false;
  if (XvfbDisplay::Run("xdotool type --delay 50 Ann && xdotool key Return") != 0) return false;
  // The form closes and the menu's entrance ends.
  sleep_seconds(3);
  return program.alive();
}

// The output of a command line run with the display's environment.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// A click at a point of the game's 800x600 picture, scaled to the window
// (full screen shows it larger).
bool click_game_point(int x, int y) {
  const std::string shell = command_output(
      "w=$(xdotool search --onlyvisible --class . | head -1) && xdotool getwindowgeometry --shell $w && echo ID=$w");
  int width = 0, height = 0;
  long id = 0;
  std::istringstream lines(shell);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    if (line.rfind("ID=", 0) == 0) id = std::stol(line.substr(3));
  }
  if (width <= 0 || height <= 0 || id == 0) return false;
  // The picture keeps its aspect, centred in the window.
  const double scale = std::min(width / 800.0, height / 600.0);
  const int wx = static_cast<int>((width - 800 * scale) / 2 + x * scale);
  const int wy = static_cast<int>((height - 600 * scale) / 2 + y * scale);
  return XvfbDisplay::Run("xdotool mousemove --window " + std::to_string(id) + " " +
                          std::to_string(wx) + " " + std::to_string(wy) + " click 1") == 0;
}

// From the menu to the first farm's day as the first day's demo plays it: a
// new adventure (relaxed), the letter, the village on the map, its hint and
// the mayor's news, the farm; there a daisy is bought and planted on the
// first bed, the hint put away and the day started. The day's clock runs and
// the flower grows; the mouse rests on the field.
bool reach_farm(RunningProgram& program) {
  if (!reach_menu(program)) return false;
  const struct {
    int x, y;
    double settle;
  } clicks[] = {{400, 272, 6}, {288, 436, 6}, {688, 566, 6}, {208, 406, 6}, {187, 276, 2},
                {150, 386, 4}, {675, 38, 5},  {185, 335, 2}, {238, 241, 2}, {144, 374, 2},
                {505, 132, 2}, {610, 33, 4}};
  for (const auto& click : clicks) {
    if (!click_game_point(click.x, click.y)) return false;
    sleep_seconds(click.settle);
  }
  if (XvfbDisplay::Run("xdotool mousemove_relative 90 360") != 0) return false;
  sleep_seconds(2);
  return program.alive();
}

void run_case(benchmark::State& state, Scene scene, bool three_d, bool full_screen) {
  if (!display().reason.empty()) {
    state.SkipWithError(display().reason.c_str());
    for (auto _ : state) {
    }
    return;
  }
  for (auto _ : state) {
    RunningProgram program(scene, three_d, full_screen);
    if (!program.wait_for_window()) {
      state.SkipWithError(("the program's window did not come up: " + program.log_tail()).c_str());
      break;
    }
    if (!(scene == Scene::menu ? reach_menu(program) : reach_farm(program))) {
      state.SkipWithError(("the program did not reach the scene: " + program.log_tail()).c_str());
      break;
    }
    const std::optional<Counts> first = program.counts();
    const ProcessUse before = process_use(program.pid());
    const auto start = Clock::now();
    sleep_seconds(measured_seconds);
    const ProcessUse after = process_use(program.pid());
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const std::optional<Counts> last = program.counts();
    if (!first || !last) {
      state.SkipWithError(("the program gave no counts: " + program.log_tail()).c_str());
      break;
    }
    state.SetIterationTime(wall);
    const double counted = last->seconds - first->seconds;
    state.counters["cpu_pct"] = 100.0 * (after.cpu_seconds - before.cpu_seconds) / wall;
    state.counters["fps"] = counted > 0 ? static_cast<double>(last->frames - first->frames) / counted : 0;
    state.counters["ups"] = counted > 0 ? static_cast<double>(last->updates - first->updates) / counted : 0;
    state.counters["rss_mb"] = after.resident_mb;
    state.counters["peak_mb"] = after.peak_mb;
  }
}

void register_cases() {
  for (const Scene scene : {Scene::menu, Scene::farm})
    for (const bool three_d : {true, false})
      for (const bool full_screen : {false, true}) {
        const std::string name = std::string(scene == Scene::menu ? "Menu" : "FarmDay") + "/" +
                                 (three_d ? "3D" : "2D") + "/" + (full_screen ? "FullScreen" : "Windowed");
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
          run_case(state, scene, three_d, full_screen);
        })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
      }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  register_cases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
