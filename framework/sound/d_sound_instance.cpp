/*
 * Plays one sound through its own duplicate of a shared source buffer. Base settings and per-play
 * settings are kept apart and combined whenever either changes. Release only marks the instance,
 * and IsReleased does that marking for sounds that finish by themselves, so it has to be polled.
 */
#include "framework/sound/d_sound_instance.h"

#include <cmath>

#include "framework/sound/d_sound_manager.h"

namespace Quib {

DSoundInstance::DSoundInstance(DSoundManager* manager, platform::AudioBuffer* sourceBuffer,
                               platform::AudioResult* result)
    : soundManager(manager), sourceSoundBuffer(sourceBuffer) {
  if (result) *result = platform::AudioResult::Ok;
  if (sourceSoundBuffer && manager->Mixer()) {
    platform::AudioResult r = manager->Mixer()->DuplicateBuffer(*sourceSoundBuffer, &soundBuffer);
    if (result) *result = r;
    if (r != platform::AudioResult::Ok) {
      // After a failed copy the object stays usable but mute, since the other methods check for a
      // null buffer.
      soundBuffer.reset();
      return;
    }
    uint32_t frequency = 0;
    if (soundBuffer->GetFrequency(&frequency) == platform::AudioResult::Ok) {
      baseFrequency = frequency;
    }
  }
  ApplyVolume();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::ApplyVolume() {
  if (soundBuffer) {
    soundBuffer->SetVolume(
        DSoundManager::VolumeToDB(baseVolume * volume * soundManager->EffectVolume()));
  }
}

void DSoundInstance::ApplyPan() {
  if (soundBuffer) soundBuffer->SetPan(basePan + pan);
}

void DSoundInstance::Release() {
  Stop();
  released = true;
}

void DSoundInstance::SetBaseVolume(double value) {
  baseVolume = value;
  ApplyVolume();
}

void DSoundInstance::SetBasePan(int value) {
  basePan = value;
  ApplyPan();
}

void DSoundInstance::AdjustPitch(double semitones) {
  if (!soundBuffer) return;
  // The factor is the twelfth root of 2, so 12 semitones double the frequency. Starting from
  // baseFrequency keeps repeated calls from adding up. From 44100, 24 semitones would give about
  // 176400, which is held to 100000.
  double f = baseFrequency * std::pow(1.0594630943592953, semitones);
  if (f < 100) f = 100;
  if (f > 100000) f = 100000;
  soundBuffer->SetFrequency(static_cast<uint32_t>(f));
}

void DSoundInstance::SetVolume(double value) {
  volume = value;
  ApplyVolume();
}

void DSoundInstance::SetPan(int value) {
  pan = value;
  ApplyPan();
}

bool DSoundInstance::Play(bool looping, bool autoReleaseWhenDone) {
  // Stop clears autoRelease, so it has to run before the new value is stored.
  Stop();
  hasPlayed = true;
  autoRelease = autoReleaseWhenDone;
  if (!soundBuffer) return false;
  return soundBuffer->Play(looping ? platform::kAudioPlayLooping : 0) == platform::AudioResult::Ok;
}

void DSoundInstance::Stop() {
  if (!soundBuffer) return;
  soundBuffer->Stop();
  soundBuffer->SetCurrentPosition(0);
  autoRelease = false;
}

bool DSoundInstance::IsPlaying() {
  if (!hasPlayed || !soundBuffer) return false;
  uint32_t status = 0;
  if (soundBuffer->GetStatus(&status) != platform::AudioResult::Ok) return false;
  return (status & platform::kAudioStatusPlaying) != 0;
}

bool DSoundInstance::IsReleased() {
  // A sound ended by Stop is not released here, because Stop clears autoRelease. One without a
  // buffer never counts as playing, so after Play with auto-release it is released at the first
  // poll.
  if (!released && autoRelease && hasPlayed && !IsPlaying()) Release();
  return released;
}

double DSoundInstance::GetVolume() { return volume; }

}  // namespace Quib
