#pragma once
#include <string>

#include "framework/app/sound_stand_in.h"

namespace Quib {

// The sound manager of a run without sound: loads nothing, plays nothing,
// and keeps the volumes it is given so that they read back.
class NullSoundManager : public SoundManager {
 public:
  bool Initialized() override { return false; }
  int LoadSoundByName(const std::string&) override { return -1; }
  bool LoadSound(unsigned int, const std::string&) override { return false; }
  void ReleaseSound(unsigned int) override {}
  void SetVolume(double volume) override { volume_ = volume; }
  bool SetBaseVolume(unsigned int id, double) override { return id <= 255; }
  bool SetBasePan(unsigned int id, int) override { return id <= 255; }
  SoundInstance* GetSoundInstance(unsigned int) override { return nullptr; }
  void ReleaseSounds() override {}
  void ReleaseChannels() override {}
  double GetMasterVolume() override { return masterVolume_; }
  void SetMasterVolume(double volume) override { masterVolume_ = volume; }
  void Reserved() override {}
  void SetCooperativeWindow(void*, bool) override {}
  void StopAllSounds() override {}
  int GetFreeSoundId() override { return -1; }
  int GetNumSounds() override { return 0; }

  double GetVolume() const { return volume_; }

 private:
  double volume_ = 1.0;
  double masterVolume_ = 1.0;
};

}  // namespace Quib
