// The bouquets screen on the project's data: one whole frame (background,
// four orders, 40 flowers in the basket, the sell panel, the stats panel and
// the helper's plate) and one logic tick with a flower in flight.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/objects/bouquet_items.h"
#include "game/objects/product.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/built_data.h"
#include "game/testing/game_driver.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/hint_queue.h"
#include "game/world/user.h"

namespace {

using namespace orvan::velmora;
using orvan::velmora::testing::DataFile;

std::vector<DataFile> project_data() {
  std::vector<DataFile> files = testing::built_data_files({"xml", "data/fonts"});
  files.push_back(testing::quiet_loading_config());
  return files;
}

// The real program with the bouquets screen of location_2 on top and 40
// flowers of five kinds in the basket.
struct RunningBouquets {
  RunningBouquets() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    entry_parts().make_session = [](App& app) -> std::shared_ptr<void> {
      return std::make_shared<GameSession>(&app, profiles_folder());
    };
    testing::DriverOptions options;
    options.data = project_data();
    options.after_start_up = [](App&) {
      GameSession::instance()->set_user(std::make_shared<User>("Ann", "ann"));
    };
    driver = std::make_unique<testing::GameDriver>(options);
    (void)driver->run_to_tick(2);
    GameSession& session = *GameSession::instance();
    session.saved_slots()->new_game("adventure");
    game = session.game();
    game->set_location("location_2");
    game->hint_queue().set_enabled(false);
    const char* kinds[] = {"daisy", "tulip", "bellflower", "sunflower", "rose"};
    for (int i = 0; i < 40; ++i) {
      auto product = std::make_shared<Product>();
      product->set_name(kinds[i % 5]);
      game->add_item(product);
    }
    driver->at(3, [this, &session] {
      screen = std::make_shared<BouquetsScreen>(session);
      session.app()->farm_screen_system().push_screen(*screen);
    });
    (void)driver->run_to_tick(15);
  }
  ~RunningBouquets() {
    // The game holds the hint screens it showed: it goes before the program.
    screen.reset();
    game.reset();
    driver.reset();
    entry_parts() = EntryParts();
  }
  std::unique_ptr<testing::GameDriver> driver;
  std::shared_ptr<Game> game;
  std::shared_ptr<BouquetsScreen> screen;
};

// The screen's whole 800x600 frame: its overlay and every control.
void BouquetsFrame(benchmark::State& state) {
  RunningBouquets run;
  Quib::MemoryImage canvas;
  canvas.Create(800, 600);
  state.counters["basket"] = static_cast<double>(run.screen->basket().loose_items().size());
  for (auto _ : state) {
    Quib::Graphics g(&canvas);
    run.screen->draw_overlay(g);
    run.screen->control().draw_to(g, 0, 0);
  }
}
BENCHMARK(BouquetsFrame)->Unit(benchmark::kMillisecond);

// One logic tick of the input handler while a flower flies into an order
// (held at the start of its flight, so it never lands).
void BouquetsFlightTick(benchmark::State& state) {
  RunningBouquets run;
  Farm& farm = *run.game->current_farm();
  auto& handler = run.screen->input_handler();
  bool started = false;
  for (const auto& order : farm.bouquets())
    for (int j = 0; order && j < order->flower_count() && !started; ++j)
      started = handler.fill_slot(order.get(), j);
  if (!started) state.SkipWithError("no flower fits an order");
  for (auto _ : state) handler.tick(0.0f);
}
BENCHMARK(BouquetsFlightTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
