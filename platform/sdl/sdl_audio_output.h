#pragma once
#include <cstdint>
#include <string>

#include "platform/audio_output.h"

namespace platform {

// The SDL2 audio device at 44.1 kHz, 16-bit stereo. SDL converts when the
// hardware wants another format. Start fails (false) when no device opens.
class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput();
  ~SdlAudioOutput() override;
  bool Start(Source source) override;
  void Stop() override;
  std::string LastError() const override { return error_; }

 private:
  static void Callback(void* self, uint8_t* stream, int length);

  Source source_;
  uint32_t device_ = 0;
  bool subsystem_ = false;
  std::string error_;
};

// Installs the SDL back end as the audio output of every new mixer.
void InstallSdlAudio();

}  // namespace platform
