// The farm shop on the project's data: a whole shop frame over the first
// farm with every panel of its items shown, and the scaled snapshot the
// popup's grow animation draws per frame (a 400x300 popup).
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
#include "game/objects/come_up_control_from_point_controller.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/game_driver.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "tandel/controls/basic_screen.h"

namespace {

using namespace orvan::velmora;

// The real program with the farm shop of location_1 on top.
struct RunningShop : bench::RunningGame {
  RunningShop()
      : RunningGame("location_1", [](GameSession& session) { return std::make_shared<ShopScreenFarm>(session, [] {}); }) {
    settle();
  }
  ShopScreenFarm& shop() const { return static_cast<ShopScreenFarm&>(*screen); }
};

// The shop screen's controls drawn into the 800x600 frame: the farm, the
// items, their panels, the balloons, the stats panel, the dial, the buttons.
void ShopFrame(benchmark::State& state) {
  RunningShop run;
  Quib::MemoryImage canvas;
  canvas.Create(800, 600);
  for (auto _ : state) {
    Quib::Graphics g(&canvas);
    run.shop().shop_view().update(0.033f);
    run.shop().control().draw_to(g, 0, 0);
  }
}
BENCHMARK(ShopFrame)->Unit(benchmark::kMicrosecond);

// One frame of the grow animation: the popup's 400x300 snapshot drawn
// scaled from the click point.
void PopupSnapshot(benchmark::State& state) {
  RunningShop run;
  auto snapshot = std::make_shared<Quib::MemoryImage>();
  snapshot->Create(400, 300);
  snapshot->Clear();
  Quib::MemoryImage canvas;
  canvas.Create(800, 600);
  Quib::Graphics g(&canvas);
  ComeUpControlFromPointController grow(snapshot, {100, 100}, {200, 150}, {400, 300}, 1000.0f,
                                        nullptr, &run.shop().shop_view(), false);
  grow.update(500.0f);
  for (auto _ : state) grow.draw(g);
}
BENCHMARK(PopupSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
