// The work under the front end on the project's data: start-up until the
// main menu has drawn its first frame ("Common" loaded during start-up, no
// logos, no minimum loading time), and the loading worker alone over the
// group "Common".
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/game_main.h"
#include "game/screens/loading_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/game_driver.h"
#include "tandel/skin/resource_manager.h"

namespace {

using orvan::velmora::testing::DataFile;

// The picture archive and the XML documents beside the program.
std::vector<DataFile> project_data(bool menu_first) {
  namespace fs = std::filesystem;
  // Names are kept relative to this folder, such as xml/ followed by the path below it, and the
  // contents are read into memory before any timing starts.
  const fs::path folder(VELMORA_DATA_DIR);
  std::vector<DataFile> files;
  std::vector<std::string> names = {"main.pak"};
  std::error_code ec;
  // The error code keeps a missing xml folder from throwing here: the iterator then equals the end
  // and only the archive is listed.
  for (fs::recursive_directory_iterator it(folder / "xml", ec), end; !ec && it != end; ++it)
    if (it->is_regular_file()) names.push_back(fs::relative(it->path(), folder).string());
  for (const std::string& name : names) {
    std::ifstream in(folder / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files.push_back({name, bytes.str()});
  }
  // Added after the files from disk, and only for the run that must reach the menu without showing
  // load progress.
  if (menu_first)
    files.push_back({"config/config.cfg.xml",
                     "<?xml version=\"1.0\"?>\n<root><debug show_load_progress=\"false\"/></root>\n"});
  return files;
}

void StartUpToTheMainMenu(benchmark::State& state) {
  orvan::velmora::entry_parts().make_first_screen = orvan::velmora::make_front_end_screen;
  orvan::velmora::testing::DriverOptions options;
  options.data = project_data(true);
  for (auto _ : state) {
    orvan::velmora::testing::GameDriver game(options);
    // The frame width stays 0 until a frame has been presented; the loop also ends if the driver
    // can't run another tick.
    while (game.frame_width() == 0 && game.run_ticks(1)) {
    }
    // The check and finish() run with the clock stopped, so they don't count as start-up time.
    state.PauseTiming();
    if (game.stack().empty() || game.stack()[0].type != "orvan::velmora::MainMenuScreen")
      state.SkipWithError("the main menu is not the first screen");
    game.finish();
    state.ResumeTiming();
  }
  // The entry parts are global, so the defaults are put back for the next benchmark.
  orvan::velmora::entry_parts() = orvan::velmora::EntryParts();
}
BENCHMARK(StartUpToTheMainMenu)->Unit(benchmark::kMillisecond)->Iterations(3);

void LoadingWorkerOverCommon(benchmark::State& state) {
  orvan::velmora::testing::DriverOptions options;
  options.data = project_data(false);
  // No first screen is queued, so no screen's own work mixes with the worker's.
  options.queue_first_screen = false;
  for (auto _ : state) {
    // Starting a program for each pass gives the worker a new resource manager, and the pause
    // keeps that start out of the result.
    state.PauseTiming();
    orvan::velmora::testing::GameDriver game(options);
    state.ResumeTiming();
    orvan::velmora::LoadingWork work;
    work.resources = game.app().resource_manager();
    // Called directly on this thread, so its result can be read from `work` as soon as it returns.
    orvan::velmora::loading_worker(work);
    state.PauseTiming();
    if (work.failed) state.SkipWithError(work.error_text.c_str());
    game.finish();
    state.ResumeTiming();
  }
}
BENCHMARK(LoadingWorkerOverCommon)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
