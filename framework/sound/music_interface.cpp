/*
 * Holds the volume step for fades and the do-nothing base, from which a back end inherits harmless
 * defaults for whatever it does not override.
 */
#include "framework/sound/music_interface.h"

namespace Quib {

bool MusicFade::StepFade() {
  volume += volumeAdd;
  if (volume > volumeCap) {
    volume = volumeCap;
    volumeAdd = 0;
  } else if (volume < 0) {
    // Landing exactly on 0 does not count yet: 0.25 with a step of -0.25 gives 0 and false, and
    // the next step gives -0.25, is set to 0 and answers true. Clearing the step keeps later calls
    // from reporting silence again.
    volume = 0;
    volumeAdd = 0;
    return true;
  }
  return false;
}

MusicInterface::~MusicInterface() = default;
bool MusicInterface::LoadMusic(int, const std::string&) { return false; }
void MusicInterface::PlayMusic(int, int, bool) {}
void MusicInterface::StopMusic(int) {}
void MusicInterface::PauseMusic(int) {}
void MusicInterface::ResumeMusic(int) {}
void MusicInterface::StopAllMusic() {}
void MusicInterface::UnloadMusic(int) {}
void MusicInterface::UnloadAllMusic() {}
void MusicInterface::PauseAllMusic() {}
void MusicInterface::ResumeAllMusic() {}
void MusicInterface::FadeIn(int, int, double, bool) {}
void MusicInterface::FadeOut(int, bool, double) {}
void MusicInterface::FadeOutAll(bool, double) {}
void MusicInterface::SetSongVolume(int, double) {}
void MusicInterface::SetSongMaxVolume(int, double) {}
bool MusicInterface::IsPlaying(int) { return false; }
void MusicInterface::SetVolume(double) {}
void MusicInterface::SetMusicAmplify(int, double) {}
void MusicInterface::Update() {}

}  // namespace Quib
