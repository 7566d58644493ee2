// The real program `velmora` on its own data in a real window, under a
// private Xvfb whose 5:4 screen gives a full-screen picture letterbox bands
// above and below, with the sound muted:
//  - the still main menu with the pointer resting above the picture, over
//    it and below it (in the bands in full screen, outside the window in a
//    window), each for ten seconds of one program's run;
//  - the first farm's day with a flower planted (reached by clicks along the
//    first day's route, so that the day plays on the player's pace, not a
//    demo's), measured for ten seconds, then ended by SIGTERM;
//  - a busy farm day: the fourth day's farm, its creatures moving, on this
//    screen and on a 3840x2160 one ("/3840x2160");
// each in 3-D and 2-D mode, windowed and full screen; the other screens a
// player rests on, still, 3-D windowed ("Still/..."): the profiles, the
// trophy room, the high scores, the map, the quest log, the town, the
// farm's shop on the first day and on the third (the well is there; and
// with the barrel's balloon standing where it has no clear place, a game of
// a player who reads every lesson and was not yet told of the barrel),
// Bouquets and the shop's warning before the day starts; and the
// framework's window_demo, still, for ten seconds. The third and fourth
// days are a game the scripted player plays beforehand through the game
// driver on the same data; the program starts with its files, its profile
// chosen, and continues it from the menu.
// Reported per case: the process's processor time as a percentage of one
// core ("cpu_pct", goals: at most 1 on the still menu, the still screens and
// the window demo, 10 on the farm), its threads' wake-ups a second ("wakes"), those of the
// main thread and of the sound device's thread ("main_cpu_pct",
// "main_wakes", "audio_cpu_pct", "audio_wakes"; each thread's figures go to
// the standard error), the frames it presented per second ("fps"; goal: at
// most 1 on a still screen), its
// resident memory at the end and at its peak ("rss_mb", "peak_mb"; goal: at
// most 150 on the farm), and on the farm the seconds from SIGTERM to its end
// ("stop_s", goal: at most 1) and whether its autosave was there afterwards
// ("autosave"); on the shop with the barrel's balloon whether the balloon
// stands there ("barrel_balloon", checked) and is drawn ("balloon_drawn").
// Without Xvfb or xdotool every case skips and says why.
// bench/game_day is the headless counterpart. VELMORA_BENCH_PROGRAM names
// another build of the program to measure on the same data (a build from
// before a change, say).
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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/real_window/played_saves.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/world/farm.h"
#include "game/world/user.h"
#include "platform/testing/xvfb_display.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/string_button.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::XvfbDisplay;
using Clock = std::chrono::steady_clock;

constexpr double measured_seconds = 10.0;
// 5:4: a full-screen 800x600 picture is 1280x960 with a band of 32 pixels
// above and below it.
constexpr const char* screen_size = "1280x1024";
// The program's updates (a hundred a second) until the first player's form
// shows over the menu.
constexpr long menu_updates = 4000;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void sleep_seconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// One private display of each size for the whole run; the reason when
// there is none. The cases on a larger screen (the busy day on 3840x2160)
// name it.
struct Display {
  explicit Display(const std::string& size) {
    ::setenv("VELMORA_OWN_XVFB", "1", 1);
    xvfb = std::make_unique<XvfbDisplay>(size + "x24");
    if (xvfb->Display().empty()) {
      reason = "needs Xvfb: " + xvfb->Reason();
    } else if (XvfbDisplay::Run("xdotool version > /dev/null 2>&1") != 0) {
      reason = "needs xdotool to drive the program";
    }
    std::sscanf(size.c_str(), "%dx%d", &width, &height);
  }
  std::unique_ptr<XvfbDisplay> xvfb;
  std::string reason;
  int width = 0;
  int height = 0;
};

// The screen the cases use from here on (1280x1024 unless a case says).
std::string screen_in_use = screen_size;

Display& display() {
  static std::map<std::string, std::unique_ptr<Display>> displays;
  std::unique_ptr<Display>& d = displays[screen_in_use];
  if (d == nullptr) d = std::make_unique<Display>(screen_in_use);
  // What the commands run here and the programs started reach.
  if (!d->xvfb->Display().empty()) ::setenv("DISPLAY", d->xvfb->Display().c_str(), 1);
  return *d;
}

