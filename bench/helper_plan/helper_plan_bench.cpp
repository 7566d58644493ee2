// The helper's task choice on a busy farm: six bearing and thirsty plants,
// products on the ground and 30 bugs on a 33 x 41 grid. Each iteration drops
// the task and chooses again, with the path searches that takes; the
// argument picks the skills: 0 the defaults (mostly strolls), 1 every kind
// certain (the chosen task searches its goal and path).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/objects/helper.h"
#include "game/objects/helper_test_support.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace {

using namespace orvan::velmora;

void BM_HelperPlan(benchmark::State& state) {
  platform::VirtualClock clock(100000);
  platform::SetVirtualClock(&clock);
  platform::srand(17);
  {
    test::HelperTestField field;
    if (state.range(0) == 1) {
      field.set_helper_parameter("start_skill_prob", "1");
      field.set_helper_parameter("per_level_skill_prob", "0");
    }
    for (int row : {8, 20, 32})
      for (int column : {12, 24})
        field.add_ridge(column, row, {.products = 3, .plain = true, .thirsty = true});
    for (int i = 0; i < 10; ++i)
      field.add_ground_product("apple", 60.0f + 50.0f * static_cast<float>(i), 700.0f);
    for (int i = 0; i < 30; ++i)
      field.add_bug("beetle", 30.0f + 20.0f * static_cast<float>(i % 10),
                    300.0f + 40.0f * static_cast<float>(i / 10));
    Helper helper;
    helper.enter_farm(field);
    helper.position() = {320, 400};
    const long long before = helper_path_searches();
    for (auto _ : state) {
      helper.planner().clear();
      helper.planner().plan();
      benchmark::DoNotOptimize(helper.planner().current());
    }
    state.counters["searches_per_plan"] =
        benchmark::Counter(static_cast<double>(helper_path_searches() - before) /
                           static_cast<double>(state.iterations()));
    helper.leave_farm();
  }
  platform::SetVirtualClock(nullptr);
}
BENCHMARK(BM_HelperPlan)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
