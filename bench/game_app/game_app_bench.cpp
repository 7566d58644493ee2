// How long the game takes to start: from nothing to its first presented
// frame, headless in this process on the project's data, and as a program
// under a display until its window shows; with the resident memory after
// start-up. Goals: under 1 s and under 150 MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/app/app.h"
#include "game/testing/game_driver.h"
#include "platform/headless/headless_window_backend.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/xvfb_display.h"

extern char** environ;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Resident memory of this process in MB.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The project's data: the two archives built beside the program.
std::vector<orvan::velmora::testing::DataFile> project_data() {
  std::vector<orvan::velmora::testing::DataFile> files;
  for (const char* name : {"xml.pak", "main.pak"}) {
    std::string bytes = read_file(std::string(VELMORA_DATA_DIR) + "/" + name);
    if (!bytes.empty()) files.push_back({name, std::move(bytes)});
  }
  return files;
}

void StartUpToFirstFrameHeadless(benchmark::State& state) {
  orvan::velmora::testing::DriverOptions options;
  options.data = project_data();
  if (options.data.empty()) {
    state.SkipWithError("the game's data is not built");
    return;
  }
  double rss = 0;
  for (auto _ : state) {
    orvan::velmora::testing::GameDriver game(options);
    while (game.frame_width() == 0 && game.run_ticks(1)) {
    }
    state.PauseTiming();
    rss = resident_mb();
    game.finish();
    state.ResumeTiming();
  }
  state.counters["resident_MB"] = rss;
}
BENCHMARK(StartUpToFirstFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program under a display (a private Xvfb when none is set), until its
// window is shown; it is then told to stop.
void StartUpToWindowUnderDisplay(benchmark::State& state) {
  platform::test_support::XvfbDisplay display;
  if (display.Display().empty()) {
    state.SkipWithError(("needs a display: " + display.Reason()).c_str());
    return;
  }
  platform::test_support::TempFolder user("velmora-bench");
  std::vector<std::string> env = {"XDG_DATA_HOME=" + user.Path(), "XDG_RUNTIME_DIR=" + user.Path(),
                                  "SDL_AUDIODRIVER=dummy"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_", 0) != 0 && entry.rfind("VELMORA_HEADLESS=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = VELMORA_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      state.SkipWithError("the program does not start");
      return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (platform::test_support::XvfbDisplay::Run(
               "xdotool search --onlyvisible --name Velmora > /dev/null 2>&1") != 0 &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.PauseTiming();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(StartUpToWindowUnderDisplay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
