// What the main loop costs: the processor time of one idle second on the real
// clock (the loop waits for the next message until the next update is due,
// beside the same loop sleeping inside the timed pass instead), and 100
// updates with an empty widget tree under the virtual clock. An idle window
// should take well under 2 % of a core (20 ms per second).
#include <benchmark/benchmark.h>
#include <time.h>

#include "framework/app/quib_app_base.h"
#include "platform/clock.h"
#include "platform/headless/headless_window_backend.h"

namespace {

double ProcessCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The same machine, allowed to sleep where it would wait.
class SleepingApp : public Quib::QuibAppBase {
 public:
  bool UpdateTimed(bool) override { return QuibAppBase::UpdateTimed(true); }
};

// One second of wall time in the loop with nothing to do; the counter is the
// processor time it took, in milliseconds per second.
template <class App>
void IdleSecond(benchmark::State& state) {
  platform::headless::ScopedHeadlessWindows windows;
  App app;
  app.loadingThreadFinished = true;
  app.UpdateGate();
  double cpu = 0;
  for (auto _ : state) {
    const double cpu0 = ProcessCpuSeconds();
    const uint64_t end = platform::TickCountMs() + 1000;
    while (platform::TickCountMs() < end) app.RunOneStep(nullptr);
    cpu += ProcessCpuSeconds() - cpu0;
  }
  state.counters["cpu_ms_per_idle_s"] = cpu * 1000 / static_cast<double>(state.iterations());
  state.counters["updates"] = app.updateCount;
}

void BM_IdleSecondWaitingForMessages(benchmark::State& state) {
  IdleSecond<Quib::QuibAppBase>(state);
}
void BM_IdleSecondSleepingInTheTimedPass(benchmark::State& state) {
  IdleSecond<SleepingApp>(state);
}
BENCHMARK(BM_IdleSecondWaitingForMessages)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_IdleSecondSleepingInTheTimedPass)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 100 updates through the whole machine: 1000 virtual milliseconds of steps.
void BM_HundredUpdatesThroughTheLoop(benchmark::State& state) {
  platform::headless::ScopedHeadlessWindows windows;
  platform::VirtualClock clock(100000);
  platform::SetVirtualClock(&clock);
  {
    Quib::QuibAppBase app;
    app.loadingThreadFinished = true;
    app.UpdateGate();
    app.ClearUpdateBacklog(false);
    for (auto _ : state) {
      const int target = app.updateCount + 100;
      while (app.updateCount < target) {
        app.RunOneStep(nullptr);
        clock.AdvanceUs(500);
      }
    }
  }
  platform::SetVirtualClock(nullptr);
}
BENCHMARK(BM_HundredUpdatesThroughTheLoop)->Unit(benchmark::kMicrosecond);

// 100 updates alone.
void BM_HundredUpdateTicks(benchmark::State& state) {
  Quib::QuibAppBase app;
  for (auto _ : state)
    for (int i = 0; i < 100; ++i) app.UpdateTick();
}
BENCHMARK(BM_HundredUpdateTicks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
