// Reads the input with each loader of the sound manager: as a WAVE file
// (plain or a decoded-sound cache file with its "dep " and "xor " chunks),
// through the sample engine's decoders (MP3, Ogg Vorbis, WAVE), as an Ogg
// Vorbis file and as an AU file, and plays what loads. The loaders of one
// format are tried only on inputs with its mark (each refuses others at
// once, after its costly setup). The manager plays into the headless output:
// without a device it would refuse every load.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/sound/d_sound_manager.h"
#include "fuzz/support/memory_file.h"
#include "platform/headless/headless_audio_output.h"

namespace {

Quib::DSoundManager& Manager() {
  static int window = 0;
  static const bool headless = (platform::InstallHeadlessAudio(), true);
  static Quib::DSoundManager manager(&window, headless);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::MemoryFile file("sound_fuzz");
  Quib::DSoundManager& manager = Manager();
  if (!manager.Initialized()) __builtin_trap();
  const std::string& name = file.Hold(data, size);
  auto marked = [&](const char* mark) { return size >= 4 && std::memcmp(data, mark, 4) == 0; };
  if (marked("RIFF") && manager.LoadWavSound(1, name)) Play(manager, 1);
  manager.ReleaseSound(1);
  if (manager.LoadFModSound(2, name)) Play(manager, 2);
  manager.ReleaseSound(2);
  if (marked("OggS") && manager.LoadOggSound(3, name)) Play(manager, 3);
  manager.ReleaseSound(3);
  if (marked(".snd") && manager.LoadAUSound(4, name)) Play(manager, 4);
  manager.ReleaseSound(4);
  return 0;
}
