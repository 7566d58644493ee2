/*
 * Calls the methods of the plain base class and checks that loading fails and that no song ever
 * counts as playing.
 */
#include "framework/sound/music_interface.h"

#include <gtest/gtest.h>

namespace Quib {
namespace {

TEST(MusicInterface, TheBaseIsSilent) {
  MusicInterface music;
  EXPECT_FALSE(music.LoadMusic(1, "song.mod"));
  music.PlayMusic(1, 0, false);
  music.FadeIn(1, -1, 0.002, false);
  // Neither the play request nor the fade-in may leave state behind that updates could turn into a
  // playing song.
  for (int i = 0; i < 10; ++i) music.Update();
  EXPECT_FALSE(music.IsPlaying(1));
  music.FadeOut(1, true, 0.25);
  music.FadeOutAll(true, 0.25);
  music.SetSongVolume(1, 0.5);
  music.SetSongMaxVolume(1, 0.5);
  music.SetVolume(0.5);
  music.SetMusicAmplify(1, 2.0);
  music.PauseMusic(1);
  music.ResumeMusic(1);
  music.PauseAllMusic();
  music.ResumeAllMusic();
  music.StopMusic(1);
  music.StopAllMusic();
  music.UnloadMusic(1);
  music.UnloadAllMusic();
  EXPECT_FALSE(music.IsPlaying(1));
}

}  // namespace
}  // namespace Quib