// The program's counts so far, printed when it gets SIGUSR1.
struct Counts {
  double seconds = 0;
  long updates = 0;
  long frames = 0;
};

// One thread's processor time in seconds and the times it went to sleep
// (its voluntary context switches: each is a wake-up to come).
struct ThreadUse {
  std::string name;
  double cpu_seconds = 0;
  long sleeps = 0;
};

// The process's processor time in seconds, its memory in MB and its threads
// by id.
struct ProcessUse {
  double cpu_seconds = 0;
  double resident_mb = 0;
  double peak_mb = 0;
  std::map<long, ThreadUse> threads;
};

// Processor seconds from a stat file; the name in parentheses into `name`.
double stat_cpu_seconds(const std::string& stat, std::string* name = nullptr) {
  const size_t open = stat.find('(');
  const size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return 0;
  if (name != nullptr) *name = stat.substr(open + 1, close - open - 1);
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields 3..13 come first; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 13 && fields >> field; ++i) {
  }
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

ProcessUse process_use(pid_t pid) {
  ProcessUse use;
  const fs::path proc = "/proc/" + std::to_string(pid);
  use.cpu_seconds = stat_cpu_seconds(read_text(proc / "stat"));
  std::istringstream status(read_text(proc / "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) use.resident_mb = std::stod(line.substr(6)) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) use.peak_mb = std::stod(line.substr(6)) / 1024.0;
  }
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator(proc / "task", error)) {
    ThreadUse thread;
    thread.cpu_seconds = stat_cpu_seconds(read_text(task.path() / "stat"), &thread.name);
    std::istringstream lines(read_text(task.path() / "status"));
    while (std::getline(lines, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        thread.sleeps = std::stol(line.substr(24));
    use.threads[std::stol(task.path().filename().string())] = thread;
  }
  return use;
}

// Processor time and wake-ups a second over a measured span: the whole
// process, its main thread (the one whose id is the process's) and the
// sound device's thread (SDL names it "SDLAudio..."; 0 while the device
// rests). Each thread's figures go to the standard error under `label`.
void report_use(benchmark::State& state, const std::string& label, pid_t pid,
                const ProcessUse& before, const ProcessUse& after, double wall) {
  double wakes = 0, main_cpu = 0, main_wakes = 0, audio_cpu = 0, audio_wakes = 0;
  std::fprintf(stderr, "%s: threads (cpu %% of a core, wake-ups a second)\n", label.c_str());
  for (const auto& [id, now] : after.threads) {
    const auto then = before.threads.find(id);
    const double cpu =
        100.0 * (now.cpu_seconds - (then != before.threads.end() ? then->second.cpu_seconds : 0)) /
        wall;
    const double woke =
        static_cast<double>(now.sleeps - (then != before.threads.end() ? then->second.sleeps : 0)) /
        wall;
    wakes += woke;
    if (id == pid) {
      main_cpu = cpu;
      main_wakes = woke;
    } else if (now.name.rfind("SDLAudio", 0) == 0) {
      audio_cpu += cpu;
      audio_wakes += woke;
    }
    std::fprintf(stderr, "  %6ld %-16s %6.2f %7.1f\n", id, now.name.c_str(), cpu, woke);
  }
  state.counters["cpu_pct"] = 100.0 * (after.cpu_seconds - before.cpu_seconds) / wall;
  state.counters["wakes"] = wakes;
  state.counters["main_cpu_pct"] = main_cpu;
  state.counters["main_wakes"] = main_wakes;
  state.counters["audio_cpu_pct"] = audio_cpu;
  state.counters["audio_wakes"] = audio_wakes;
  state.counters["rss_mb"] = after.resident_mb;
  state.counters["peak_mb"] = after.peak_mb;
}

// A program started with a folder of its own for the player's files.
class RunningProgram {
 public:
  // The game in the given mode, its sound muted; with `saves`, the player's
  // files of that played day (its profile chosen, its game autosaved).
  RunningProgram(bool three_d, bool full_screen, const PlayedSaves* saves = nullptr, int day = 0)
      : RunningProgram(game_args()) {
    const fs::path user = home_ / "data" / "Orvanworks" / "VelmoraGrand";
    if (saves != nullptr && !saves->write(day, user)) return;
    fs::create_directories(user / "config");
    std::ofstream(user / "config" / "config_user.cfg.xml")
        << "<?xml version=\"1.0\"?>\n<root><options acceleration=\"" << (three_d ? "true" : "false")
        << "\" full_screen=\"" << (full_screen ? "true" : "false")
        << "\" custom_cursor=\"true\" music_volume=\"0\" sound_volume=\"0\"/></root>\n";
    start();
  }

  // Another program (the window demo).
  explicit RunningProgram(std::vector<std::string> args, bool start_now)
      : RunningProgram(std::move(args)) {
    if (start_now) start();
  }

  ~RunningProgram() {
    (void)stop();
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Asks the program to end (SIGTERM); the seconds it took, or a negative
  // figure when it had to be killed after ten seconds or had ended before.
  double stop() {
    if (pid_ <= 0) return -1;
    const auto asked = Clock::now();
    ::kill(pid_, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && Clock::now() - asked < std::chrono::seconds(10)) {
      ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == 0) sleep_seconds(0.005);
    }
    const double took = std::chrono::duration<double>(Clock::now() - asked).count();
    if (ended == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return ended == 0 || !WIFEXITED(status) ? -1 : took;
  }

  // A game's autosave is among the player's files.
  bool has_autosave() const {
    std::error_code error;
    for (fs::recursive_directory_iterator it(home_ / "data", error), end; !error && it != end;
         it.increment(error))
      if (it->path().filename() == "autosave.game" && it->file_size(error) > 0) return true;
    return false;
  }

  pid_t pid() const { return pid_; }
  bool alive() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  // The window is shown (at most a minute).
  bool wait_for_window() const {
    return pid_ > 0 &&
           XvfbDisplay::Run(
               "timeout 60 xdotool search --sync --onlyvisible --class . > /dev/null 2>&1") == 0;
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
  explicit RunningProgram(std::vector<std::string> args) : args_(std::move(args)) {
    home_ = fs::temp_directory_path() / ("velmora_real_window_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_ / "data");
    fs::create_directories(home_ / "config");
    // A runtime folder of its own: another copy of the program running on the
    // machine would otherwise take the single-instance lock and this one
    // would hand over to it and end.
    fs::create_directories(home_ / "runtime");
    fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    log_ = home_ / "stderr.txt";
  }

  static std::vector<std::string> game_args() {
    if (const char* other = std::getenv("VELMORA_BENCH_PROGRAM");
        other != nullptr && *other != '\0')
      return {other, "--data", fs::path(VELMORA_PROGRAM).parent_path().string()};
    return {VELMORA_PROGRAM};
  }

  void start() {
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
      for (std::string& arg : args_) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }

  std::vector<std::string> args_;
  fs::path home_;
  fs::path log_;
  pid_t pid_ = -1;
  int answered_ = 0;
};

// From the start to the still main menu: the logos and the loading pass on
// real time, the first player's name goes into the profile form (a player
// with a profile comes to the menu with it chosen).
bool reach_menu(RunningProgram& program, bool new_player = true) {
  if (!program.wait_for_updates(menu_updates, 120)) return false;
  if (new_player && XvfbDisplay::Run("xdotool type --delay 50 Ann && xdotool key Return") != 0)
    return false;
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

// The program's window on the screen and where the game's 800x600 picture
// lies in it: it keeps its aspect, centred (full screen shows it larger).
struct Picture {
  long window = 0;
  int x = 0, y = 0;  // the window's place on the screen
  int width = 0, height = 0;
  double scale = 1;
  // A point of the picture in the window's and in the screen's pixels.
  int window_x(double game_x) const {
    return static_cast<int>((width - 800 * scale) / 2 + game_x * scale);
  }
  int window_y(double game_y) const {
    return static_cast<int>((height - 600 * scale) / 2 + game_y * scale);
  }
};

std::optional<Picture> picture() {
  const std::string shell = command_output(
      "w=$(xdotool search --onlyvisible --class . | head -1) && xdotool getwindowgeometry --shell "
      "$w && echo ID=$w");
  Picture p;
  std::istringstream lines(shell);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("X=", 0) == 0) p.x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) p.y = std::stoi(line.substr(2));
    if (line.rfind("WIDTH=", 0) == 0) p.width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) p.height = std::stoi(line.substr(7));
    if (line.rfind("ID=", 0) == 0) p.window = std::stol(line.substr(3));
  }
  if (p.width <= 0 || p.height <= 0 || p.window == 0) return std::nullopt;
  p.scale = std::min(p.width / 800.0, p.height / 600.0);
  return p;
}

// The pointer moved to a point of the game's picture, and there a click
// when `click` is set.
bool point_at_game_point(int x, int y, bool click = true) {
  const std::optional<Picture> p = picture();
  return p && XvfbDisplay::Run("xdotool mousemove --window " + std::to_string(p->window) + " " +
                               std::to_string(p->window_x(x)) + " " +
                               std::to_string(p->window_y(y)) + (click ? " click 1" : "")) == 0;
}

// VELMORA_BENCH_SHOTS names a folder for a screenshot after each action
// and of each measured screen, numbered in order, to see that a case
// walked where it says and measured what it names.
void keep_shot(const std::string& label) {
  const char* folder = std::getenv("VELMORA_BENCH_SHOTS");
  if (folder == nullptr || *folder == '\0') return;
  static int shots = 0;
  char number[16];
  std::snprintf(number, sizeof number, "%03d_", ++shots);
  std::string name = number + label;
  std::replace(name.begin(), name.end(), '/', '_');
  (void)XvfbDisplay::Run("import -window root '" + (fs::path(folder) / (name + ".png")).string() +
                         "'");
}

// A player's action: a click at a point of the game's picture (the pointer
// only moved there when `move` is set), or a key when `key` is set; then the
// seconds the screens take to settle.
struct Act {
  int x = 0, y = 0;
  double settle = 2;
  const char* key = nullptr;
  bool move = false;
};

bool play(RunningProgram& program, const std::vector<Act>& acts) {
  for (const Act& act : acts) {
    if (act.key != nullptr ? XvfbDisplay::Run(std::string("xdotool key ") + act.key) != 0
                           : !point_at_game_point(act.x, act.y, !act.move))
      return false;
    sleep_seconds(act.settle);
    const std::string at = std::to_string(act.x) + "_" + std::to_string(act.y);
    keep_shot(act.key != nullptr ? std::string("key_") + act.key
                                 : (act.move ? "move_" : "click_") + at);
  }
  return program.alive();
}

// From the menu to the first farm's shop as the first day's demo plays it: a
// new adventure (relaxed), the letter, the village on the map, its hint and
// the mayor's news, the farm.
const std::vector<Act> to_first_shop = {{400, 272, 6}, {288, 436, 6}, {688, 566, 6}, {208, 406, 6},
                                        {187, 276, 2}, {150, 386, 4}, {675, 38, 5}};
// There a daisy is bought and planted on the first bed, the hint put away
// and the day started.
const std::vector<Act> to_first_day = {
    {185, 335, 2}, {238, 241, 2}, {144, 374, 2}, {505, 132, 2}, {610, 33, 4}};

// The first farm's day: the day's clock runs and the flower grows; the mouse
// rests on the field.
bool reach_farm(RunningProgram& program) {
  if (!reach_menu(program) || !play(program, to_first_shop) || !play(program, to_first_day))
    return false;
  if (XvfbDisplay::Run("xdotool mousemove_relative 90 360") != 0) return false;
  sleep_seconds(2);
  return program.alive();
}

// Where the pointer rests on the still menu: 16 pixels above the picture's
// top or below its bottom (the letterbox bands in full screen, outside the
// window in a window), or over its sky.
enum class Pointer { above, over, below };

// Moves the pointer there (above: beside the picture where it fills the
// screen's height); false when the screen has no room for it.
bool rest_pointer(Pointer where) {
  const std::optional<Picture> p = picture();
  if (!p) return false;
  const int x = p->x + p->window_x(400);
  int y = p->y + p->window_y(20);
  if (where == Pointer::above) y = p->y + p->window_y(0) - 16;
  if (where == Pointer::below) y = p->y + p->window_y(600) + 16;
  if (where == Pointer::above && y < 0 && p->x + p->window_x(0) >= 16) {
    // A wide screen's picture fills its height: the band beside it.
    return XvfbDisplay::Run("xdotool mousemove " + std::to_string(p->x + p->window_x(0) - 16) + " " +
                            std::to_string(p->y + p->window_y(300))) == 0;
  }
  if (y < 0 || y >= display().height) return false;
  return XvfbDisplay::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)) == 0;
}

