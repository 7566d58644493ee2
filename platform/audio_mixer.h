#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio_output.h"

namespace platform {

// Results of the mixer's calls. Every call that can fail reports one.
enum class AudioResult {
  Ok,
  Allocated,     // the resource is taken
  InvalidCall,   // not allowed in the object's state
  InvalidParam,  // an argument is out of range
  OutOfMemory,
  Uninitialized,  // the mixer was not made
  Generic,
};

// The calls a test can make fail (InjectAudioFailure).
enum class AudioCall {
  CreateMixer,
  SetCooperativeLevel,
  CreateBuffer,
  DuplicateBuffer,
  SetFormat,
  GetFormat,
  Lock,
  Unlock,
  Play,
  GetStatus,
  SetVolume,
  SetPan,
  SetFrequency,
  GetFrequency,
  WaveOutVolume,
  CreateMusicEngine,
  CreateSampleEngine,
  Count,
};

// The next `count` calls of the kind return `result` instead of doing anything.
void InjectAudioFailure(AudioCall call, AudioResult result, int count = 1);
// Ok, or the injected failure for this call (used up by the call).
AudioResult TakeAudioFault(AudioCall call);
void ClearAudioFailures();

// A linear PCM format: 8-bit unsigned or 16-bit signed little-endian, 1 or 2 channels.
struct AudioFormat {
  uint16_t channels = 2;
  uint32_t samplesPerSecond = 44100;
  uint16_t bitsPerSample = 16;

  uint16_t BlockAlign() const { return static_cast<uint16_t>(channels * bitsPerSample / 8); }
  bool operator==(const AudioFormat&) const = default;
};

// Volumes are attenuations in hundredths of a decibel; pan runs from full left
// to full right, each side attenuated by the pan's size on the other.
constexpr int kAudioVolumeMin = -10000;  // silence
constexpr int kAudioVolumeMax = 0;
constexpr int kAudioPanLeft = -10000;
constexpr int kAudioPanRight = 10000;
constexpr uint32_t kAudioFrequencyMin = 100;
constexpr uint32_t kAudioFrequencyMax = 200000;
// The rate, width and channels the mixer produces.
constexpr uint32_t kAudioOutputRate = 44100;
// Quiet frames after which the output rests: a second.
constexpr uint32_t kAudioRestAfterFrames = kAudioOutputRate;

// Buffer description flags.
constexpr uint32_t kAudioBufferPrimary = 0x1;
// Play flags and status bits.
constexpr uint32_t kAudioPlayLooping = 0x1;
constexpr uint32_t kAudioStatusPlaying = 0x1;
constexpr uint32_t kAudioStatusLooping = 0x4;

// Cooperative levels.
constexpr int kAudioLevelNormal = 1;
constexpr int kAudioLevelPriority = 2;

struct AudioBufferDesc {
  uint32_t flags = 0;
  uint32_t bytes = 0;  // PCM length; 0 for the primary buffer
  AudioFormat format;  // ignored for the primary buffer
};

class MixerCore;
struct AudioVoice;

// A static buffer of PCM. Duplicates share the PCM and have their own volume,
// pan, frequency, position and status. A buffer may outlive its mixer.
class AudioBuffer {
 public:
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  bool IsPrimary() const;
  uint32_t Size() const;
  [[nodiscard]] AudioResult GetFormat(AudioFormat* format) const;
  // Only the primary buffer takes a format; it does not change the output.
  [[nodiscard]] AudioResult SetFormat(const AudioFormat& format);

  // Write access to bytes [offset, offset + bytes) in up to two parts (the
  // second part wraps to the start). part2 is null when nothing wraps.
  [[nodiscard]] AudioResult Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                                 void** part2, uint32_t* bytes2);
  [[nodiscard]] AudioResult Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

  // Plays from the current position; kAudioPlayLooping repeats the buffer.
  [[nodiscard]] AudioResult Play(uint32_t flags);
  AudioResult Stop();
  [[nodiscard]] AudioResult GetStatus(uint32_t* status) const;
  // The play position in bytes.
  AudioResult SetCurrentPosition(uint32_t byteOffset);
  [[nodiscard]] AudioResult GetCurrentPosition(uint32_t* byteOffset) const;

