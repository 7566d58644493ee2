// Input dispatch of the screen layer: the cost of one mouse move offered to
// every control of five stacked screens, and of a tick that delivers a storm
// of queued moves.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/widgets/widget_manager.h"
#include "platform/clock.h"
#include "platform/window_messages.h"
#include "tandel/app.h"
#include "tandel/app_impl.h"
#include "tandel/gui/control.h"
#include "tandel/gui/screen_control.h"
#include "tandel/gui/screen_system.h"

namespace {

using namespace orvan::tandel;

class Screen : public orvan::screens::Screen {
 public:
  Screen(ScreenSystem& system, Quib::WidgetManager& manager)
      : orvan::screens::Screen(system), root(*this) {
    root.set_dimensions({800, 600});
    manager.AddWidget(root.widget());
  }
  ScreenControl root;
};

// Wants cursor events; takes nothing.
class Listener : public Control {
 public:
  EventInterest accepts_event(const events::Event& e) override {
    return dynamic_cast<const CursorEvent*>(&e) != nullptr;
  }
  EventTaken on_event(const events::Event& e) override {
    if (auto* p = dynamic_cast<const PositionEvent*>(&e)) moved += p->delta().x();
    return false;
  }
  long moved = 0;
};

// Five screens, the controls spread evenly over them in a grid.
struct Scene {
  Scene(Quib::WidgetManager& manager, ScreenSystem& system, int controls) {
    for (int s = 0; s < 5; ++s) {
      screens.push_back(std::make_unique<Screen>(system, manager));
      system.push_screen(*screens.back());
    }
    system.tick();
    for (int i = 0; i < controls; ++i) {
      auto c = std::make_unique<Listener>();
      c->set_position({(i * 37) % 760, (i * 53) % 560});
      c->set_dimensions({40, 40});
      screens[i % 5]->root.add_child(*c);
      listeners.push_back(std::move(c));
    }
  }
  ~Scene() {
    listeners.clear();
    screens.clear();
  }
  std::vector<std::unique_ptr<Screen>> screens;
  std::vector<std::unique_ptr<Listener>> listeners;
};

void BM_MouseMoveDispatch(benchmark::State& state) {
  Quib::WidgetManager manager(nullptr);
  ScreenSystem system(&manager);
  Scene scene(manager, system, static_cast<int>(state.range(0)));
  int x = 0;
  for (auto _ : state) {
    x = (x + 7) % 800;
    system.on_window_message(message::mouse_move, 0,
                             static_cast<int32_t>(platform::MakeLParam(x, 300)));
  }
  benchmark::DoNotOptimize(scene.listeners.front()->moved);
  state.SetItemsProcessed(state.iterations());
  state.counters["us_per_event"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MouseMoveDispatch)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

class BenchApp : public App {
 public:
  BenchApp() : system(widgetManager) {}
  bool is_finished() override { return false; }
  ScreenSystem* screen_system() override { return &system; }
  ScreenSystem system;
};

// 1,000 moves queued by the window procedure, delivered by one tick step.
void BM_QueuedMoveStormTick(benchmark::State& state) {
  platform::VirtualClock clock(1000);
  platform::SetVirtualClock(&clock);
  {
    auto app = std::make_unique<BenchApp>();
    app->set_update_step_ms(32);
    app->impl().screen_system = &app->system;
    app->impl().saved_window_proc = [](platform::WindowHandle, uint32_t, platform::WParam,
                                       platform::LParam) -> platform::LResult { return 0; };
    Scene scene(*app->widgetManager, app->system, static_cast<int>(state.range(0)));
    for (auto _ : state) {
      state.PauseTiming();
      for (int i = 0; i < 1000; ++i)
        app->window_proc(1, message::mouse_move, 0, platform::MakeLParam(i % 800, 300));
      clock.AdvanceMs(33);
      state.ResumeTiming();
      app->impl().tick();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["us_per_event"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1000 * 1e-6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  platform::SetVirtualClock(nullptr);
}
BENCHMARK(BM_QueuedMoveStormTick)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
