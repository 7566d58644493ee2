#pragma once
#include <string>

namespace Quib {

// Music by integer song id. This base is complete and silent: it loads and
// plays nothing. Volumes are fractions (1.0 full); an offset of -1 means none.
// A song's volume and the fade that moves it once per update, shared by the back ends.
struct MusicFade {
  double volume = 0;
  double volumeAdd = 0;
  double volumeCap = 1.0;
  bool stopOnFade = false;
  // Moves the volume by one fade step, ending the fade at the cap or at silence.
  // Answers true when this step reached silence.
  bool StepFade();
};

class MusicInterface {
 public:
  virtual ~MusicInterface();
  virtual bool LoadMusic(int songId, const std::string& fileName);
  virtual void PlayMusic(int songId, int offset, bool noLoop);
  virtual void StopMusic(int songId);
  virtual void PauseMusic(int songId);
  virtual void ResumeMusic(int songId);
  virtual void StopAllMusic();
  virtual void UnloadMusic(int songId);
  virtual void UnloadAllMusic();
  virtual void PauseAllMusic();
  virtual void ResumeAllMusic();
  virtual void FadeIn(int songId, int offset, double speed, bool noLoop);
  virtual void FadeOut(int songId, bool stopWhenSilent, double speed);
  virtual void FadeOutAll(bool stopWhenSilent, double speed);
  virtual void SetSongVolume(int songId, double volume);
  virtual void SetSongMaxVolume(int songId, double maximum);
  virtual bool IsPlaying(int songId);
  virtual void SetVolume(double volume);
  virtual void SetMusicAmplify(int songId, double amplify);
  // Once per framework update: advances the fades.
  virtual void Update();
};

}  // namespace Quib
