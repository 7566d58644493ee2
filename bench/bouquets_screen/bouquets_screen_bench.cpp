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

#include "bench/support/running_game.h"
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
#include "game/testing/game_driver.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/hint_queue.h"
#include "game/world/user.h"

namespace {

using namespace orvan::velmora;

// The real program with the bouquets screen of location_2 on top and 40
// flowers of five kinds in the basket.
struct RunningBouquets : bench::RunningGame {
  RunningBouquets()
      : RunningGame("location_2", [](GameSession& session) { return std::make_shared<BouquetsScreen>(session); }) {
    game->hint_queue().set_enabled(false);
    const char* kinds[] = {"daisy", "tulip", "bellflower", "sunflower", "rose"};
    for (int i = 0; i < 40; ++i) {
      auto product = std::make_shared<Product>();
      product->set_name(kinds[i % 5]);
      game->add_item(product);
    }
    settle();
  }
  BouquetsScreen& bouquets() const { return static_cast<BouquetsScreen&>(*screen); }
};

// The screen's whole 800x600 frame: its overlay and every control.
void BouquetsFrame(benchmark::State& state) {
  RunningBouquets run;
  Quib::MemoryImage canvas;
  canvas.Create(800, 600);
  state.counters["basket"] = static_cast<double>(run.bouquets().basket().loose_items().size());
  for (auto _ : state) {
    Quib::Graphics g(&canvas);
    run.bouquets().draw_overlay(g);
    run.bouquets().control().draw_to(g, 0, 0);
  }
}
BENCHMARK(BouquetsFrame)->Unit(benchmark::kMillisecond);

// One logic tick of the input handler while a flower flies into an order
// (held at the start of its flight, so it never lands).
void BouquetsFlightTick(benchmark::State& state) {
  RunningBouquets run;
  Farm& farm = *run.game->current_farm();
  auto& handler = run.bouquets().input_handler();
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
