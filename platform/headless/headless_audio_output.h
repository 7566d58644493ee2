#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_output.h"

namespace platform {

// An output device without hardware: nothing is pulled until a test asks, and
// then exactly the frames asked for are rendered into memory.
class HeadlessAudioOutput : public AudioOutput {
 public:
  HeadlessAudioOutput();
  ~HeadlessAudioOutput() override;
  bool Start(Source source) override;
  void Stop() override;

  bool Started() const { return static_cast<bool>(source_); }
  // The next `frames` stereo frames (2 x frames samples); silence when stopped.
  std::vector<int16_t> Pull(size_t frames);

  // The most recently made headless output that is still alive, or null.
  static HeadlessAudioOutput* Current();

 private:
  Source source_;
};

// Installs the headless back end as the audio output of every new mixer.
void InstallHeadlessAudio();

}  // namespace platform
