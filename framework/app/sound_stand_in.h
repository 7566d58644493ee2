#pragma once
// Stand-in for the sound interfaces until framework/sound lands; removed then.
#include <string>

namespace Quib {

// A playing copy of a loaded sound. The manager owns every instance: callers
// release it (or let it release itself) and never delete it.
class SoundInstance {
 public:
  virtual ~SoundInstance() = default;
  // Stops, then marks the instance released; the manager deletes it later.
  virtual void Release() = 0;
  virtual void SetBaseVolume(double volume) = 0;
  virtual void SetBasePan(int pan) = 0;
  // Plays at the base frequency times 2^(semitones/12), never cumulative.
  virtual void AdjustPitch(double semitones) = 0;
  virtual void SetVolume(double volume) = 0;
  virtual void SetPan(int pan) = 0;
  // Restarts from the beginning; false when nothing can play.
  virtual bool Play(bool looping, bool autoRelease) = 0;
  // Stops and rewinds.
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  // A finished auto-release instance releases itself here.
  virtual bool IsReleased() = 0;
  // The instance volume, not the base volume.
  virtual double GetVolume() = 0;
};

// Sound effects under ids 0..255, played as instances on at most 32 channels.
class SoundManager {
 public:
  virtual ~SoundManager() = default;
  // True when the audio mixer exists.
  virtual bool Initialized() = 0;
  // The id the name was loaded under before, or a new id, or -1.
  virtual int LoadSoundByName(const std::string& name) = 0;
  // Loads the named sound (no extension) into the id, replacing what it held.
  virtual bool LoadSound(unsigned int id, const std::string& name) = 0;
  virtual void ReleaseSound(unsigned int id) = 0;
  // The effect volume that scales every instance (0 while muted).
  virtual void SetVolume(double volume) = 0;
  // False when id > 255.
  virtual bool SetBaseVolume(unsigned int id, double volume) = 0;
  virtual bool SetBasePan(unsigned int id, int pan) = 0;
  // A new instance on a free channel, or null.
  virtual SoundInstance* GetSoundInstance(unsigned int id) = 0;
  virtual void ReleaseSounds() = 0;
  virtual void ReleaseChannels() = 0;
  // The wave-output volume of the system mixer, 0..1.
  virtual double GetMasterVolume() = 0;
  virtual void SetMasterVolume(double volume) = 0;
  // Does nothing; keeps its place so the operations after it keep theirs.
  virtual void Reserved() = 0;
  // Re-binds the mixer to a (re-created) main window.
  virtual void SetCooperativeWindow(void* window, bool isWindowed) = 0;
  // Stops every channel, keeping each one's auto-release flag.
  virtual void StopAllSounds() = 0;
  // The lowest id without a sound, or -1.
  virtual int GetFreeSoundId() = 0;
  virtual int GetNumSounds() = 0;
};


// The silent music base (stand-in).
class MusicInterface {
 public:
  virtual ~MusicInterface() = default;
  virtual void StopAllMusic() {}
  virtual void SetVolume(double) {}
  virtual void Update() {}
};

}  // namespace Quib
