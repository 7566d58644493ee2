// The field's bug tick with 10, 50 and 100 bugs walking to and eating plants
// on a 33 x 41 grid; one target choice with its path searches; and loading a kind's creature images
// with the three mirrored strips of 1024 x 128.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/objects/bug.h"
#include "game/objects/bug_test_support.h"
#include "game/objects/creature_image_set.h"
#include "platform/random.h"

namespace {

using namespace orvan::velmora;
using test::BugField;

// Puts six plants on the grid, at columns 12 and 24 of rows 8, 20 and 32.
void add_plants(BugField& field) {
  for (int row : {8, 20, 32})
    for (int column : {12, 24}) field.add_ridge(column, row, 60, 40, test::plant_of(1e9f));
}

void BM_BugTick(benchmark::State& state) {
  platform::srand(11);
  BugField field;
  field.set_bug("beetle", {{"speed", "80"}, {"obst_radius", "5"}});
  add_plants(field);
  std::vector<std::unique_ptr<Bug>> bugs;
  // Eight bugs to a row, 20 apart: i = 10 starts at (40, 20). The field is declared before the
  // bugs, so it is destroyed after them.
  for (int i = 0; i < state.range(0); ++i) {
    auto bug = std::make_unique<Bug>(
        "beetle",
        orvan::math::Vector2<float>(static_cast<float>(i % 8 * 20), static_cast<float>(i / 8 * 20)),
        field);
    bug->init();
    bugs.push_back(std::move(bug));
  }
  // One pass ticks all the bugs once, so the time is for the whole group and not for one bug. The
  // bugs keep their state between passes.
  for (auto _ : state) {
    for (auto& bug : bugs) bug->tick(0.02f);
  }
}
BENCHMARK(BM_BugTick)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ChooseTarget(benchmark::State& state) {
  platform::srand(5);
  BugField field;
  field.set_bug("beetle", {{"obst_radius", "5"}});
  add_plants(field);
  Bug bug("beetle", orvan::math::Vector2<float>(20.0f, 400.0f), field);
  bug.init();
  long long searches = 0;
  for (auto _ : state) {
    // The bug is never ticked, so each choice is made from the same starting place.
    bug.mover().choose_target();
    searches += bug.mover().path_searches();
  }
  // The sum over all passes is divided by the number of passes, giving the average per choice.
  state.counters["path_searches"] =
      benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChooseTarget)->Unit(benchmark::kMicrosecond);

void BM_LoadCreatureImages(benchmark::State& state) {
  std::vector<std::uint32_t> bits(1024 * 128, 0xFF336699u);
  Quib::MemoryImage strip;
  strip.SetBits(bits.data(), 1024, 128);
  BugField field;  // the property tree for the frame grids
  // Answers any request with the same strip, whatever the names. It holds a reference to a local,
  // so it must be removed before this function returns.
  CreatureImages::set_image_lookup(
      [&strip](const std::string&, const std::string&) { return &strip; });
  int kind = 0;
  for (auto _ : state) {
    CreatureImages set("move");
    // A new set and a new kind name, kind0 and then kind1, on each pass keep an earlier result
    // from being found by name.
    benchmark::DoNotOptimize(set.images("kind" + std::to_string(kind++), "folder"));
  }
  // Clears the static lookup while the strip it refers to still exists.
  CreatureImages::set_image_lookup(nullptr);
}
BENCHMARK(BM_LoadCreatureImages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
