#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"

namespace platform {

// An output device without hardware. Under a virtual platform clock it plays
// along with that clock: what has become due is rendered (and dropped) when a
// status is read, so sounds end and music moves on as the clock advances.
// Frames a test pulls count as played. Under the real clock nothing is pulled
// until a test asks. Like a device it rests when the mixer says nothing has
// played for a while: it renders nothing (a pull gives silence) until the
// next sound wakes it, which plays from the moment it woke.
class HeadlessAudioOutput : public AudioOutput {
 public:
  HeadlessAudioOutput();
  ~HeadlessAudioOutput() override;
  bool Start(Source source) override;
  void Stop() override;
  void CatchUp() override;
  void Wake() override;
  bool Resting() const override;
  uint64_t RestedFrames() const override;

  bool Started() const { return static_cast<bool>(source_); }
  // The next `frames` stereo frames (2 x frames samples); silence when stopped.
  std::vector<int16_t> Pull(size_t frames);

  // The most recently made headless output that is still alive, or null.
  static HeadlessAudioOutput* Current();

 private:
  // Renders and drops `frames` frames (until the mixer says to rest).
  void Play(uint64_t frames);
  // The clock's time from which frames are due.
  void Anchor(VirtualClock* clock);

  mutable std::mutex mutex_;
  Source source_;
  bool resting_ = false;
  // The virtual clock followed, the time it was first seen and the frames
  // played since.
  VirtualClock* clock_ = nullptr;
  uint64_t startUs_ = 0;
  uint64_t played_ = 0;
};

// Installs the headless back end as the audio output of every new mixer.
void InstallHeadlessAudio();

}  // namespace platform