bool skipped_for_display(benchmark::State& state) {
  if (display().reason.empty()) return false;
  state.SkipWithError(display().reason.c_str());
  for (auto _ : state) {
  }
  return true;
}

// Measures the running program for the measured span; false (the state
// skipped) when it gave no counts.
bool measure(benchmark::State& state, const std::string& label, RunningProgram& program,
             bool counted = true) {
  const std::optional<Counts> first = counted ? program.counts() : std::optional<Counts>(Counts());
  const ProcessUse before = process_use(program.pid());
  const auto start = Clock::now();
  sleep_seconds(measured_seconds);
  const ProcessUse after = process_use(program.pid());
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const std::optional<Counts> last = counted ? program.counts() : std::optional<Counts>(Counts());
  if (!first || !last) {
    state.SkipWithError(("the program gave no counts: " + program.log_tail()).c_str());
    return false;
  }
  state.SetIterationTime(wall);
  report_use(state, label, program.pid(), before, after, wall);
  const double seconds = last->seconds - first->seconds;
  if (counted) {
    state.counters["fps"] =
        seconds > 0 ? static_cast<double>(last->frames - first->frames) / seconds : 0;
    state.counters["ups"] =
        seconds > 0 ? static_cast<double>(last->updates - first->updates) / seconds : 0;
  }
  return true;
}

