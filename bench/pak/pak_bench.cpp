// Opening and reading 10,000 small files from a pak archive against plain
// fopen of the same files on the disk, and the read throughput of one large
// archive entry.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "framework/util/pak_interface.h"
#include "framework/util/pak_writer.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Ten thousand small files are written both to disk and into one pak archive, then opened, read
// and closed one by one from each side. A further archive entry of 32 MiB measures sequential
// reading with two buffer sizes. The benchmarks share one Fixture, built on first use and fetched
// before the timed loops, so its set-up is not measured. RatioReporter collects the times as they
// are reported and prints the archive-to-disk ratio at the end.
constexpr int kFileCount = 10000;
constexpr size_t kLargeSize = 32 << 20;

struct Fixture {
  platform::test_support::TempFolder folder{"pak_bench"};
  std::string root = folder.Path();
  std::vector<std::string> names;  // relative names, as the program asks for them
  std::vector<std::string> diskPaths;
  Quib::PakInterface pak;

  Fixture() {
    Quib::PakWriter writer;
    std::string data;
    for (int i = 0; i < kFileCount; ++i) {
      // The files spread over 50 folders of 200 each; number 123 becomes data/group23/file123.txt.
      std::string name =
          "data/group" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".txt";
      // Sizes run from 64 to 511 bytes, so one read into the benchmarks' 1024-byte buffer has room
      // for a whole file. File 10 gets 64 + 370 = 434 bytes of 'k'.
      data.assign(64 + (i * 37) % 448, static_cast<char>('a' + i % 26));
      fs::create_directories(fs::path(root + "/" + name).parent_path());
      FILE* f = std::fopen((root + "/" + name).c_str(), "wb");
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
      writer.AddFile(name, data);
      names.push_back(name);
      diskPaths.push_back(root + "/" + name);
    }
    writer.AddFile("large.bin", std::string(kLargeSize, 'L'));
    // The archive has to be on disk before it can be mounted below.
    writer.WriteTo(root + "/main.pak");
    if (!pak.MountPak(root + "/main.pak")) std::cerr << "pak_bench: mount failed\n";
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_PakOpenRead10k(benchmark::State& state) {
  Fixture& fx = Shared();
  char buf[1024];
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : fx.names) {
      Quib::PakFileHandle* f = fx.pak.Open(name.c_str(), "rb");
      total += fx.pak.Read(buf, 1, sizeof(buf), f);
      fx.pak.Close(f);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_PakOpenRead10k)->Unit(benchmark::kMillisecond);

void BM_FopenRead10k(benchmark::State& state) {
  Fixture& fx = Shared();
  char buf[1024];
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& path : fx.diskPaths) {
      FILE* f = std::fopen(path.c_str(), "rb");
      total += std::fread(buf, 1, sizeof(buf), f);
      std::fclose(f);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_FopenRead10k)->Unit(benchmark::kMillisecond);

void BM_PakReadThroughput(benchmark::State& state) {
  Fixture& fx = Shared();
  std::vector<char> buf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    Quib::PakFileHandle* f = fx.pak.Open("large.bin", "rb");
    size_t n;
    // Reads until nothing is returned. At full reads, the 32 MiB take 8192 calls with the
    // 4096-byte buffer and 512 with the 65536-byte one.
    while ((n = fx.pak.Read(buf.data(), 1, buf.size(), f)) > 0)
      benchmark::DoNotOptimize(buf.data());
    fx.pak.Close(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kLargeSize));
}
BENCHMARK(BM_PakReadThroughput)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// Prints the archive-to-disk time ratio after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions, a later run of the same name replaces the earlier one. Aggregates such as
    // the mean carry a suffix in their name and get entries of their own.
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // The lookup needs the exact reported names. Giving either benchmark an argument would extend
    // its name and the ratio would no longer be printed. Both are registered in milliseconds, so
    // the units cancel: 12 ms against 30 ms prints 0.4. A filter that leaves out either one also
    // drops the line.
    auto pak = times_.find("BM_PakOpenRead10k");
    auto disk = times_.find("BM_FopenRead10k");
    if (pak != times_.end() && disk != times_.end() && disk->second > 0)
      std::cout << "pak/fopen time ratio for " << kFileCount
                << " files: " << pak->second / disk->second << "\n";
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken out the flags it knows, so whatever is left is unknown and ends
  // the program before the costly fixture is built.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
