// The screen layer's hot paths: one mouse move offered to every control of
// five stacked screens, a tick that delivers a storm of queued moves, and
// typed skin reads over a tree of 10,000 values.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/widget_manager.h"
#include "libs/properties/property_file.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/clock.h"
#include "platform/window_messages.h"
#include "tandel/app.h"
#include "tandel/app_impl.h"
#include "tandel/controls/control.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/screen_system.h"
#include "tandel/skin/skin.h"

namespace {

using namespace orvan::tandel;

// The stacked screens of a Scene are made of this type; its root is 800 x 600 and its widget joins
// the given manager.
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
  // The cast accepts CursorEvent and whatever derives from it; for other events the result is
  // false.
  EventInterest accepts_event(const events::Event& e) override {
    return dynamic_cast<const CursorEvent*>(&e) != nullptr;
  }
  // Returning false leaves the move untaken, so it can go on to the next control. A listener that
  // took it could cut the walk short, and the benchmark would no longer measure the full one.
  EventTaken on_event(const events::Event& e) override {
    if (auto* p = dynamic_cast<const PositionEvent*>(&e)) moved += p->delta().x();
    return false;
  }
  // Gives the handler a visible effect: BM_MouseMoveDispatch hands it to DoNotOptimize.
  long moved = 0;
};

// Five screens, the controls spread evenly over them in a grid.
struct Scene {
  Scene(Quib::WidgetManager& manager, ScreenSystem& system, int controls) {
    for (int s = 0; s < 5; ++s) {
      screens.push_back(std::make_unique<Screen>(system, manager));
      system.push_screen(*screens.back());
    }
    // All five screens are pushed before this tick, and the controls join their roots after it.
    system.tick();
    for (int i = 0; i < controls; ++i) {
      auto c = std::make_unique<Listener>();
      // The remainders keep every 40 x 40 control on its screen: x is at most 759 and y at most
      // 559, so the far edges reach at most 799 and 599. Control 21, for example, lands at 777 %
      // 760 = 17 and 1113 % 560 = 553.
      c->set_position({(i * 37) % 760, (i * 53) % 560});
      c->set_dimensions({40, 40});
      screens[i % 5]->root.add_child(*c);
      listeners.push_back(std::move(c));
    }
  }
  ~Scene() {
    // The roots were given plain references to these listeners, so the listeners go while their
    // roots still exist.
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
    // 7 and 800 share no factor, so x visits all 800 columns before repeating and no two moves in
    // a row have the same position; after 798 comes 5.
    x = (x + 7) % 800;
    system.on_window_message(message::mouse_move, 0,
                             static_cast<int32_t>(platform::MakeLParam(x, 300)));
  }
  benchmark::DoNotOptimize(scene.listeners.front()->moved);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMoveDispatch)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

class BenchApp : public App {
 public:
  // widgetManager belongs to the App base, so it is constructed before system is built on it.
  BenchApp() : system(widgetManager) {}
  bool is_finished() override { return false; }
  ScreenSystem* screen_system() override { return &system; }
  ScreenSystem system;
};

// 1,000 moves queued by the window procedure, delivered by one tick step.
void BM_QueuedMoveStormTick(benchmark::State& state) {
  // The clock must outlive the app: the inner block destroys the app and scene before the clock is
  // uninstalled and goes out of scope.
  platform::VirtualClock clock(1000);
  platform::SetVirtualClock(&clock);
  {
    auto app = std::make_unique<BenchApp>();
    app->set_update_step_ms(32);
    app->impl().screen_system = &app->system;
    // Messages that the app passes on to the saved procedure end in this stub.
    app->impl().saved_window_proc = [](platform::WindowHandle, uint32_t, platform::WParam,
                                       platform::LParam) -> platform::LResult { return 0; };
    Scene scene(*app->widgetManager, app->system, static_cast<int>(state.range(0)));
    for (auto _ : state) {
      // Queuing the moves and advancing the clock stay outside the measured time. The advance of
      // 33 ms is just over the 32 ms update step, so a step is due when tick runs.
      state.PauseTiming();
      for (int i = 0; i < 1000; ++i)
        app->window_proc(1, message::mouse_move, 0, platform::MakeLParam(i % 800, 300));
      clock.AdvanceMs(33);
      state.ResumeTiming();
      app->impl().tick();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
  }
  platform::SetVirtualClock(nullptr);
}
BENCHMARK(BM_QueuedMoveStormTick)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A skin of 10,000 values in 100 groups, with its two property managers.
struct SkinScene {
  SkinScene() {
    // The process id keeps the folders of benchmark runs going on at the same time apart.
    folder =
        std::filesystem::temp_directory_path() / ("tandel_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "skin.xml").string();
    std::ofstream out(file);
    out << "<?xml version=\"1.0\"?>\n<root>\n";
    for (int g = 0; g < 100; ++g) {
      out << " <group" << g << ">\n";
      // Each value tells its place: item7 of group3 holds "7,3" and is read through the path
      // root/group3/item7.
      for (int i = 0; i < 100; ++i)
        out << "  <item" << i << " position=\"" << i << "," << g << "\"/>\n";
      out << " </group" << g << ">\n";
    }
    out << "</root>\n";
    // Closing flushes the text to disk before Skin is given the file.
    out.close();
    registry[orvan::properties::common_property_manager_id] =
        std::make_shared<TandelPropertyManager>();
    registry[orvan::properties::lang_property_manager_id] =
        std::make_shared<TandelPropertyManager>();
    // The registry is installed by address and is a member here, so the destructor has to
    // uninstall it. It is in place, with both managers, before the skin is made.
    orvan::properties::set_property_manager_registry(&registry);
    skin = std::make_unique<Skin>(nullptr, file, "en", "");
    for (int g = 0; g < 100; ++g)
      for (int i = 0; i < 100; ++i)
        paths.push_back("root/group" + std::to_string(g) + "/item" + std::to_string(i));
  }
  ~SkinScene() {
    // The skin goes first, while the registry and its file still exist.
    skin.reset();
    orvan::properties::set_property_manager_registry(nullptr);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  orvan::properties::PropertyManagerRegistry registry;
  std::unique_ptr<Skin> skin;
  std::vector<std::string> paths;
};

// Reads once every value has been registered as a property (the steady state).
void BM_SkinTypedReads(benchmark::State& state) {
  SkinScene scene;
  // This untimed pass registers all 10,000 values, so the loop below meets no first reads.
  for (const std::string& path : scene.paths) scene.skin->position(path);
  size_t i = 0;
  long sum = 0;
  for (auto _ : state) {
    sum += scene.skin->position(scene.paths[i]).x();
    i = (i + 1) % scene.paths.size();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinTypedReads);

// The first read of each value: the table look-up and the registration.
void BM_SkinFirstReads(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The inner block makes the scene's destructor run while timing is paused, and removing the
      // folder lets the next iteration build it afresh.
      SkinScene scene;
      state.ResumeTiming();
      for (const std::string& path : scene.paths) scene.skin->position(path);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
// The count is fixed because the library's own choice goes by measured time, which leaves out the
// costly rebuild in each iteration.
BENCHMARK(BM_SkinFirstReads)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