// The still menu, the pointer resting in one place. The three places of one
// mode share one run of the program (the cases come one after another).
void run_menu_case(benchmark::State& state, const std::string& label, bool three_d,
                   bool full_screen, Pointer where) {
  if (skipped_for_display(state)) return;
  static std::unique_ptr<RunningProgram> program;
  static std::string mode;
  const std::string wanted =
      std::string(three_d ? "3D" : "2D") + (full_screen ? "/full" : "/window");
  for (auto _ : state) {
    if (program == nullptr || mode != wanted || !program->alive()) {
      program.reset();
      program = std::make_unique<RunningProgram>(three_d, full_screen);
      mode = wanted;
      if (!program->wait_for_window()) {
        state.SkipWithError(
            ("the program's window did not come up: " + program->log_tail()).c_str());
        program.reset();
        break;
      }
      if (!reach_menu(*program)) {
        state.SkipWithError(("the program did not reach the menu: " + program->log_tail()).c_str());
        program.reset();
        break;
      }
    }
    if (!rest_pointer(where)) {
      state.SkipWithError("the pointer cannot be put there on this screen");
      break;
    }
    // A hover's fade ends; the sound device comes to rest.
    sleep_seconds(3);
    if (!measure(state, label, *program)) break;
  }
  // The last place of a mode: the program ends with the case.
  if (where == Pointer::below) program.reset();
}

