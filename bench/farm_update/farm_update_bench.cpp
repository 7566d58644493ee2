// One farm tick on a busy field (12 ridges with plants, 30 bugs, 10
// products lying on the field, 5 flying effects) against the 33 ms game
// tick, and the cursor question the field asks on every mouse move.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/objects/bug.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/farm_test_support.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/ridge.h"
#include "platform/random.h"

namespace {

using namespace orvan::velmora;

// Sets up the whole field in its constructor and owns the world that holds it, so a benchmark must
// keep its BusyFarm alive for as long as it uses the farm reference.
class BusyFarm {
 public:
  BusyFarm() {
    // A fixed seed starts the random sequence at the same point for each run, so timings can be
    // compared.
    platform::srand(7);
    ProductOnVegetation::install();
    world.set_property("root/vegetations/rose", "hunger_min", "100000");
    // Equal lower and upper bounds leave no spread in the hunger value between plants.
    world.set_property("root/vegetations/rose", "hunger_max", "100000");
    world.set_property("root/vegetations/rose/nodes", "nodes_count", "3");
    world.set_property("root/vegetations/rose/products", "available_products", "1");
    world.set_property("root/vegetations/rose/products/product_1", "product", "apple");
    world.set_property("root/bugs/beetle", "attack", "0");
    world.set_property("root/bugs/beetle", "life", "1000");
    world.three_d = true;
    Farm& farm = *world.farm;
    farm.set_ridges(0, 0);
    for (int i = 0; i < 12; ++i) {
      const std::string path = "root/bench/ridge_" + std::to_string(i);
      // Four ridges to a row: i = 5 is column 1 of row 1, at 60 + 170 = 230 and 120 + 140 = 260.
      world.set_property(path, "position",
                         std::to_string(60 + i % 4 * 170) + "; " + std::to_string(120 + i / 4 * 140));
      auto ridge = std::make_shared<Ridge>(orvan::math::Point2<int>(0, 0),
                                           orvan::math::Dimensions2<int>(50, 50),
                                           std::make_shared<Obstacle>(), path);
      ridge->bind_properties(&farm, &farm.way_map(), "location_1");
      ridge->set_installed(true);
      farm.ridges().push_back(ridge);
      auto plant = std::make_shared<Vegetation>();
      plant->set_name("rose");
      plant->set_ridge(ridge.get());
      ridge->set_vegetation(plant);
      if (plant->products()) plant->products()->grow("");
    }
    // Ten bugs to a row in three rows: i = 23 starts at 30 + 3 * 75 = 255, 40 + 2 * 200 = 440.
    for (int i = 0; i < 30; ++i) farm.add_bug("beetle", {30 + i % 10 * 75, 40 + i / 10 * 200});
    for (int i = 0; i < 10; ++i) {
      auto product = std::make_shared<Product>();
      product->set_name("apple");
      const orvan::math::Point2<int> at(100 + i * 60, 560);
      farm.add_flying_product(FlyingProduct(farm.way_map().add_object(at, 20), nullptr, product, nullptr));
    }
    for (int i = 0; i < 5; ++i) farm.show_water_effect_2({100.0f * static_cast<float>(i), 300.0f});
  }
  // The products maker is set through a free function, not held by this object, so an empty one is
  // put back for whatever runs next.
  ~BusyFarm() { orvan::velmora::set_vegetation_products_maker({}); }

  // Members are initialised before the constructor body runs, so the farm is there for the setup
  // above.
  test::FarmWorld world{ITEM_DATA_DIR, TESTDATA_DIR "/farm_long_day.xml"};
};

void BM_FarmUpdate(benchmark::State& state) {
  BusyFarm busy;
  Farm& farm = *busy.world.farm;
  // One farm is used for all passes, so each tick goes on from the state the last one left.
  for (auto _ : state) farm.update(0.033f);
  // Read after the loop, these counts show how much of the load was still there at the end of the
  // run.
  state.counters["bugs"] = static_cast<double>(farm.bugs().size());
  state.counters["effects"] = static_cast<double>(farm.effects().size());
}
BENCHMARK(BM_FarmUpdate)->Unit(benchmark::kMicrosecond);

void BM_CursorKindAt(benchmark::State& state) {
  BusyFarm busy;
  Farm& farm = *busy.world.farm;
  int x = 0;
  for (auto _ : state) {
    // Sweeps the field, mostly over empty ground as the mouse mostly is.
    benchmark::DoNotOptimize(farm.cursor_kind_at({x % 800, (x * 7) % 600}));
    // Both coordinates wrap inside 800x600: the eleventh pass has x = 130 and asks at y = 910 %
    // 600 = 310.
    x += 13;
  }
}
BENCHMARK(BM_CursorKindAt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
