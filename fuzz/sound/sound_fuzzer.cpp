// Reads the input as a WAVE file (plain or a decoded-sound cache file with its
// "dep " and "xor " chunks) and as an AU file, and plays what loads.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/sound/d_sound_manager.h"

namespace {

namespace fs = std::filesystem;

void EnterScratchFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  fs::path dir = fs::temp_directory_path() / ("sound_fuzz_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  std::atexit([] {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    fs::current_path(here.parent_path(), ec);
    fs::remove_all(here, ec);
  });
}

Quib::DSoundManager& Manager() {
  static int window = 0;
  static Quib::DSoundManager manager(&window, false);
  return manager;
}

void Play(Quib::DSoundManager& manager, unsigned id) {
  Quib::SoundInstance* instance = manager.GetSoundInstance(id);
  if (!instance) return;
  instance->AdjustPitch(5);
  (void)instance->Play(false, false);
  int16_t out[2 * 256];
  manager.Mixer()->Render(out, 256);
  instance->Release();
}

void Write(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchFolder();
  Quib::DSoundManager& manager = Manager();
  Write("input", data, size);
  if (manager.LoadWavSound(1, "input")) Play(manager, 1);
  manager.ReleaseSound(1);
  if (manager.LoadAUSound(2, "input")) Play(manager, 2);
  manager.ReleaseSound(2);
  return 0;
}