  // The stored value is kept as given; the mixer clamps it to the range.
  AudioResult SetVolume(int hundredthsOfDb);
  int GetVolume() const;
  AudioResult SetPan(int pan);
  int GetPan() const;
  // 100..200000 Hz; 0 restores the format's rate. Played by resampling.
  AudioResult SetFrequency(uint32_t hz);
  // A looping play repeats frames [start, start + frames) once it reaches their
  // end; 0 frames means up to the end of the buffer.
  AudioResult SetLoopRegion(uint32_t startFrame, uint32_t frames);
  [[nodiscard]] AudioResult GetFrequency(uint32_t* hz) const;

 private:
  friend class AudioMixer;
  AudioBuffer(std::shared_ptr<MixerCore> core, std::unique_ptr<AudioVoice> voice);

  std::shared_ptr<MixerCore> core_;
  std::unique_ptr<AudioVoice> voice_;
};

// Something that adds its own frames to the mix (music engines).
class AudioSource {
 public:
  virtual ~AudioSource();
  // Adds `frames` stereo frames at the output rate to `accum` (interleaved, full
  // 16-bit scale); true while something of it is heard. A song silenced by
  // its volume moves on without being heard: it lets the output rest, and is
  // told by Rested how long that lasted. Runs under the mixer's lock. A
  // source that starts to be heard again calls the mixer's Wake.
  virtual bool MixInto(int32_t* accum, size_t frames) = 0;
  // The output rested for about `frames` frames and is woken now; under the
  // mixer's lock.
  virtual void Rested(uint64_t frames) { (void)frames; }
};

// The mixer: makes buffers and mixes every playing one into the output device,
// 44.1 kHz 16-bit stereo. Without a device it works the same and is silent.
// Once nothing has played for kAudioRestAfterFrames the output rests (its
// device is let go); the next sound wakes it and is heard from its start.
class AudioMixer {
 public:
  // Makes the mixer and starts the installed back end's output. A missing device
  // gives one warning and a silent mixer, never a failure.
  [[nodiscard]] static AudioResult Create(std::unique_ptr<AudioMixer>* mixer);
  // The process's one mixer, which sound effects and music share: made on first
  // use, kept while anyone holds it; one whose device could not be opened is
  // kept until another back end is installed, so the device is tried once.
  [[nodiscard]] static AudioResult AcquireShared(std::shared_ptr<AudioMixer>* mixer);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  bool HasDevice() const;
  // The output rests (pulls nothing) until the next sound.
  bool OutputResting() const;
  [[nodiscard]] AudioResult SetCooperativeLevel(void* window, int level);
  int CooperativeLevel() const;

  [[nodiscard]] AudioResult CreateBuffer(const AudioBufferDesc& desc,
                                         std::unique_ptr<AudioBuffer>* buffer);
  // A new buffer over the same PCM, stopped at position 0, with the source's
  // volume, pan and frequency.
  [[nodiscard]] AudioResult DuplicateBuffer(const AudioBuffer& source,
                                            std::unique_ptr<AudioBuffer>* buffer);

  // Sources are mixed after the buffers; the caller keeps them alive until removed.
  void AddSource(AudioSource* source);
  void RemoveSource(AudioSource* source);

  // Mixes the next `frames` frames into memory, exactly as the device would
  // get them. Tests render this way without a device. False once nothing
  // has played for kAudioRestAfterFrames (what the output rests on).
  bool Render(int16_t* interleaved, size_t frames);
  // Something starts to play that the mixer does not start itself (a
  // source's song): a resting output pulls again.
  void Wake();
  // Buffers that are playing now.
  int PlayingCount() const;
  // Lets an output without hardware render what its clock made due (statuses
  // do this themselves).
  void CatchUp();

 private:
  AudioMixer();

  std::shared_ptr<MixerCore> core_;
  std::unique_ptr<AudioOutput> output_;
};

// The system's wave-output volume, 0..65535, scaling everything the mixers
// produce. Failures (injectable) leave the value and return false.
[[nodiscard]] bool GetWaveOutVolume(uint32_t* value);
bool SetWaveOutVolume(uint32_t value);

// Gain in 1/65536 for an attenuation in hundredths of a decibel: 65536 at 0,
// 0 at kAudioVolumeMin and below.
int32_t AttenuationToGain(int hundredthsOfDb);

}  // namespace platform
