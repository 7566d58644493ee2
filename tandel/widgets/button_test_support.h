#pragma once
// A sound manager that plays every name it is asked for and writes it into a
// transcript, shared with the buttons' actions, and cursor events at points.

#include <memory>
#include <string>
#include <vector>

#include "framework/sound/sound_manager.h"
#include "tandel/controls/events.h"
#include "tandel/skin/named_sound.h"

namespace orvan::tandel::test {

class SilentInstance : public Quib::SoundInstance {
 public:
  void Release() override {}
  void SetBaseVolume(double) override {}
  void SetBasePan(int) override {}
  void AdjustPitch(double) override {}
  void SetVolume(double) override {}
  void SetPan(int) override {}
  bool Play(bool, bool) override { return true; }
  void Stop() override {}
  bool IsPlaying() override { return false; }
  bool IsReleased() override { return false; }
  double GetVolume() override { return 1; }
};

// Installed as the named sounds' manager while it lives.
class TranscriptSounds : public Quib::SoundManager {
 public:
  explicit TranscriptSounds(std::vector<std::string>& transcript) : transcript_(transcript) {
    reset_named_sounds();
    set_named_sound_manager(this);
  }
  ~TranscriptSounds() override {
    set_named_sound_manager(nullptr);
    reset_named_sounds();
  }

  bool Initialized() override { return true; }
  // Folders arrive with '\' separators; the transcript keeps the name's last part.
  int LoadSoundByName(const std::string& name) override {
    transcript_.push_back(name.substr(name.find_last_of('\\') + 1));
    return 1;
  }
  bool LoadSound(unsigned int, const std::string&) override { return false; }
  void ReleaseSound(unsigned int) override {}
  void SetVolume(double) override {}
  bool SetBaseVolume(unsigned int, double) override { return false; }
  bool SetBasePan(unsigned int, int) override { return false; }
  Quib::SoundInstance* GetSoundInstance(unsigned int) override {
    instances_.push_back(std::make_unique<SilentInstance>());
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
  std::vector<std::string>& transcript_;
  std::vector<std::unique_ptr<SilentInstance>> instances_;
};

// Cursor events at a point; each owns its input state.
template <class E>
class EventAt {
 public:
  explicit EventAt(math::Point2<int> p, Control* taken_by = nullptr) : event_(make_(p)) {
    event_.set_taken_by(taken_by);
  }
  E& operator*() { return event_; }

 private:
  E make_(math::Point2<int> p) {
    input_.set_position(p);
    if constexpr (std::is_same_v<E, PositionEvent>)
      return E(input_, {0, 0});
    else
      return E(input_);
  }
  Input input_;
  E event_;
};

}  // namespace orvan::tandel::test
