#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio_output.h"

namespace platform {

// The SDL2 audio device at 44.1 kHz, 16-bit stereo. SDL converts when the
// hardware wants another format. Start fails (false) when no device opens.
// A paused SDL device still wakes its thread for every buffer, so a resting
// output closes its device; a keeper thread, asleep until asked, closes it
// and opens it again (the audio thread cannot close its own device).
class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput();
  ~SdlAudioOutput() override;
  bool Start(Source source) override;
  void Stop() override;
  void Wake() override;
  bool Resting() const override;
  uint64_t RestedFrames() const override;
  std::string LastError() const override { return error_; }

 private:
  enum class Device { Open, Closing, Closed, Opening };

  static void Callback(void* self, uint8_t* stream, int length);
  // The device, or 0 with error_ said.
  uint32_t OpenDevice();
  void KeepDevice();

  Source source_;
  std::string error_;
  bool subsystem_ = false;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint32_t device_ = 0;
  Device state_ = Device::Closed;
  bool restAsked_ = false;
  bool wakeAsked_ = false;
  bool stopping_ = false;
  // Wakes so far: a rest the mixer asked for before the last wake is stale.
  std::atomic<uint64_t> wakes_{0};
  // SDL's tick count at the last pull.
  std::atomic<uint64_t> lastPullMs_{0};
  std::thread keeper_;
};

// Installs the SDL back end as the audio output of every new mixer.
void InstallSdlAudio();

}  // namespace platform
