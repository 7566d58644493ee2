// The mixer's cost per 1024-frame buffer with 32 voices (half of them pitched),
// as a share of the buffer's real-time period; and Ogg Vorbis decoding in MB/s
// of PCM through the sound loader (integer decoder) next to the floating-point
// decoder and the command-line decoder on the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/sound/d_sound_manager.h"
#include "platform/audio_mixer.h"
#include "platform/music_engine.h"
#include "platform/testing/temp_folder.h"
#include "platform/warning.h"

#if HAVE_VORBISFILE
#include <vorbis/vorbisfile.h>
#endif

namespace {

namespace fs = std::filesystem;

// Measures mixing and Ogg decoding. The mixing benchmarks start 32 looping tones, render one
// buffer per pass and report the time spent as a percentage of the time that buffer would play.
// The decoding benchmarks share one Ogg file, generated on first use by external tools, and report
// throughput in decoded PCM bytes rather than compressed ones. When the tools are absent, the
// benchmarks that need the file skip themselves instead of failing.
constexpr size_t kFrames = 1024;

std::unique_ptr<platform::AudioBuffer> MakeTone(platform::AudioMixer& mixer, int seed) {
  platform::AudioBufferDesc desc;
  desc.format = {2, 44100, 16};
  desc.bytes = 44100 * 4;  // one second
  std::unique_ptr<platform::AudioBuffer> buffer;
  if (mixer.CreateBuffer(desc, &buffer) != platform::AudioResult::Ok) std::abort();
  void* p = nullptr;
  uint32_t n = 0;
  // The lock starts at offset zero and covers the whole buffer, so it cannot wrap and no second
  // region is asked for.
  if (buffer->Lock(0, desc.bytes, &p, &n, nullptr, nullptr) != platform::AudioResult::Ok)
    std::abort();
  auto* s = static_cast<int16_t*>(p);
  // n is in bytes, so 176400 bytes give 88200 samples. The index runs over interleaved samples, so
  // each channel moves two steps per frame: seed 0 sounds at about 140 Hz, and higher seeds at
  // multiples of that.
  for (uint32_t i = 0; i < n / 2; ++i) {
    s[i] = static_cast<int16_t>(3000 * std::sin(0.01 * (seed + 1) * i));
  }
  (void)buffer->Unlock(p, n, nullptr, 0);
  return buffer;
}

void BM_Mix32Voices(benchmark::State& state) {
  std::unique_ptr<platform::AudioMixer> mixer;
  if (platform::AudioMixer::Create(&mixer) != platform::AudioResult::Ok) std::abort();
  // Declared after the mixer, so the voices are destroyed before it.
  std::vector<std::unique_ptr<platform::AudioBuffer>> voices;
  for (int i = 0; i < 32; ++i) {
    voices.push_back(MakeTone(*mixer, i));
    if (i % 2) (void)voices.back()->SetFrequency(44100 + 1500 * i);  // pitched: resampled
    voices.back()->SetVolume(-300 * (i % 5));
    // Spreads the voices from -4000 for the first to 3750 for the last.
    voices.back()->SetPan(-4000 + 250 * i);
    (void)voices.back()->Play(platform::kAudioPlayLooping);
  }
  std::vector<int16_t> out(kFrames * 2);
  for (auto _ : state) {
    mixer->Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  const double period = static_cast<double>(kFrames) / 44100.0;
  // The rate flag divides by the measured time and the invert flag flips the result, leaving 100 *
  // time / audio length. For example, 1000 passes render about 23.2 s of sound; if they take 0.232
  // s, the counter shows 1.
  state.counters["share_of_realtime_%"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * period / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix32Voices);

// A module and an Ogg stream decoded and mixed with 32 effect voices, per
// 1024-frame buffer, as a share of the buffer's real-time period.
std::string BenchModule();

void BM_MusicAndEffects(benchmark::State& state);

// A ten-second stereo Ogg made with the reference tools, once per run.
struct OggFile {
  // Must stay ahead of folder, whose initializer reads it.
  platform::test_support::TempFolder temp{"sound_bench"};
  std::string folder = temp.Path();
  std::string path;
  size_t pcmBytes = 0;
  bool ok = false;

  OggFile() {
    path = folder + "/music.ogg";
    // The two sine arguments give the channels different content, a sweep and a steady tone.
    // oggenc runs only if sox succeeded.
    std::string cmd =
        "sox -n -r 44100 -b 16 -c 2 '" + folder +
        "/src.wav' synth 10 sine 220-880 sine 330 vol 0.5 2>/dev/null && oggenc -Q -q 4 -o '" +
        path + "' '" + folder + "/src.wav' 2>/dev/null";
    ok = std::system(cmd.c_str()) == 0 && fs::exists(path);
  }
};

OggFile& Ogg() {
  static OggFile file;
  return file;
}

void BM_OggDecode_SoundLoader(benchmark::State& state) {
  if (!Ogg().ok) {
    state.SkipWithError("sox or oggenc missing");
    return;
  }
  static int window = 0;
  Quib::DSoundManager manager(&window, false);
  const std::string path = Ogg().path;
  size_t bytes = 0;
  for (auto _ : state) {
    // Each pass loads into the same slot 0, so the whole load is timed, not just the decoding.
    if (!manager.LoadOggSound(0, path)) std::abort();
    bytes += manager.SoundSize(0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_OggDecode_SoundLoader)->Unit(benchmark::kMillisecond);

#if HAVE_VORBISFILE
void BM_OggDecode_FloatDecoder(benchmark::State& state) {
  if (!Ogg().ok) {
    state.SkipWithError("sox or oggenc missing");
    return;
  }
  std::vector<char> block(4096);
  size_t bytes = 0;
  for (auto _ : state) {
    OggVorbis_File vf;
    // Opening is part of the pass, so reading the stream headers counts towards the time.
    if (ov_fopen(Ogg().path.c_str(), &vf) != 0) std::abort();
    int section = 0;
    long got;
    // Asks for little-endian, signed 16-bit samples. A result of zero marks the end of the stream,
    // and a negative one also ends the loop.
    while ((got = ov_read(&vf, block.data(), static_cast<int>(block.size()), 0, 2, 1, &section)) >
           0) {
      bytes += static_cast<size_t>(got);
    }
    // Also closes the file that ov_fopen opened.
    ov_clear(&vf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_OggDecode_FloatDecoder)->Unit(benchmark::kMillisecond);
#endif

// The command-line reference decoder writing to nowhere (process start included).
void BM_OggDecode_Oggdec(benchmark::State& state) {
  if (!Ogg().ok || std::system("command -v oggdec >/dev/null 2>&1") != 0) {
    state.SkipWithError("oggdec missing");
    return;
  }
  const std::string cmd = "oggdec -Q -o /dev/null '" + Ogg().path + "'";
  // Ten seconds of 16-bit stereo, 1764000 bytes; this must follow the length and format given to
  // sox in OggFile.
  const int64_t pcm = 10 * 44100 * 4;
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  state.SetBytesProcessed(pcm * state.iterations());
}
// The decoding happens in a child process, whose CPU time is not counted here, so wall-clock time
// is used.
BENCHMARK(BM_OggDecode_Oggdec)->Unit(benchmark::kMillisecond)->UseRealTime();

// A four-channel module of one looping square-wave sample with notes on every
// channel, repeating forever.
std::string BenchModule() {
  std::string m = "bench module";
  m.resize(20, '\0');
  auto big16 = [](uint32_t v) {
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
  };
  // Each of the 31 sample headers takes 30 bytes: name, length, finetune, volume, loop start and
  // loop length. Lengths are in 16-bit words, so 32 stands for the 64 bytes appended at the end.
  // The braces in std::string{0, 64} make a string of those two bytes, not a count and a fill
  // character.
  for (int s = 0; s < 31; ++s) {
    m += std::string(22, '\0');
    m += s == 0 ? big16(32) + std::string{0, 64} + big16(0) + big16(32)
                : big16(0) + std::string{0, 0} + big16(0) + big16(1);
  }
  // One position in the song, followed by an order table of zeros, so pattern 0 is the only one
  // played. The tag lands at offset 1080, where a loader looks for it: 20 + 31 * 30 + 2 + 128.
  m += std::string{1, 127};
  m += std::string(128, '\0') + "M.K.";
  std::string pattern(64 * 16, '\0');
  const int periods[] = {428, 339, 285, 214};
  for (int row = 0; row < 64; row += 4) {
    for (int ch = 0; ch < 4; ++ch) {
      // Every fourth row plays the same four periods, moved round by one channel: channel 0 has
      // 428 on row 0 and 339 on row 4.
      const int period = periods[(row / 4 + ch) % 4];
      const size_t at = static_cast<size_t>(row * 16 + ch * 4);
      // Period 428 is 0x1AC, stored as 0x01 and 0xAC. The third byte, 0x10, selects sample 1 with
      // no effect.
      pattern[at] = static_cast<char>(period >> 8);
      pattern[at + 1] = static_cast<char>(period & 0xFF);
      pattern[at + 2] = static_cast<char>(0x10);
    }
  }
  m += pattern;
  // As signed bytes these are 32 samples of +64 and 32 of -64, one cycle of the square wave.
  for (int i = 0; i < 64; ++i) m.push_back(static_cast<char>(i < 32 ? 0x40 : 0xC0));
  return m;
}

void BM_MusicAndEffects(benchmark::State& state) {
  if (!Ogg().ok) {
    state.SkipWithError("sox or oggenc missing");
    return;
  }
  std::shared_ptr<platform::AudioMixer> mixer;
  // The engine is never handed a mixer, so this benchmark renders the shared one instead of
  // creating its own.
  if (platform::AudioMixer::AcquireShared(&mixer) != platform::AudioResult::Ok) std::abort();
  platform::MusicEngine* engine = platform::MusicEngine::Acquire();
  engine->Init(1, 44100, 0, nullptr);
  const std::string module = BenchModule();
  const uint32_t song = engine->MusicLoad(
      true, module.data(), 0, static_cast<uint32_t>(module.size()), platform::kMusicLoop);
  FILE* f = std::fopen(Ogg().path.c_str(), "rb");
  std::vector<char> ogg(static_cast<size_t>(fs::file_size(Ogg().path)));
  if (!f || std::fread(ogg.data(), 1, ogg.size(), f) != ogg.size()) std::abort();
  std::fclose(f);
  // Both songs are played from memory; module and ogg are locals that outlive the engine->Free()
  // call below.
  const uint32_t stream = engine->StreamCreateFile(
      true, ogg.data(), 0, static_cast<uint32_t>(ogg.size()), platform::kMusicLoop);
  if (!song || !stream) std::abort();
  engine->ChannelPlay(song, true);
  engine->ChannelPlay(stream, true);
  std::vector<std::unique_ptr<platform::AudioBuffer>> voices;
  for (int i = 0; i < 32; ++i) {
    voices.push_back(MakeTone(*mixer, i));
    if (i % 2) (void)voices.back()->SetFrequency(44100 + 1500 * i);
    (void)voices.back()->Play(platform::kAudioPlayLooping);
  }
  std::vector<int16_t> out(kFrames * 2);
  for (auto _ : state) {
    mixer->Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  const double period = static_cast<double>(kFrames) / 44100.0;
  state.counters["share_of_realtime_%"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * period / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The voices go first, then the engine, and the shared mixer reference is dropped last, on
  // return.
  voices.clear();
  engine->Free();
  platform::MusicEngine::Release();
}
BENCHMARK(BM_MusicAndEffects);

}  // namespace

// Written out instead of using BENCHMARK_MAIN so that the warning sink is in place before a
// benchmark creates a mixer.
int main(int argc, char** argv) {
  // The benchmarks run without a device; the mixer's warning about it is expected.
  platform::SetWarningSink([](std::string_view) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
