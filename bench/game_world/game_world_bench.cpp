// Route searches on the farm's walk grid (33 x 41 nodes, 30% of them
// blocked): searches per second and heap allocations per search. The farm
// searches whenever a creature or the helper picks a new target, so many
// searches can fall into one tick.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "game/world/change_capacity_object.h"
#include "game/world/farm.h"
#include "libs/config/xml_document.h"
#include "game/world/way_map.h"
#include "platform/random.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// The counting replacement pairs malloc with free; the compiler cannot see
// that every operator delete here meets memory of this operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using orvan::velmora::WayMap;

struct Field {
  WayMap grid;
  std::vector<WayMap::NodeIndex> free_nodes;
};

Field make_field(unsigned seed) {
  Field field;
  field.grid.resize(800, 600, 25, 15);
  platform::srand(seed);
  for (int c = 0; c < field.grid.columns(); ++c) {
    for (int r = 0; r < field.grid.rows(); ++r) {
      if (platform::rand() % 100 < 30) {
        field.grid.mark_rect(field.grid.cell_to_point(c, r), orvan::math::Dimensions2<int>(0, 0));
      } else {
        field.free_nodes.push_back({c, r});
      }
    }
  }
  return field;
}

void BM_FindPath(benchmark::State& state) {
  const Field field = make_field(7);
  WayMap::Path path;
  std::size_t next = 0;
  long long found = 0;
  const long long before = allocations.load();
  for (auto _ : state) {
    const auto& from = field.free_nodes[next % field.free_nodes.size()];
    const auto& to = field.free_nodes[(next * 7919 + 13) % field.free_nodes.size()];
    ++next;
    found += WayMap::find_path(path, field.grid, from, to);
    benchmark::DoNotOptimize(path.data());
  }
  const long long made = allocations.load() - before;
  state.counters["searches"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["allocs/search"] =
      static_cast<double>(made) / static_cast<double>(state.iterations());
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindPath);

// A fresh path vector per search, as a caller that keeps none would do.
void BM_FindPathFreshList(benchmark::State& state) {
  const Field field = make_field(7);
  std::size_t next = 0;
  const long long before = allocations.load();
  for (auto _ : state) {
    const auto& from = field.free_nodes[next % field.free_nodes.size()];
    const auto& to = field.free_nodes[(next * 7919 + 13) % field.free_nodes.size()];
    ++next;
    WayMap::Path path;
    benchmark::DoNotOptimize(WayMap::find_path(path, field.grid, from, to));
  }
  state.counters["searches"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["allocs/search"] = static_cast<double>(allocations.load() - before) /
                                    static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindPathFreshList);

// A storage indicator recomposed for a new fill: 64 x 64 content and mask.
void BM_ComposeIndicator(benchmark::State& state) {
  Quib::MemoryImage content, mask;
  content.Create(64, 64);
  mask.Create(64, 64);
  for (int i = 0; i < 64 * 64; ++i) {
    content.GetBits()[i] = 0x80000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    mask.GetBits()[i] = static_cast<std::uint32_t>((i * 7) & 0xFF) << 24;
  }
  orvan::velmora::ChangeCapacityObject indicator(nullptr, &content, &mask, 64);
  float progress = 0;
  for (auto _ : state) {
    progress = progress >= 1 ? 0.01f : progress + 0.01f;
    indicator.set_progress(progress);
    benchmark::DoNotOptimize(indicator.composed());
  }
  state.counters["composes"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeIndicator);

// A new farm set up from its location: walk grid, obstacles, storages with
// their first levels, ridges from their (absent) property groups.
void BM_NewFarm(benchmark::State& state) {
  orvan::tandel::xml::Document location;
  for (int i = 0; i < 12; ++i) {
    const std::string path = "farm/obstacle_" + std::to_string(i);
    location.set_attribute(path, "position", std::to_wstring(60 * i) + L" 100");
    location.set_attribute(path, "dimensions", L"50 30");
  }
  for (const char* kind : {"product_storage", "water_storage"}) {
    for (int i = 0; i < 3; ++i) {
      const std::string path = std::string("farm/") + kind + "/level_" + std::to_string(i);
      location.set_attribute(path, "object", L"level_" + std::to_wstring(i));
      location.set_attribute(path, "position", std::to_wstring(600 + 30 * i) + L" 450");
      location.set_attribute(path, "progress_height", L"40");
      location.set_attribute(path, "capacity", L"20");
      location.set_attribute(path, "price", L"100");
    }
  }
  // The document has one "obstacle" kind per name here; the farm reads
  // elements named "obstacle", so rename them.
  for (auto& child : location.find_node("farm")->children())
    if (child->name().rfind("obstacle_", 0) == 0) child->set_name("obstacle");
  orvan::velmora::Farm::set_location_documents(
      [&](const std::string&) -> const orvan::tandel::xml::Document* { return &location; });
  for (auto _ : state) {
    orvan::velmora::Farm farm(nullptr, "location_1");
    benchmark::DoNotOptimize(&farm);
  }
  orvan::velmora::Farm::set_location_documents(nullptr);
  state.counters["farms"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NewFarm);

}  // namespace

BENCHMARK_MAIN();
