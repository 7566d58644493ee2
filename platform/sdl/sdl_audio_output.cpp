#include "platform/sdl/sdl_audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/audio_mixer.h"
#include "platform/warning.h"

namespace platform {
namespace {

// ALSA's own account of a failure, which it would print on stderr: for a
// developer, into the log. The player reads the one warning the mixer gives.
extern "C" void LogAlsaError(const char* file, int line, const char* function, int error,
                             const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::string entry = std::string("audio: ALSA ") + (file ? file : "") + ":" +
                      std::to_string(line) + " (" + (function ? function : "") + ") " + text;
  if (error != 0) entry += std::string(": ") + std::strerror(error < 0 ? -error : error);
  Warn(entry);
}

// SDL loads ALSA with the audio subsystem (and a new copy after a quit):
// its error handler is set for each start.
void SendAlsaErrorsToTheLog() {
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver == nullptr || std::strcmp(driver, "alsa") != 0) return;
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
    (void)set(&LogAlsaError);
  ::dlclose(alsa);
}

}  // namespace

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
  SendAlsaErrorsToTheLog();
  source_ = std::move(source);
  const uint32_t device = OpenDevice();
  if (device == 0) {
    Stop();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    device_ = device;
    state_ = Device::Open;
    restAsked_ = wakeAsked_ = stopping_ = false;
  }
  keeper_ = std::thread([this] { KeepDevice(); });
  return true;
}

uint32_t SdlAudioOutput::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kAudioOutputRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error_ = std::string("SDL audio device: ") + SDL_GetError();
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}

void SdlAudioOutput::KeepDevice() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return stopping_ || (state_ == Device::Open && restAsked_) ||
             (state_ == Device::Closed && wakeAsked_);
    });
    if (stopping_) return;
    if (state_ == Device::Open) {
      restAsked_ = false;
      state_ = Device::Closing;
      const uint32_t device = device_;
      lock.unlock();
      // Waits for a running callback, which takes this lock only briefly.
      SDL_CloseAudioDevice(device);
      lock.lock();
      device_ = 0;
      state_ = Device::Closed;
    } else {
      wakeAsked_ = false;
      state_ = Device::Opening;
      lock.unlock();
      const uint32_t device = OpenDevice();
      if (device == 0)
        WarnPlayer("audio: the output device could not be opened again (" + error_ + ")");
      lock.lock();
      device_ = device;
      state_ = device != 0 ? Device::Open : Device::Closed;
    }
  }
}

void SdlAudioOutput::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++wakes_;
  restAsked_ = false;
  if (state_ == Device::Closing || state_ == Device::Closed) {
    wakeAsked_ = true;
    changed_.notify_one();
  }
}

bool SdlAudioOutput::Resting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A device asked to open again is awake already, as far as callers go.
  return (state_ == Device::Closed || state_ == Device::Closing) && !wakeAsked_;
}

uint64_t SdlAudioOutput::RestedFrames() const {
  if (!Resting()) return 0;
  const uint64_t last = lastPullMs_.load();
  const uint64_t now = SDL_GetTicks64();
  return last != 0 && now > last ? (now - last) * kAudioOutputRate / 1000 : 0;
}

void SdlAudioOutput::Stop() {
  if (keeper_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_one();
    keeper_.join();
  }
  uint32_t device = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    device = std::exchange(device_, 0);
    state_ = Device::Closed;
  }
  // Closing waits for a running callback, so the source is not used afterwards.
  if (device != 0) SDL_CloseAudioDevice(device);
  source_ = nullptr;
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int length) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  const size_t frames = static_cast<size_t>(length) / 4;
  const uint64_t wakes = output->wakes_.load();
  output->lastPullMs_ = SDL_GetTicks64();
  if (output->source_(reinterpret_cast<int16_t*>(stream), frames)) return;
  // Nothing plays: the keeper closes the device, unless a sound started
  // since this buffer was begun (its wake came after the mixer's answer).
  std::lock_guard<std::mutex> lock(output->mutex_);
  if (output->wakes_.load() != wakes || output->state_ != Device::Open || output->restAsked_)
    return;
  output->restAsked_ = true;
  output->changed_.notify_one();
}

void InstallSdlAudio() {
  SetAudioOutputFactory([] { return std::make_unique<SdlAudioOutput>(); });
}

}  // namespace platform
