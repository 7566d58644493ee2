// Reads the input as a WAVE file (plain or a decoded-sound cache file with its
// "dep " and "xor " chunks) and as an AU file, and plays what loads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/sound/d_sound_manager.h"
#include "fuzz/support/scratch_folder.h"

namespace {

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

// The input is written to a file of the scratch folder and loaded from there.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::EnterScratchFolder(argc, argv, "sound_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Quib::DSoundManager& manager = Manager();
  Write("input", data, size);
  if (manager.LoadWavSound(1, "input")) Play(manager, 1);
  manager.ReleaseSound(1);
  if (manager.LoadAUSound(2, "input")) Play(manager, 2);
  manager.ReleaseSound(2);
  return 0;
}
