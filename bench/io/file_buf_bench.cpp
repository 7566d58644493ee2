// Writing and reading a file through the libraries' stream buffer, with the
// standard file buffer measured side by side on the same data.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "libs/io/file_buf.h"

namespace {

namespace om = orvan::open_mode;

// The same template helpers drive orvan::io::FileBuf and std::filebuf through 8 MiB of sequential
// writes, reads of that file, and small objects whose lengths are patched by seeking back. All
// cases share one scratch file, so they must not run at the same time within a process. Writers
// truncate it, and the read cases rebuild it before their timed loop, which makes them independent
// of the order of the benchmarks. main removes the file once everything has run.
constexpr std::size_t total_bytes = 8 << 20;

// The process id in the name keeps two runs of the program at the same time from overwriting each
// other's file.
std::string bench_path() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("orvan_io_bench_" + std::to_string(::getpid())))
          .string();
  return path;
}

const std::string& chunk() {
  static const std::string data = [] {
    std::string s(4000, '\0');
    // 31 is odd, so the pattern passes through all 256 byte values before it repeats. Index 33
    // gives 1023, which is 0xFF in the low byte, a value that a reader must not mistake for the
    // end of the file.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 31);
    return s;
  }();
  return data;
}

template <class Buf>
void write_file(Buf& buf, std::size_t piece) {
  const std::string& data = chunk();
  // The piece must be from 1 to 4000, as sputn takes it from the start of the chunk. The last
  // piece is not cut short: with 4000, the loop makes 2098 calls and writes 8,392,000 bytes,
  // slightly more than total_bytes.
  for (std::size_t done = 0; done < total_bytes; done += piece) {
    if (piece == 1) {
      buf.sputc(data[done % data.size()]);
    } else {
      buf.sputn(data.data(), static_cast<std::streamsize>(piece));
    }
  }
}

template <class Buf>
std::size_t read_file(Buf& buf, std::size_t piece) {
  // Bounds the piece size for reads: sgetn may fill up to piece bytes here, so piece must not
  // exceed 4096.
  char data[4096];
  // Adds byte values in the one-byte case and byte counts otherwise. It only gives the caller a
  // result that depends on the reads, so the two cases are not comparable.
  std::size_t sum = 0;
  if (piece == 1) {
    // c is an int so that the byte 0xFF, returned as 255, stays distinct from EOF.
    for (int c; (c = buf.sbumpc()) != EOF;) sum += static_cast<unsigned char>(c);
  } else {
    for (std::streamsize n; (n = buf.sgetn(data, static_cast<std::streamsize>(piece))) > 0;)
      sum += static_cast<std::size_t>(n);
  }
  return sum;
}

void BM_FileBufWrite(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    orvan::io::FileBuf buf;
    buf.open(bench_path().c_str(), om::out | om::trunc | om::binary);
    write_file(buf, piece);
    // Closing is inside the timed loop, so the cost of flushing what is still buffered is counted.
    buf.close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes));
}

void BM_StdFileBufWrite(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::filebuf buf;
    buf.open(bench_path(), std::ios::out | std::ios::trunc | std::ios::binary);
    write_file(buf, piece);
    buf.close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes));
}

void BM_FileBufRead(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  {
    // The inner scope ends this buffer before timing starts. Its destructor closes the file, so
    // the data is flushed before the loop opens the same path.
    std::filebuf buf;
    buf.open(bench_path(), std::ios::out | std::ios::trunc | std::ios::binary);
    write_file(buf, 4000);
  }
  for (auto _ : state) {
    orvan::io::FileBuf buf;
    buf.open(bench_path().c_str(), om::in | om::binary);
    benchmark::DoNotOptimize(read_file(buf, piece));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes));
}

void BM_StdFileBufRead(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  {
    std::filebuf buf;
    buf.open(bench_path(), std::ios::out | std::ios::trunc | std::ios::binary);
    write_file(buf, 4000);
  }
  for (auto _ : state) {
    std::filebuf buf;
    buf.open(bench_path(), std::ios::in | std::ios::binary);
    benchmark::DoNotOptimize(read_file(buf, piece));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes));
}

// What an object stream does per object when it writes body lengths: note
// the place, write a placeholder and the body, go back to patch the length,
// return to the end.
template <class Buf>
void write_patched_objects(Buf& buf, int objects) {
  const std::string& data = chunk();
  for (int i = 0; i < objects; ++i) {
    // A seek by zero from the current position only reports where the buffer stands.
    const auto placeholder = buf.pubseekoff(0, std::ios_base::cur, std::ios_base::out);
    buf.sputn("\xff\xff\xff\xff", 4);
    buf.sputn(data.data(), 20 + i % 40);
    const auto end = buf.pubseekoff(0, std::ios_base::cur, std::ios_base::out);
    buf.pubseekpos(placeholder, std::ios_base::out);
    // The 4 bytes of the length field are not counted. For the first object the placeholder is at
    // 0 and the end at 4 + 20 = 24, so the length is 20. The second starts at 24, ends at 49 and
    // has length 21.
    const std::uint32_t length = static_cast<std::uint32_t>(end - placeholder - 4);
    buf.sputn(reinterpret_cast<const char*>(&length), 4);
    // Without this return the next object would start right after the patched length and overwrite
    // the body just written.
    buf.pubseekpos(end, std::ios_base::out);
  }
}

// Body lengths cycle from 20 to 59, so 50,000 objects make 1250 full cycles and a file of
// 2,175,000 bytes, length fields included.
constexpr int patched_objects = 50000;

void BM_FileBufPatchedObjects(benchmark::State& state) {
  for (auto _ : state) {
    orvan::io::FileBuf buf;
    buf.open(bench_path().c_str(), om::out | om::trunc | om::binary);
    write_patched_objects(buf, patched_objects);
    buf.close();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * patched_objects);
}

void BM_StdFileBufPatchedObjects(benchmark::State& state) {
  for (auto _ : state) {
    std::filebuf buf;
    buf.open(bench_path(), std::ios::out | std::ios::trunc | std::ios::binary);
    write_patched_objects(buf, patched_objects);
    buf.close();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * patched_objects);
}

BENCHMARK(BM_FileBufPatchedObjects);
BENCHMARK(BM_StdFileBufPatchedObjects);
BENCHMARK(BM_FileBufWrite)->Arg(1)->Arg(4000);
BENCHMARK(BM_StdFileBufWrite)->Arg(1)->Arg(4000);
BENCHMARK(BM_FileBufRead)->Arg(1)->Arg(4000);
BENCHMARK(BM_StdFileBufRead)->Arg(1)->Arg(4000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Removing a file that does not exist is no error, so a filter that selects no benchmark is fine
  // here.
  std::filesystem::remove(bench_path());
  return 0;
}
