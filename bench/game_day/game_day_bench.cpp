// The whole game over a busy farm day, the real program on the project's
// data with the headless window back end: the processor time one second of
// play takes at 100 updates and 100 frames a second, in 3-D and in 2-D mode
// (goal: under 10 % of one core), the resident memory meanwhile (goal: under
// 150 MB), and the start-up to the first presented frame.
#include <benchmark/benchmark.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ddimage/dd_interface.h"
#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/controls/farm_screen_controls.h"
#include "game/objects/bug.h"
#include "game/objects/vegetation.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/built_data.h"
#include "game/testing/game_driver.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/hint_queue.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "platform/clock.h"
#include "platform/ddraw.h"
#include "platform/headless/headless_display_window.h"
#include "platform/headless/headless_window_backend.h"

namespace {

using namespace orvan::velmora;
using orvan::velmora::testing::DataFile;

// The project's data; `menu_first`: "Common" is loaded during start-up,
// without the logos and their loading screen.
std::vector<DataFile> project_data(bool acceleration, bool menu_first) {
  std::vector<DataFile> files = testing::built_data_files({"xml", "data/fonts"});
  if (menu_first) files.push_back(testing::quiet_loading_config());
  files.push_back(testing::acceleration_config(acceleration));
  return files;
}

// VmRSS and VmHWM of this process, in MB.
struct Memory {
  double resident = 0;
  double peak = 0;
};
Memory memory() {
  Memory m;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.resident = std::stod(line.substr(6)) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stod(line.substr(6)) / 1024.0;
  }
  return m;
}

// Processor time of the whole process, in seconds.
double process_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double virtual_seconds() {
  return static_cast<double>(platform::GetVirtualClock()->NowUs()) * 1e-6;
}

void use_program_entry() {
  entry_parts() = EntryParts();
  entry_parts().make_first_screen = make_front_end_screen;
  entry_parts().make_session = [](App& app) -> std::shared_ptr<void> {
    return std::make_shared<GameSession>(&app, profiles_folder());
  };
}

// The driver's headless display refreshes at 60 Hz (its flips wait for
// that); the machine becomes a 100 Hz one with the display's state kept, and
// the started program's display takes the new rate: a frame a 10 ms update.
void use_100_hz_display(App& app) {
  platform::DisplaySystem& system = platform::DisplaySystem::Get();
  platform::DisplayMachine machine = system.Machine();
  machine.monitorFrequency = 100;
  const int width = system.ScreenWidth();
  const int height = system.ScreenHeight();
  const platform::PixelFormat format = system.ScreenFormat();
  const bool changed = system.ModeChanged();
  const bool primary = system.primaryExists;
  const uint32_t used = machine.videoMemory - system.FreeVideoMemory();
  system.Reset(machine);
  system.SetScreen(width, height, format, changed);
  system.primaryExists = primary;
  (void)system.TakeVideoMemory(used);
  if (app.ddInterface != nullptr) {
    app.ddInterface->refreshRate = 100;
    app.ddInterface->framePeriod = 10;
  }
  app.refreshRate = 100;
}

const char* const plants[] = {"daisy_3", "bellflower_4", "tulip_2", "rose_1", "sunflower_3"};
const char* const bugs[] = {"snail", "caterpillar", "ladybug"};
constexpr size_t busy_bugs = 15;

// The real program on the first farm's day: every ridge installed and
// planted, fifteen bugs on the field kept coming, a mouse moving over it.
class BusyDay {
 public:
  explicit BusyDay(bool acceleration) {
    use_program_entry();
    install_farm_screen_controls();
    testing::DriverOptions options;
    options.data = project_data(acceleration, true);
    options.after_start_up = [](App& app) {
      use_100_hz_display(app);
      GameSession::instance()->set_user(std::make_shared<User>("Ann", "ann"));
    };
    driver_ = std::make_unique<testing::GameDriver>(options);
    (void)driver_->run_to_tick(2);
    GameSession& session = *GameSession::instance();
    session.saved_slots()->new_game("adventure");
    game_ = session.game();
    // A player past the first days: no hints over the field.
    game_->hint_queue().set_enabled(false);
    game_->set_location("location_1");
    farm_ = game_->enter_current_farm();
    farm_->start_new_day();
    game_->finish_day();
    farm_->install_well("pail_1", 12, 10, 6, 28);
    const size_t ridges =
        farm_->ridges().size() + farm_->spare_ridges().size() + farm_->uninstalled_ridges().size();
    farm_->set_ridges(static_cast<int>(ridges), 0);
    for (size_t i = 0; i < ridges; ++i) (void)farm_->add_vegetation(make_plant_item(plants[i % 5]));
    driver_->at(3, [this, &session] {
      screen_ = std::make_shared<GameScreen>(session);
      session.app()->farm_screen_system().push_screen(*screen_);
    });
    (void)driver_->run_to_tick(5);
    for (int i = 0; i < 2000 && is_level_loading(); ++i) (void)driver_->run_ticks(1);
    ok_ = screen_ != nullptr && farm_->hud() != nullptr && !driver_->ended();
  }
  ~BusyDay() {
    // The game's screens (hints) go before the screen system.
    screen_.reset();
    farm_.reset();
    game_.reset();
    driver_.reset();
    entry_parts() = EntryParts();
  }

