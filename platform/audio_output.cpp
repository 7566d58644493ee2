#include "platform/audio_output.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex& FactoryMutex() {
  static std::mutex mutex;
  return mutex;
}

AudioOutputFactory& Factory() {
  static AudioOutputFactory factory;
  return factory;
}

}  // namespace

AudioOutput::~AudioOutput() = default;

std::string AudioOutput::LastError() const { return {}; }

void SetAudioOutputFactory(AudioOutputFactory factory) {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  Factory() = std::move(factory);
}

std::unique_ptr<AudioOutput> CreateAudioOutput() {
  AudioOutputFactory factory;
  {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    factory = Factory();
  }
  return factory ? factory() : nullptr;
}

}  // namespace platform