void run_farm_case(benchmark::State& state, const std::string& label, bool three_d,
                   bool full_screen) {
  if (skipped_for_display(state)) return;
  for (auto _ : state) {
    RunningProgram program(three_d, full_screen);
    if (!program.wait_for_window()) {
      state.SkipWithError(("the program's window did not come up: " + program.log_tail()).c_str());
      break;
    }
    if (!reach_farm(program)) {
      state.SkipWithError(("the program did not reach the scene: " + program.log_tail()).c_str());
      break;
    }
    if (!measure(state, label, program)) break;
    state.counters["stop_s"] = program.stop();
    state.counters["autosave"] = program.has_autosave() ? 1 : 0;
  }
}

// The played game the still screens and the busy day start from, played
// once for the whole run: the map on the third day (the farm has its well)
// and on the fourth (creatures come to the farm).
constexpr int well_day = 3;
constexpr int busy_day = 4;
const PlayedSaves& played_saves() {
  static const PlayedSaves saves({well_day, busy_day});
  return saves;
}

// A player of the whole game who reads every lesson and never clicks the
// barrel, and whose barrel balloon waited hidden at each day's start, so that
// it has told nothing yet: on the third day's shop (the barrel empty, pale beds
// for sale all under the balloon's place) it stands again, with no clear place.
// Whether it stands there is read from that shop in the game driven on the
// same files.
constexpr int barrel_day = 2;
bool barrel_balloon_stands = false;
const PlayedSaves& lesson_saves() {
  static const PlayedSaves saves(
      {barrel_day},
      [] {
        orvan::velmora::testing::PlayerGoals goals;
        goals.campaign = true;
        goals.farm_ticks = 300;
        return goals;
      }(),
      [](orvan::velmora::Game&) {
        orvan::velmora::User* user = orvan::velmora::Farm::profile();
        if (user == nullptr) return;
        const std::set<std::string> kept = user->shown_hints();
        user->clear_shown_hints();
        for (const std::string& hint : kept)
          if (hint != "buy_water") user->add_shown_hint(hint);
      },
      [](orvan::velmora::testing::ScriptedPlayer& player) {
        using namespace orvan::velmora;
        auto* town = player.top_as<TownScreen>();
        if (town == nullptr) return;
        player.click(town->shop_screen_farm(), 30);
        // The hints the shop brings are read and closed.
        for (int quiet = 0, i = 0; i < 3000 && quiet < 120; ++i) {
          const bool hint = player.top_as<TutorialScreen>() != nullptr;
          quiet = hint ? 0 : quiet + 1;
          if (!(hint ? player.act() : player.wait(1))) return;
        }
        auto* shop = player.top_as<ShopScreenFarm>();
        const orvan::tandel::Tooltip* balloon =
            shop != nullptr ? shop->shop_view().buy_water_balloon() : nullptr;
        barrel_balloon_stands = balloon != nullptr && balloon->parent() != nullptr;
      });
  return saves;
}

