/*
 * Lets a test hear which sounds the game asks for without any audio. While a ScopedSoundRecorder
 * lives, named sounds go to its `manager`, which logs each name as it is loaded and hands out
 * instances that play nothing. A test then reads `played` or count() through the recorder, which
 * owns the log and takes it along when the scope ends.
 */
#pragma once
// Control tests on the game's own data: the real program started with the
// main menu under it, and a sound manager that records what is played.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/sound/sound_manager.h"
#include "game/app/game_main.h"
#include "game/screens/front_end_test_support.h"
#include "game/testing/game_driver.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora::testing {

// Play() reports success while IsPlaying() stays false, so a caller that polls finds the sound
// over at once. The one state kept is whether Release() was called.
class RecordingSoundInstance : public Quib::SoundInstance {
 public:
  void Release() override { released_ = true; }
  void SetBaseVolume(double) override {}
  void SetBasePan(int) override {}
  void AdjustPitch(double) override {}
  void SetVolume(double) override {}
  void SetPan(int) override {}
  bool Play(bool, bool) override { return true; }
  void Stop() override {}
  bool IsPlaying() override { return false; }
  bool IsReleased() override { return released_; }
  double GetVolume() override { return 1.0; }

 private:
  bool released_ = false;
};

// Every sound asked for by name is known; the names are kept in order
// ("data\\sounds\\tick").
class RecordingSoundManager : public Quib::SoundManager {
 public:
  std::vector<std::string> played;

  int count(const std::string& name) const {
    int n = 0;
    for (const std::string& p : played) n += p == name ? 1 : 0;
    return n;
  }
  bool Initialized() override { return true; }
  // Logs at load, not at play: a caller that keeps the id and plays it again adds no entry. Every
  // name gets id 1, so ids cannot tell sounds apart here.
  int LoadSoundByName(const std::string& name) override {
    played.push_back(name);
    return 1;
  }
  bool LoadSound(unsigned int, const std::string&) override { return false; }
  void ReleaseSound(unsigned int) override {}
  void SetVolume(double) override {}
  bool SetBaseVolume(unsigned int, double) override { return false; }
  bool SetBasePan(unsigned int, int) override { return false; }
  Quib::SoundInstance* GetSoundInstance(unsigned int) override {
    // Instances are held by pointer until the manager goes, so one handed out earlier stays valid
    // as the vector grows and after its Release().
    instances_.push_back(std::make_unique<RecordingSoundInstance>());
    return instances_.back().get();
  }
  void ReleaseSounds() override {}
  void ReleaseChannels() override {}
  double GetMasterVolume() override { return 1; }
  void SetMasterVolume(double) override {}
  void Reserved() override {}
  void SetCooperativeWindow(void*, bool) override {}
  void StopAllSounds() override {}
  int GetFreeSoundId() override { return 0; }
  int GetNumSounds() override { return 0; }

 private:
  std::vector<std::unique_ptr<RecordingSoundInstance>> instances_;
};

// Installs the recorder for its lifetime.
class ScopedSoundRecorder {
 public:
  ScopedSoundRecorder() {
    tandel::reset_named_sounds();
    tandel::set_named_sound_manager(&manager);
  }
  ~ScopedSoundRecorder() {
    tandel::reset_named_sounds();
    // Leaves null, not the manager that was set before, so recorders do not nest. The member
    // `manager` is still alive at this point.
    tandel::set_named_sound_manager(nullptr);
  }
  RecordingSoundManager manager;
};

}  // namespace orvan::velmora::testing