  bool ok() const { return ok_ && !driver_->ended() && !screen_->day_over(); }

  // A second of play on the program's clock: the mouse crosses the field,
  // bugs come back to fifteen.
  bool play_second() {
    while (farm_->bugs().size() < busy_bugs) {
      const int n = static_cast<int>(added_++);
      (void)farm_->add_bug(bugs[n % 3], {40 + n * 97 % 720, 260 + n * 53 % 280});
    }
    const double end = virtual_seconds() + 1.0;
    while (virtual_seconds() < end) {
      const int step = moves_++;
      driver_->move_at(driver_->tick() + 1, 60 + step * 37 % 680, 250 + step * 23 % 300);
      if (!driver_->run_ticks(3)) return false;
    }
    return ok();
  }

  int updates() { return driver_->app().updateCount; }
  uint64_t ticks() const { return driver_->tick(); }
  int frames() {
    const auto* window = driver_->windows().Find(driver_->app().mainWindow);
    return window != nullptr && window->display ? window->display->PresentCount() : 0;
  }
  size_t bug_count() const { return farm_->bugs().size(); }
  size_t plant_count() const {
    size_t n = 0;
    for (const auto& ridge : farm_->ridges()) n += ridge->vegetation() != nullptr ? 1 : 0;
    return n;
  }

 private:
  std::unique_ptr<testing::GameDriver> driver_;
  std::shared_ptr<Game> game_;
  std::shared_ptr<Farm> farm_;
  std::shared_ptr<GameScreen> screen_;
  bool ok_ = false;
  size_t added_ = 0;
  int moves_ = 0;
};

// One iteration: one second of play. "core_percent" is the processor time
// of the whole process over the played time.
void BusyFarmDaySecond(benchmark::State& state) {
  const bool acceleration = state.range(0) != 0;
  BusyDay day(acceleration);
  if (!day.ok()) {
    state.SkipWithError("no farm day");
    return;
  }
  // The day's first seconds: everything loaded and on the field.
  for (int i = 0; i < 3; ++i) (void)day.play_second();
  const int updates = day.updates();
  const int frames = day.frames();
  const uint64_t ticks = day.ticks();
  const double played = virtual_seconds();
  const double cpu = process_seconds();
  size_t bugs_seen = 0;
  for (auto _ : state) {
    if (!day.play_second()) {
      state.SkipWithError("the day ended");
      break;
    }
    bugs_seen += day.bug_count();
  }
  const double seconds = virtual_seconds() - played;
  const Memory m = memory();
  state.counters["core_percent"] = seconds > 0 ? 100.0 * (process_seconds() - cpu) / seconds : 0;
  state.counters["updates_per_s"] = seconds > 0 ? (day.updates() - updates) / seconds : 0;
  // Frames presented: a frame with nothing changed is not presented again.
  state.counters["frames_per_s"] = seconds > 0 ? (day.frames() - frames) / seconds : 0;
  state.counters["ticks_per_s"] =
      seconds > 0 ? static_cast<double>(day.ticks() - ticks) / seconds : 0;
  state.counters["plants"] = static_cast<double>(day.plant_count());
  state.counters["bugs"] =
      state.iterations() > 0 ? static_cast<double>(bugs_seen) / state.iterations() : 0;
  state.counters["resident_MB"] = m.resident;
  state.counters["peak_MB"] = m.peak;
  state.SetLabel(acceleration ? "3-D" : "2-D");
}
BENCHMARK(BusyFarmDaySecond)->Arg(1)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);

// The program as it starts for a player: its logos screen first, on the
// project's data, until the first frame is presented.
void StartUpToFirstFrame(benchmark::State& state) {
  use_program_entry();
  testing::DriverOptions options;
  options.data = project_data(true, false);
  Memory m;
  double cpu = 0;
  for (auto _ : state) {
    const double started = process_seconds();
    auto driver = std::make_unique<testing::GameDriver>(options);
    while (driver->frame_width() == 0 && driver->run_ticks(1)) {
    }
    state.PauseTiming();
    cpu += process_seconds() - started;
    if (driver->frame_width() == 0) state.SkipWithError("no frame");
    m = memory();
    driver.reset();
    state.ResumeTiming();
  }
  // All threads' processor time (the logos' loading runs beside the loop).
  state.counters["process_cpu_ms"] =
      state.iterations() > 0 ? 1000.0 * cpu / static_cast<double>(state.iterations()) : 0;
  state.counters["resident_MB"] = m.resident;
  entry_parts() = EntryParts();
}
BENCHMARK(StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
