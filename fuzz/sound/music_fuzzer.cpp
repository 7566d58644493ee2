// Loads the input from memory as a module and as a stream (WAVE, Ogg Vorbis or
// MP3), plays each from a few positions and mixes a little of it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio_mixer.h"
#include "platform/music_engine.h"

namespace {

platform::AudioMixer& Mixer() {
  static std::shared_ptr<platform::AudioMixer> mixer = [] {
    std::shared_ptr<platform::AudioMixer> m;
    (void)platform::AudioMixer::AcquireShared(&m);
    return m;
  }();
  return *mixer;
}

platform::MusicEngine& Engine() {
  static platform::MusicEngine* engine = [] {
    platform::MusicEngine* e = platform::MusicEngine::Acquire();
    e->Init(1, 44100, 0, nullptr);
    return e;
  }();
  return *engine;
}

void PlayAWhile(platform::MusicEngine& engine, uint32_t handle, uint64_t position) {
  int16_t out[2 * 512];
  engine.ChannelSetFlags(handle, platform::kMusicLoop);
  engine.ChannelPlay(handle, true);
  Mixer().Render(out, 512);
  engine.ChannelSetPosition(handle, position);
  Mixer().Render(out, 512);
  engine.ChannelStop(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::MusicEngine& engine = Engine();
  const uint32_t length = static_cast<uint32_t>(size);
  const uint64_t position = size >= 2 ? (data[0] | (data[1] << 8)) * 97u : 0;
  if (uint32_t module = engine.MusicLoad(true, data, 0, length, platform::kMusicLoop)) {
    PlayAWhile(engine, module, position | platform::kMusicPositionOrder);
    engine.MusicFree(module);
  }
  if (uint32_t stream = engine.StreamCreateFile(true, data, 0, length, 0)) {
    PlayAWhile(engine, stream, position);
    engine.StreamFree(stream);
  }
  return 0;
}