// The barrel's balloon is drawn: its body's colour fills much of the picture's
// left half under the barrel (none of the shop's own pictures has it).
bool barrel_balloon_seen() {
  const std::optional<Picture> p = picture();
  const fs::path raw = fs::temp_directory_path() /
                       ("velmora_real_window_shot_" + std::to_string(::getpid()) + ".rgb");
  if (!p || XvfbDisplay::Run("import -window root -depth 8 rgb:'" + raw.string() + "'") != 0)
    return false;
  const std::string rgb = read_text(raw);
  std::error_code ignored;
  fs::remove(raw, ignored);
  const auto [width, height] = std::pair{display().width, display().height};
  if (rgb.size() != static_cast<size_t>(width) * height * 3) return false;
  long filled = 0;
  for (int y = p->y + p->window_y(180); y < p->y + p->window_y(420) && y < height; ++y)
    for (int x = std::max(0, p->x + p->window_x(0)); x < p->x + p->window_x(400) && x < width;
         ++x) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      if (static_cast<unsigned char>(rgb[at]) == 255 &&
          static_cast<unsigned char>(rgb[at + 1]) == 248 &&
          static_cast<unsigned char>(rgb[at + 2]) == 208)
        ++filled;
    }
  // Its body is some 16,000 pixels of the 800x600 picture.
  return filled > 4000 * p->scale * p->scale;
}

