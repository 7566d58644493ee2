// Saving and loading a graph of 50,000 objects through the file streams:
// objects per second and bytes per second, with the main log installed as in
// the program (the stream trace channel is off, as it is by default).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "libs/io/factory.h"
#include "libs/io/ifstream.h"
#include "libs/io/ofstream.h"
#include "libs/log/main_log.h"

namespace {

using orvan::io::IStream;
using orvan::io::Object;
using orvan::io::OStream;

constexpr int object_count = 50000;

// A record with a few fields, a name and two links into the graph.
class Item : public Object {
 public:
  void write(OStream& s) const override {
    s.write_raw4(id);
    s.write_raw4(weight);
    s.write_raw4(static_cast<std::uint32_t>(name.size()));
    s.write(name.data(), static_cast<std::streamsize>(name.size()));
    s.write_object(next, orvan::factory_name_of(next));
    s.write_object(shared, orvan::factory_name_of(shared));
  }
  void read(IStream& s) override {
    s.read_raw4(id);
    s.read_raw4(weight);
    std::uint32_t n = 0;
    if (!s.read_raw4(n) || s.refuse_excess(n)) return;
    name.assign(n, '\0');
    s.read(name.data(), n);
    next = s.read_object();
    shared = s.read_object();
  }
  std::uint32_t id = 0;
  std::uint32_t weight = 0;
  std::string name;
  Object* next = nullptr;
  Object* shared = nullptr;
};

// Holds the items as a flat list, so nesting stays shallow.
class Store : public Object {
 public:
  void write(OStream& s) const override {
    s.write_raw4(static_cast<std::uint32_t>(items.size()));
    for (const Object* item : items) s.write_object(item, orvan::factory_name_of(item));
  }
  void read(IStream& s) override {
    std::uint32_t n = 0;
    if (!s.read_raw4(n) || s.refuse_excess(std::uint64_t{n} * 4)) return;
    items.reserve(n);
    for (std::uint32_t i = 0; i < n && !s.fail(); ++i) items.push_back(s.read_object());
  }
  std::vector<Object*> items;
};

orvan::Factory<Item> item_factory("class orvan::bench::Item");
orvan::Factory<Store> store_factory("class orvan::bench::Store");

std::string bench_path() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("orvan_streams_bench_" + std::to_string(::getpid())))
                                      .string();
  return path;
}

void free_store(Store* store) {
  for (Object* item : store->items) delete item;
  delete store;
}

// Each item links to the one after it (read back as a back-reference or a
// nested record) and every tenth shares one of a hundred hubs.
Store* make_store() {
  auto* store = new Store;
  std::vector<Item*> items(object_count);
  for (int i = 0; i < object_count; ++i) {
    items[i] = new Item;
    items[i]->id = static_cast<std::uint32_t>(i);
    items[i]->weight = static_cast<std::uint32_t>(i * 7);
    items[i]->name = "item-" + std::to_string(i);
  }
  for (int i = 0; i < object_count; ++i) {
    if (i % 50 != 49 && i + 1 < object_count) items[i]->next = items[i + 1];
    if (i % 10 == 0) items[i]->shared = items[(i / 10) % 100];
    store->items.push_back(items[i]);
  }
  return store;
}

void save(const Store* store) {
  orvan::io::OFStream out(bench_path().c_str());
  out.write_object(store, store_factory.name().c_str());
  out.close();
}

void BM_Save(benchmark::State& state) {
  Store* store = make_store();
  for (auto _ : state) save(store);
  const auto bytes = std::filesystem::file_size(bench_path());
  state.SetItemsProcessed(state.iterations() * (object_count + 1));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  free_store(store);
  std::remove(bench_path().c_str());
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  Store* original = make_store();
  save(original);
  free_store(original);
  const auto bytes = std::filesystem::file_size(bench_path());
  for (auto _ : state) {
    orvan::io::IFStream in(bench_path().c_str());
    auto* store = static_cast<Store*>(in.read_object());
    benchmark::DoNotOptimize(store);
    if (!store || store->items.size() != static_cast<std::size_t>(object_count)) {
      state.SkipWithError("graph not read back");
      break;
    }
    free_store(store);
  }
  state.SetItemsProcessed(state.iterations() * (object_count + 1));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  std::remove(bench_path().c_str());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  orvan::install_main_log();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
