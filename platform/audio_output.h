#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// The device side of the audio service: a back end pulls finished frames
// (44.1 kHz, 16-bit signed, stereo interleaved) from the mixer.
class AudioOutput {
 public:
  // Fills `frames` stereo frames (2 x frames samples). False once nothing
  // has played for a while: the output may rest (pull nothing, let its
  // device go) until Wake.
  using Source = std::function<bool(int16_t* interleaved, size_t frames)>;

  virtual ~AudioOutput();
  // Starts pulling from the source; false when there is no device.
  [[nodiscard]] virtual bool Start(Source source) = 0;
  // Stops pulling; the source is not called once this returns.
  virtual void Stop() = 0;
  // Why Start failed, for the one warning the mixer gives.
  virtual std::string LastError() const;
  // Pulls what has become due by now. A device pulls on its own; an output
  // without hardware follows a virtual platform clock here, so sounds end
  // and music moves on as that clock advances.
  virtual void CatchUp() {}
  // Something starts to play: a resting output pulls again, the sound from
  // its first frame. Any thread; cheap when the output is not resting.
  virtual void Wake() {}
  // The output rests: it pulls nothing until the next Wake.
  virtual bool Resting() const { return false; }
  // While it rests: about how many frames it would have pulled by now.
  virtual uint64_t RestedFrames() const { return 0; }
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

// The program (or a test's main) installs its back end's factory at start-up.
// Without one, mixers have no device and stay silent.
void SetAudioOutputFactory(AudioOutputFactory factory);
// Which installation is in force: it changes with every SetAudioOutputFactory.
uint64_t AudioOutputFactoryNumber();
// A new output of the installed back end, or null.
std::unique_ptr<AudioOutput> CreateAudioOutput();

}  // namespace platform
