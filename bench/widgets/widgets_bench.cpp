// The widget tree's per-frame work: the update walk, drawing the dirty
// widgets into an 800 x 600 screen image, and marking many widgets dirty.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"

namespace {

using namespace Quib;

class FilledWidget : public Widget {
 public:
  uint32_t fill = 0xFF808080;
  int updates = 0;
  void Update() override {
    Widget::Update();
    ++updates;
  }
  void Draw(Graphics* g) override {
    g->SetColor(Color(fill));
    g->FillRect(0, 0, width, height);
  }
};

// Layout 0: a grid of 40 x 40 cells that do not overlap (20 x 15 fill the
// screen); layout 1: 60 x 50 widgets at scattered positions, overlapping.
struct Screen {
  MemoryImage image{nullptr};
  WidgetManager manager{nullptr};
  std::vector<std::unique_ptr<FilledWidget>> widgets;

  Screen(int count, int layout) {
    std::vector<uint32_t> pixels(800 * 600, 0xFF000000);
    image.SetBits(pixels.data(), 800, 600, true);
    manager.screenImage = &image;
    manager.SetMouseRemap(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
      auto w = std::make_unique<FilledWidget>();
      if (layout == 0) {
        w->Resize((i % 20) * 40, (i / 20 % 15) * 40, 40, 40);
      } else {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 740);
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % 550);
        w->Resize(x, y, 60, 50);
      }
      w->fill = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
      manager.AddWidget(w.get());
      widgets.push_back(std::move(w));
    }
    manager.DrawScreen();
  }
  ~Screen() { manager.RemoveAllWidgets(); }
};

void BM_UpdateFrame(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(screen.manager.UpdateFrame());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateFrame)->Args({300, 0})->Args({300, 1});

// 20 widgets marked dirty per frame (a different 20 each frame), then drawn.
void BM_DrawScreen(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  size_t next = 0;
  int64_t drawn = 0;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      screen.widgets[next]->MarkDirty();
      next = (next + 7) % screen.widgets.size();
    }
    for (Widget* w : screen.manager.widgets) drawn += w->dirty ? 1 : 0;
    benchmark::DoNotOptimize(screen.manager.DrawScreen());
  }
  state.counters["drawn/frame"] =
      benchmark::Counter(static_cast<double>(drawn) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DrawScreen)->Args({300, 0})->Args({300, 1});

void ClearDirty(WidgetManager& manager) {
  manager.dirty = false;
  for (Widget* w : manager.widgets) w->dirty = false;
}

// The manager marks its whole tree.
void BM_MarkAllDirty(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    screen.manager.MarkAllDirty();
    ClearDirty(screen.manager);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MarkAllDirty)->Args({300, 0})->Args({300, 1})->Args({1000, 1});

// Every widget marks itself, bottom to top: each marking walks the siblings
// above it.
void BM_MarkEachDirty(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    for (auto& w : screen.widgets) w->MarkDirty();
    ClearDirty(screen.manager);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MarkEachDirty)->Args({300, 0})->Args({300, 1})->Args({1000, 1});

// Hiding and showing one low widget: marking the full area walks down and up.
void BM_HideShow(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Widget* low = screen.widgets[screen.widgets.size() / 10].get();
  for (auto _ : state) {
    low->SetVisible(false);
    low->SetVisible(true);
    ClearDirty(screen.manager);
  }
}
BENCHMARK(BM_HideShow)->Args({300, 0})->Args({300, 1});

}  // namespace

BENCHMARK_MAIN();
