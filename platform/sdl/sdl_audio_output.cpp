#include "platform/sdl/sdl_audio_output.h"

#include <SDL.h>

#include <string>
#include <utility>

namespace platform {

SdlAudioOutput::SdlAudioOutput() = default;

SdlAudioOutput::~SdlAudioOutput() { Stop(); }

bool SdlAudioOutput::Start(Source source) {
  Stop();
  error_.clear();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("SDL audio: ") + SDL_GetError();
    return false;
  }
  subsystem_ = true;
  source_ = std::move(source);
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = std::string("SDL audio device: ") + SDL_GetError();
    Stop();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Stop() {
  if (device_ != 0) {
    // Closing waits for a running callback, so the source is not used afterwards.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  source_ = nullptr;
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int length) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  const size_t frames = static_cast<size_t>(length) / 4;
  output->source_(reinterpret_cast<int16_t*>(stream), frames);
}

void InstallSdlAudio() {
  SetAudioOutputFactory([] { return std::make_unique<SdlAudioOutput>(); });
}

}  // namespace platform
