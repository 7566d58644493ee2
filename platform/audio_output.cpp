/*
 * Keeps one process-wide output factory and a number that rises with each installation, both
 * guarded by one mutex. Function-local statics make them usable even during static initialization.
 */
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

uint64_t& FactoryNumber() {
  static uint64_t number = 0;
  return number;
}

}  // namespace

AudioOutput::~AudioOutput() = default;

std::string AudioOutput::LastError() const { return {}; }

void SetAudioOutputFactory(AudioOutputFactory factory) {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  Factory() = std::move(factory);
  ++FactoryNumber();
}

uint64_t AudioOutputFactoryNumber() {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  return FactoryNumber();
}

std::unique_ptr<AudioOutput> CreateAudioOutput() {
  // The factory is copied under the lock but called after it is released, so a factory that itself
  // installs another cannot deadlock.
  AudioOutputFactory factory;
  {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    factory = Factory();
  }
  return factory ? factory() : nullptr;
}

}  // namespace platform
