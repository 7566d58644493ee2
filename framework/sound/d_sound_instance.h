#pragma once
#include <cstdint>
#include <memory>

#include "framework/sound/sound_manager.h"
#include "platform/audio_mixer.h"

namespace Quib {

class DSoundManager;

// A playing copy of a loaded sound: a duplicate of the id's buffer, sharing its
// PCM. Without a source buffer it accepts every call and plays nothing.
class DSoundInstance : public SoundInstance {
 public:
  // Only the manager makes instances. A failed duplicate leaves the instance
  // without a buffer and `result` says why.
  DSoundInstance(DSoundManager* manager, platform::AudioBuffer* sourceBuffer,
                 platform::AudioResult* result = nullptr);
  ~DSoundInstance() override;

  void Release() override;
  void SetBaseVolume(double volume) override;
  void SetBasePan(int pan) override;
  void AdjustPitch(double semitones) override;
  void SetVolume(double volume) override;
  void SetPan(int pan) override;
  bool Play(bool looping, bool autoRelease) override;
  void Stop() override;
  bool IsPlaying() override;
  bool IsReleased() override;
  double GetVolume() override;

  // The duplicate, null without one.
  platform::AudioBuffer* Buffer() { return soundBuffer.get(); }
  uint32_t BaseFrequency() const { return baseFrequency; }
  bool AutoRelease() const { return autoRelease; }
  void SetAutoRelease(bool value) { autoRelease = value; }

 private:
  friend class DSoundManager;
  void ApplyVolume();
  void ApplyPan();

  DSoundManager* soundManager;
  platform::AudioBuffer* sourceSoundBuffer;
  std::unique_ptr<platform::AudioBuffer> soundBuffer;
  bool autoRelease = false;
  bool hasPlayed = false;
  bool released = false;
  int basePan = 0;
  double baseVolume = 1.0;
  int pan = 0;
  double volume = 1.0;
  uint32_t baseFrequency = 44100;
};

}  // namespace Quib
