// The cost of a log entry: on a channel whose level is off (a null entry), and
// on an enabled channel writing to a file, beside a plain file stream doing
// the same writes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "libs/log/log_library.h"
#include "libs/log/log_settings.h"
#include "libs/log/log_stream.h"
#include "libs/log/main_log.h"

namespace {

constinit orvan::LogChannel disabled_channel("bench.disabled", 4);

std::string temp_path(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("orvan_log_bench_") + name))
      .string();
}

void BM_DisabledChannelEntry(benchmark::State& state) {
  orvan::ensure_log_settings_read();
  orvan::LogSettingsRegistry::instance()
      .find_or_create("bench.disabled")
      .threshold[orvan::log_information] = -1;
  int i = 0;
  for (auto _ : state) {
    disabled_channel.open_entry() << "value " << ++i << " of " << 3.5 << std::endl;
  }
  benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_DisabledChannelEntry);

void BM_EnabledChannelEntry(benchmark::State& state) {
  const std::string path = temp_path("enabled.log");
  {
    orvan::LogStream stream(path.c_str(), std::ios_base::trunc);
    orvan::LogChannel channel(&stream, 2);
    int i = 0;
    for (auto _ : state) {
      channel.open_entry() << "value " << ++i << " of " << 3.5 << std::endl;
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_EnabledChannelEntry);

void BM_EnabledMultiLineEntry(benchmark::State& state) {
  const std::string path = temp_path("lines.log");
  {
    orvan::LogStream stream(path.c_str(), std::ios_base::trunc);
    orvan::LogChannel channel(&stream, 1);
    for (auto _ : state) {
      channel.open_entry() << "orvan::Exception\n    src/file.cpp(12) : orvan::f : \n    text\n"
                           << std::flush;
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_EnabledMultiLineEntry);

// Peer: the standard file stream with the same text and a flush per line.
void BM_StdOfstreamLine(benchmark::State& state) {
  const std::string path = temp_path("ofstream.log");
  {
    std::ofstream out(path, std::ios::trunc);
    int i = 0;
    for (auto _ : state) {
      out << "warning: value " << ++i << " of " << 3.5 << std::endl;
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_StdOfstreamLine);

}  // namespace

BENCHMARK_MAIN();
