// The start's check of the built data against its list of checksums, as
// the program makes it: both archives mounted in the program's folder, every
// entry of them and every file of the tree beside them read and summed
// (the files are in the page cache after the first round, as they are for a
// start soon after another).
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/app/app_pak_interface.h"
#include "framework/util/pak_interface.h"
#include "game/app/data_checksums.h"

namespace {

struct Mounted {
  Quib::PakInterface& paks = Quib::AppPakInterface();  // the one the check finds
  bool ok = ::chdir(VELMORA_DATA_DIR) == 0 && paks.MountPak("xml.pak") && paks.MountPak("main.pak");
};

void BM_StartCheck(benchmark::State& state) {
  static Mounted mounted;
  if (!mounted.ok) {
    state.SkipWithError("the built data is not there");
    return;
  }
  std::uintmax_t bytes = 0;
  for (const char* archive : {"xml.pak", "main.pak"})
    for (const Quib::PakEntry* entry : mounted.paks.ServedEntries(archive))
      bytes += static_cast<std::uintmax_t>(entry->size);
  for (const char* folder : {"xml", "data"})
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder))
      if (file.is_regular_file()) bytes += file.file_size();
  for (auto _ : state) {
    const std::string fault = orvan::velmora::data_checksums_fault(mounted.paks);
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StartCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
