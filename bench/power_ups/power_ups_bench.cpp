// One game tick of the four power-ups of a farm: their state machines, their
// animations with the pixel hit masks, and their drawing onto the field, with
// 8-frame 64 x 64 strips. The masks follow the shown frame every tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/objects/power_up_test_support.h"

namespace {

using namespace orvan::velmora;

class PowerUpField {
 public:
  PowerUpField() {
    std::vector<std::uint32_t> bits(512 * 64);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (i / 7) % 3 == 0 ? 0u : 0xFF336699u;
    w.picture.SetBits(bits.data(), 512, 64);
    w.picture.numCols = 8;
    for (const char* kind : {"altar", "neptun", "horn", "clock"}) {
      w.define_kind(kind, 1);
      // Short periods: every state and animation change happens within the run.
      for (const char* name :
           {"min_stand_time", "max_stand_time", "min_active_time", "max_active_time"})
        w.set(test::PowerUpWorld::level_node(kind, 1), name, "0.5");
    }
    w.set(test::PowerUpWorld::level_node("altar", 1), "items", "apple");
    for (PowerUpObject* power_up : w.farm().power_ups()) {
      power_up->set_level(1);
      power_up->load_level();
    }
    screen.Create(800, 600);
  }

  void tick(float dt) {
    Quib::Graphics graphics(&screen);
    for (PowerUpObject* power_up : w.farm().power_ups()) {
      power_up->step(dt);
      power_up->update(dt);
      power_up->draw(graphics);
      if (power_up->state() == "active") power_up->on_click(power_up->animation_position());
    }
  }

  test::PowerUpWorld w;
  Quib::MemoryImage screen;
};

void BM_FourPowerUpsTick(benchmark::State& state) {
  PowerUpField field;
  for (auto _ : state) {
    field.tick(0.033f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FourPowerUpsTick);

}  // namespace

BENCHMARK_MAIN();