// On the third day's shop of the lesson saves: "barrel_balloon" (1: the
// balloon stands there, visible or waiting hidden; else the case fails) and
// "balloon_drawn" (1: it is drawn at the end of the measured span).
void confirm_barrel_balloon(benchmark::State& state) {
  state.counters["barrel_balloon"] = barrel_balloon_stands ? 1 : 0;
  state.counters["balloon_drawn"] = barrel_balloon_seen() ? 1 : 0;
  if (!barrel_balloon_stands)
    state.SkipWithError("the barrel's balloon does not stand on the third day's shop");
}

// A walk through screens a player rests on in one program's run: each step
// leads from the screen of the step before to its own.
struct Tour {
  bool three_d = true;
  bool full_screen = false;
  // The played day the program starts on (its profile chosen, "Continue"
  // leads to that day's map); 0: a new player.
  int day = 0;
  std::vector<std::pair<std::string, std::vector<Act>>> steps;
  // The played game it starts from.
  const PlayedSaves& (*saves)() = played_saves;
  // Checks the measured screen and gives its counters; may fail the case.
  void (*confirm)(benchmark::State&) = nullptr;
};

// One step of a tour: the program walks there from the step before (or from
// its start), the pointer rests outside the picture and the screen is
// measured. The steps of a tour share one run of the program when they come
// one after another.
void run_tour_case(benchmark::State& state, const std::string& label, const Tour& tour,
                   size_t step) {
  if (skipped_for_display(state)) return;
  if (tour.day > 0 && !tour.saves().played()) {
    state.SkipWithError(tour.saves().failure().c_str());
    for (auto _ : state) {
    }
    return;
  }
  static std::unique_ptr<RunningProgram> program;
  static const Tour* walking = nullptr;
  static size_t walked = 0;
  for (auto _ : state) {
    if (program == nullptr || walking != &tour || walked != step || !program->alive()) {
      program.reset();
      walking = &tour;
      walked = 0;
      program = std::make_unique<RunningProgram>(tour.three_d, tour.full_screen,
                                                 tour.day > 0 ? &tour.saves() : nullptr, tour.day);
      if (!program->wait_for_window()) {
        state.SkipWithError(
            ("the program's window did not come up: " + program->log_tail()).c_str());
        program.reset();
        break;
      }
      if (!reach_menu(*program, tour.day == 0)) {
        state.SkipWithError(("the program did not reach the menu: " + program->log_tail()).c_str());
        program.reset();
        break;
      }
    }
    for (; walked <= step; ++walked)
      if (!play(*program, tour.steps[walked].second)) break;
    if (walked <= step || !rest_pointer(Pointer::above)) {
      state.SkipWithError(("the program did not reach the screen: " + program->log_tail()).c_str());
      program.reset();
      break;
    }
    // A hover's fade ends.
    sleep_seconds(3);
    if (!measure(state, label, *program)) break;
    if (tour.confirm != nullptr) tour.confirm(state);
    keep_shot(label);
  }
  if (step + 1 == tour.steps.size()) program.reset();
}

// The framework's window demo, still: an empty application in a window.
void run_window_demo_case(benchmark::State& state, const std::string& label) {
  if (skipped_for_display(state)) return;
  for (auto _ : state) {
    RunningProgram program(std::vector<std::string>{WINDOW_DEMO_PROGRAM}, true);
    if (!program.wait_for_window()) {
      state.SkipWithError(("the demo's window did not come up: " + program.log_tail()).c_str());
      break;
    }
    if (!rest_pointer(Pointer::over)) {
      state.SkipWithError("the pointer cannot be put over the demo's window");
      break;
    }
    sleep_seconds(3);
    if (!measure(state, label, program, false)) break;
  }
}

void register_case(const std::string& name, std::function<void(benchmark::State&)> run) {
  benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
}

void register_cases() {
  const struct {
    Pointer where;
    const char* name;
  } places[] = {{Pointer::above, "PointerAbove"},
                {Pointer::over, "PointerOver"},
                {Pointer::below, "PointerBelow"}};
  for (const bool three_d : {true, false})
    for (const bool full_screen : {false, true}) {
      const std::string mode =
          std::string(three_d ? "3D" : "2D") + "/" + (full_screen ? "FullScreen" : "Windowed");
      for (const auto& place : places) {
        const std::string name = "Menu/" + mode + "/" + place.name;
        register_case(name, [=](benchmark::State& state) {
          run_menu_case(state, name, three_d, full_screen, place.where);
        });
      }
    }
  for (const bool three_d : {true, false})
    for (const bool full_screen : {false, true}) {
      const std::string name = std::string("FarmDay/") + (three_d ? "3D" : "2D") + "/" +
                               (full_screen ? "FullScreen" : "Windowed");
      register_case(
          name, [=](benchmark::State& state) { run_farm_case(state, name, three_d, full_screen); });
    }
  // The still screens, 3-D windowed. Clicks at the game's picture: the
  // menu's buttons, "Continue" (the game goes on in the town it was saved
  // in), the stats panel's quest book, the town's way to the map and to the
  // farm, the map's village, the shop's buttons, each screen's own button
  // back.
  const std::vector<Act> to_town = {{400, 276, 4}, {400, 262, 8}};
  const Act to_farm{675, 38, 8};
  const Act start_day{610, 34, 3};
  static const Tour first_shop{true, false, 0, {{"FarmShop/Day1", to_first_shop}}};
  static const Tour still{true,
                          false,
                          well_day,
                          {{"Profiles", {{200, 575, 3}}},
                           {"TrophyRoom", {{250, 430, 3}, {400, 462, 4}}},
                           {"HighScores", {{410, 526, 3}, {400, 400, 4}}},
                           {"Town", {{580, 510, 3}, to_town[0], to_town[1]}},
                           {"QuestLog", {{756, 568, 3}}},
                           {"Map", {{400, 446, 3}, {126, 34, 6}}},
                           {"FarmShop/Day3", {{208, 406, 6}, to_farm}},
                           {"Bouquets", {{430, 30, 4}}},
                           {"ShopDialog", {{682, 34, 3}, start_day}}}};
  // The bigger barrel's hint read ("Got it!"), the pointer over the first
  // pale bed: its "Buy Bed" offer lies under the barrel's balloon, which has
  // no clear place among the beds and offers.
  static const Tour barrel{
      true,
      false,
      barrel_day,
      {{"FarmShop/Day3/BarrelBalloon",
        {to_town[0], to_town[1], to_farm, {196, 315, 4}, {143, 297, 3, nullptr, true}}}},
      lesson_saves,
      confirm_barrel_balloon};
  for (const Tour* tour : {&first_shop, &still, &barrel})
    for (size_t step = 0; step < tour->steps.size(); ++step) {
      const std::string name = "Still/3D/Windowed/" + tour->steps[step].first;
      register_case(name,
                    [=](benchmark::State& state) { run_tour_case(state, name, *tour, step); });
    }
  // A busy farm day: the fourth day's farm, its creatures moving.
  static std::vector<Tour> busy;
  for (const bool three_d : {true, false})
    for (const bool full_screen : {false, true}) {
      std::vector<Act> acts = to_town;
      acts.push_back(to_farm);
      acts.push_back(start_day);
      // "Your flower box is full! ... Start the day anyway?": yes.
      acts.push_back({300, 438, 6});
      busy.push_back({three_d, full_screen, busy_day, {{"", acts}}});
    }
  // On the tests' desktop and on a 4K one, full screen and windowed side by
  // side: full screen shows the picture 3.6 times as large there.
  for (const char* screen : {screen_size, "3840x2160"})
    for (const Tour& tour : busy) {
      const std::string size = screen == std::string(screen_size) ? "" : std::string("/") + screen;
      const std::string name = std::string("BusyFarmDay/") + (tour.three_d ? "3D" : "2D") + "/" +
                               (tour.full_screen ? "FullScreen" : "Windowed") + size;
      register_case(name, [=, &tour](benchmark::State& state) {
        screen_in_use = screen;
        run_tour_case(state, name, tour, 0);
        screen_in_use = screen_size;
      });
    }
  register_case("WindowDemo/Still",
                [](benchmark::State& state) { run_window_demo_case(state, "WindowDemo/Still"); });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  register_cases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
