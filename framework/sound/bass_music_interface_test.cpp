/*
 * Drives the music back end against a real mixer and checks the samples that come out. The fixture
 * packs a small module and three tones into a pak, mounts it, and renders frames on demand, so
 * time in most tests is counted in frames at 44100 per second. One test uses a virtual clock
 * instead, to see the output rest and catch up. The last test covers the factory and the silent
 * fallback by injecting an engine failure.
 */
#include "framework/sound/bass_music_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/sound/create_music_interface.h"
#include "framework/sound/sound_test_support.h"
#include "framework/util/pak_interface.h"
#include "framework/util/pak_writer.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/music_decoders.h"
#include "platform/music_engine.h"
#include "platform/testing/captured_warnings.h"

namespace Quib {
namespace {

using namespace sound_testing;

// Members are destroyed in reverse order, so the mixer and the pak interface are gone before the
// scratch folder is.
class BassMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform::AudioMixer::AcquireShared(&mixer_), platform::AudioResult::Ok);
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile("music/tiny.mod", TinyModule()));
    ASSERT_TRUE(writer.AddFile("music/tone.ogg", Fixture("tone.ogg")));
    ASSERT_TRUE(writer.AddFile("music/tone.wav", Fixture("tone_s16.wav")));
    ASSERT_TRUE(writer.AddFile("music/tone.mp3", Fixture("tone.mp3")));
    ASSERT_TRUE(writer.WriteTo("music.pak"));
    ASSERT_TRUE(pak_.MountPak("music.pak"));
  }
  // Injected failures outlive the test that set them, so they are cleared here to keep the next
  // test's engine working.
  void TearDown() override { platform::ClearAudioFailures(); }

  // A frame is one left and one right sample, hence twice as many values as frames. Rendering is
  // also what moves the songs forward in the tests without a clock.
  std::vector<int16_t> Render(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    mixer_->Render(out.data(), frames);
    return out;
  }
  // Reads the volume back from the engine and not from the song's record, which shows that
  // ApplyVolume has run. The start value of -1 cannot be mistaken for a real volume.
  int EngineVolume(BassMusicInterface& music, int id) {
    int volume = -1;
    music.Engine()->ChannelGetAttributes(music.Song(id)->Handle(), nullptr, &volume, nullptr);
    return volume;
  }

  ScratchFolder folder_;
  PakInterface pak_;
  std::shared_ptr<platform::AudioMixer> mixer_;
};

TEST_F(BassMusicTest, AModulePlaysFromAnOrderPausesResumesAndStops) {
  BassMusicInterface music(TestWindow());
  ASSERT_TRUE(music.LoadMusic(1, "music/tiny.mod"));
  ASSERT_NE(music.Song(1)->hmodule, 0u);
  EXPECT_FALSE(music.IsPlaying(1));

  music.PlayMusic(1, 0, true);  // orders 0 and 1 are silent
  EXPECT_TRUE(music.IsPlaying(1));
  // 4410 frames are a tenth of a second, short enough to stay within the silent opening orders.
  EXPECT_EQ(LoudFrames(Render(4410)), 0u);
  music.PlayMusic(1, 2, true);  // order 2 sounds at once
  EXPECT_GT(LoudFrames(Render(4410)), 4000u);

  music.PauseAllMusic();
  EXPECT_FALSE(music.IsPlaying(1));
  // IsPlaying is false for paused and stopped songs alike, so the engine's state is asked for to
  // tell them apart.
  EXPECT_EQ(music.Engine()->ChannelIsActive(music.Song(1)->hmodule), platform::kMusicPaused);
  EXPECT_EQ(LoudFrames(Render(1000)), 0u);
  music.ResumeAllMusic();
  EXPECT_TRUE(music.IsPlaying(1));
  EXPECT_GT(LoudFrames(Render(1000)), 900u);
  music.StopMusic(1);
  EXPECT_FALSE(music.IsPlaying(1));
  // StopMusic clears the stored volume as well as stopping the channel.
  EXPECT_EQ(music.Song(1)->volume, 0.0);
  EXPECT_EQ(LoudFrames(Render(1000)), 0u);
}

TEST_F(BassMusicTest, StreamsOfEveryKindPlayFromAPak) {
  BassMusicInterface music(TestWindow());
  const char* files[] = {"music/tone.ogg", "music/tone.wav", "music/tone.mp3"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(music.LoadMusic(10 + i, files[i]));
    ASSERT_NE(music.Song(10 + i)->hstream, 0u);
    // With offset -1 the stream is not restarted, yet a freshly loaded one still sounds from its
    // beginning.
    music.PlayMusic(10 + i, -1, true);
    EXPECT_TRUE(music.IsPlaying(10 + i));
    EXPECT_GT(LoudFrames(Render(1000)), 900u);
    music.StopMusic(10 + i);
    EXPECT_EQ(LoudFrames(Render(100)), 0u);
  }
  // From a byte offset: the stream goes on from there and ends sooner.
  music.PlayMusic(11, 0, true);
  // Id 11 is the WAVE tone. Its 0.05 s at 44100 frames per second make 2205 frames, so rendering
  // 4000 runs past the end and the song stops by itself.
  size_t loud = LoudFrames(Render(4000));  // 0.05 s of sound, then the end
  EXPECT_GT(loud, 2190u);
  EXPECT_LE(loud, 2205u);
  EXPECT_FALSE(music.IsPlaying(11));
  // The offset counts bytes at 4 per stereo 16-bit frame, so 8000 bytes skip 2000 frames and leave
  // 2205 - 2000 = 205 to be heard.
  music.PlayMusic(11, 4 * 2000, true);
  loud = LoudFrames(Render(4000));
  EXPECT_GT(loud, 195u);
  EXPECT_LE(loud, 205u);
}

TEST_F(BassMusicTest, AWaveStreamRendersItsSamplesExactly) {
  BassMusicInterface music(TestWindow());
  ASSERT_TRUE(music.LoadMusic(1, "music/tone.wav"));
  music.PlayMusic(1, -1, true);
  std::vector<int16_t> expected = ReferenceStereo(Fixture("tone_s16.wav"));
  // The reference holds two values per frame, so half its size is the number of frames to render.
  std::vector<int16_t> out = Render(expected.size() / 2);
  EXPECT_EQ(out, expected);
}

TEST_F(BassMusicTest, FadesAsATable) {
  BassMusicInterface music(TestWindow());
  ASSERT_TRUE(music.LoadMusic(1, "music/tiny.mod"));
  ASSERT_TRUE(music.LoadMusic(2, "music/tone.ogg"));

  music.FadeIn(1, -1, 0.002, false);
  EXPECT_TRUE(music.IsPlaying(1));
  // 499 steps of 0.002 reach about 0.998, so the song has to stay below 1.0 until the 500th
  // update.
  for (int i = 1; i < 500; ++i) {
    music.Update();
    ASSERT_LT(music.Song(1)->volume, 1.0) << i;
  }
  EXPECT_EQ(EngineVolume(music, 1), static_cast<int>(music.Song(1)->volume * 100));
  music.Update();  // the 500th
  // The exact comparison holds because the fade ends on the cap itself and not on a sum with
  // rounding errors; the step is cleared at the same moment.
  EXPECT_EQ(music.Song(1)->volume, 1.0);
  EXPECT_EQ(music.Song(1)->volumeAdd, 0.0);
  EXPECT_EQ(EngineVolume(music, 1), 100);

  music.PlayMusic(2, -1, false);
  const double expected[] = {0.75, 0.5, 0.25, 0.0};
  // From 1.0 in steps of 0.25 the fourth update reaches 0, but the song still counts as playing
  // there. Stopping takes one more update.
  music.FadeOut(2, true, 0.25);
  for (double v : expected) {
    music.Update();
    EXPECT_DOUBLE_EQ(music.Song(2)->volume, v);
    EXPECT_TRUE(music.IsPlaying(2));
  }
  music.Update();  // the fifth stops it
  EXPECT_EQ(music.Song(2)->volume, 0.0);
  EXPECT_FALSE(music.IsPlaying(2));

  // A silent song neither fades nor stops.
  music.PlayMusic(2, -1, false);
  music.SetSongVolume(2, 0.0);
  // The volume is already 0, so FadeOut sets no step and Update passes the song by, although
  // stopWhenSilent is true.
  music.FadeOut(2, true, 0.25);
  music.Update();
  EXPECT_TRUE(music.IsPlaying(2));

  // The cap holds a fade and lowers a louder song at once.
  music.StopMusic(1);
  // StopMusic left the volume at 0, so the updates give 0.25 and then 0.5, where the new cap holds
  // it for the remaining three.
  music.FadeIn(1, 2, 0.25, false);
  music.SetSongMaxVolume(1, 0.5);
  for (int i = 0; i < 5; ++i) music.Update();
  EXPECT_EQ(music.Song(1)->volume, 0.5);
  EXPECT_EQ(EngineVolume(music, 1), 50);
  music.SetSongVolume(1, 0.337);
  EXPECT_EQ(EngineVolume(music, 1), 33);  // truncated
  // Playing again drops the 0.337 set above and returns to the cap of 0.5.
  music.PlayMusic(1, 2, false);
  EXPECT_EQ(music.Song(1)->volume, 0.5);

  music.PlayMusic(2, -1, false);
  music.SetSongVolume(2, 1.0);
  // Song 1 goes from 0.5 to 0 and stops on the second update. Song 2 goes from 1.0 through 0.5 to
  // 0 and stops on the third, so three updates end both.
  music.FadeOutAll(true, 0.5);
  music.Update();
  music.Update();
  music.Update();
  EXPECT_FALSE(music.IsPlaying(1));
  EXPECT_FALSE(music.IsPlaying(2));
}

// A module nobody hears is not rendered, but it moves on: heard again, it
// sounds as one heard all along. After a second or less of silence the
// samples match (to the rounding of the player's blocks); after a longer one
// the song is sought to its row, so the same notes sound at the same times,
// though a looped sample may stand at another point of its wave.
TEST_F(BassMusicTest, AnUnheardModuleMovesOnAndSoundsFromWhereItGotTo) {
  // The third case goes once round the 3.84 s song and then 2.7 s into it, so it should come out
  // where the second case does.
  const struct {
    const char* name;
    int order;
    double silentSeconds;
    bool loop;
    bool sampleExact;
  } cases[] = {
      {"short, among the notes", 2, 0.5, false, true},
      {"long, into the notes", 0, 2.7, false, false},
      {"long, round the loop and into the notes", 0, 3.84 + 2.7, true, false},
  };
  struct Heard {
    std::vector<int16_t> sound;
    uint64_t position = 0;
  };
  // The song from an order at this volume for `silent` frames, then at 1.
  auto play = [&](int order, bool loop, size_t silent, double volume) {
    BassMusicInterface music(TestWindow());
    EXPECT_TRUE(music.LoadMusic(1, "music/tiny.mod"));
    music.PlayMusic(1, order, !loop);
    music.SetSongVolume(1, volume);
    const std::vector<int16_t> before = Render(silent);
    if (volume == 0.0) {
      EXPECT_EQ(LoudFrames(before), 0u);
    }
    Heard heard;
    // The position is read before the volume goes up, so it shows how far the song moved while
    // unheard.
    heard.position = music.Engine()->ChannelGetPosition(music.Song(1)->hmodule);
    music.SetSongVolume(1, 1.0);
    heard.sound = Render(4410);
    return heard;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t silent = static_cast<size_t>(c.silentSeconds * 44100);
    const Heard heard = play(c.order, c.loop, silent, 0.0);
    const Heard expected = play(c.order, c.loop, silent, 1.0);
    EXPECT_EQ(heard.position, expected.position);
    // Guards the comparison: two silent stretches would agree without proving anything.
    ASSERT_GT(LoudFrames(expected.sound), 4000u);
    int worst = 0;
    size_t otherwiseLoud = 0;  // frames loud in one and quiet in the other
    for (size_t i = 0; i < expected.sound.size(); ++i) {
      worst = std::max(worst, std::abs(heard.sound[i] - expected.sound[i]));
      if (i % 2 == 0) {
        // OR-ing left and right gives zero only when both samples are zero, so this counts frames
        // where one run is silent and the other is not. Stepping on even indices visits each frame
        // once.
        otherwiseLoud += ((heard.sound[i] | heard.sound[i + 1]) == 0) !=
                         ((expected.sound[i] | expected.sound[i + 1]) == 0);
      }
    }
    if (c.sampleExact) {
      // A long silence may leave a looped sample at another point of its wave, so sample values
      // are compared only in the short case.
      EXPECT_LE(worst, 2);
    }
    // 45 frames at 44100 per second are about 1.02 ms.
    EXPECT_LE(otherwiseLoud, 45u);  // a millisecond
  }
}

TEST_F(BassMusicTest, AnUnheardModuleThatPlaysOnceEndsOnTime) {
  BassMusicInterface music(TestWindow());
  ASSERT_TRUE(music.LoadMusic(1, "music/tiny.mod"));
  music.PlayMusic(1, 0, true);
  music.SetSongVolume(1, 0.0);
  (void)Render(static_cast<size_t>(3.7 * 44100));
  EXPECT_TRUE(music.IsPlaying(1));
  (void)Render(static_cast<size_t>(0.3 * 44100));  // past its 3.84 seconds
  EXPECT_FALSE(music.IsPlaying(1));
}

// A song silenced by its volume keeps no output awake: the output rests as
// with nothing to play. Heard again, it wakes the output and sounds from
// where a song heard all along got to, the rest made up on the clock.
TEST_F(BassMusicTest, AnUnheardModuleLetsTheOutputRestAndMakesUpTheRest) {
  platform::VirtualClock clock(1000);
  platform::SetVirtualClock(&clock);
  // Must follow SetVirtualClock and come before the first song, so that time passed on the earlier
  // clock is not counted in the measured run.
  mixer_->CatchUp();  // the output follows this clock from now
  const auto order_after = [&](bool heard_all_along, bool* rested) {
    BassMusicInterface music(TestWindow());
    EXPECT_TRUE(music.LoadMusic(1, "music/tiny.mod"));
    music.PlayMusic(1, 0, true);
    music.SetSongVolume(1, heard_all_along ? 1.0 : 0.0);
    // The two steps of 1500 ms make 3.0 s, less than the song's 3.84 s, so it is still running
    // when its order is read.
    clock.AdvanceMs(1500);
    mixer_->CatchUp();
    *rested = mixer_->OutputResting();
    clock.AdvanceMs(1500);
    mixer_->CatchUp();
    // Raising the volume has to wake the output at once, without another CatchUp; the next check
    // relies on that.
    music.SetSongVolume(1, 1.0);
    EXPECT_FALSE(mixer_->OutputResting());
    const uint64_t order = music.Engine()->ChannelGetPosition(music.Song(1)->hmodule);
    // The output rests again for the next song.
    music.StopMusic(1);
    // Gives the output time to fall idle after the stop, so that the second run starts under the
    // same conditions as the first.
    clock.AdvanceMs(1500);
    mixer_->CatchUp();
    return order;
  };
  bool rested = false;
  const uint64_t heard = order_after(true, &rested);
  EXPECT_FALSE(rested);
  const uint64_t unheard = order_after(false, &rested);
  EXPECT_TRUE(rested) << "a silenced song kept the output awake";
  EXPECT_EQ(unheard, heard);
  // The clock is a local variable, so the platform must let go of it before the test returns.
  platform::SetVirtualClock(nullptr);
}

TEST_F(BassMusicTest, GlobalVolumeOfEachGeneration) {
  {
    // The inner block destroys this interface before the next one asks for the other generation;
    // the first user's choice would otherwise still be in force.
    BassMusicInterface music(TestWindow(), true);
    music.SetVolume(0.5);
    EXPECT_EQ(music.Engine()->GetConfig(platform::kMusicConfigMusicVolume), 50u);
    EXPECT_EQ(music.Engine()->GetConfig(platform::kMusicConfigStreamVolume), 50u);
    // Half the global volume halves a stream's samples.
    ASSERT_TRUE(music.LoadMusic(1, "music/tone.wav"));
    music.PlayMusic(1, -1, true);
    std::vector<int16_t> expected = ReferenceStereo(Fixture("tone_s16.wav"));
    std::vector<int16_t> out = Render(10);
    // The shift rounds downward for negative samples, so -3 becomes -2, where dividing by 2 would
    // give -1. Ten frames hold the 20 values compared.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(out[i], expected[i] >> 1) << i;
  }
  BassMusicInterface music(TestWindow(), false);
  ASSERT_FALSE(music.Engine()->HasConfig());
  music.SetVolume(0.5);
  int m = 0, s = 0, st = 0;
  music.Engine()->GetGlobalVolumes(&m, &s, &st);
  // The cap of 40 times 0.5 gives 20 for each of the three volumes.
  EXPECT_EQ(m, 20);
  EXPECT_EQ(s, 20);
  EXPECT_EQ(st, 20);
}

TEST_F(BassMusicTest, LoadingRules) {
  BassMusicInterface music(TestWindow());
  WriteFile("upper.OGG", Fixture("tone.ogg"));
  ASSERT_TRUE(music.LoadMusic(1, "upper.OGG"));
  EXPECT_NE(music.Song(1)->hstream, 0u);
  WriteFile("noext", TinyModule());
  ASSERT_TRUE(music.LoadMusic(2, "noext"));
  EXPECT_NE(music.Song(2)->hmodule, 0u);
  // A taken id keeps its song; the new one is freed.
  const uint32_t old = music.Song(1)->hstream;
  // Loading under a taken id reports success, so the handle is compared to show which song was
  // kept.
  ASSERT_TRUE(music.LoadMusic(1, "music/tone.wav"));
  EXPECT_EQ(music.Song(1)->hstream, old);
  // Relies on handles being numbered in sequence: the first song got old, the module old + 1, and
  // the rejected stream old + 2. The error code is read straight after this call, because it tells
  // an unknown handle from a channel that is merely stopped.
  EXPECT_EQ(music.Engine()->ChannelIsActive(old + 2), platform::kMusicStopped);
  EXPECT_EQ(music.Engine()->ErrorGetCode(), platform::kMusicErrorHandle);

  WriteFile("broken.mod", "this is not a module");
  EXPECT_FALSE(music.LoadMusic(3, "broken.mod"));
  WriteFile("broken.ogg", std::string("OggS") + std::string(100, '\x07'));
  EXPECT_FALSE(music.LoadMusic(3, "broken.ogg"));
  // This one fails while the file is being read, whereas the two broken files are read and then
  // refused by the engine.
  EXPECT_FALSE(music.LoadMusic(3, "missing.mp3"));
  EXPECT_EQ(music.Song(3), nullptr);

  // Unknown ids change nothing.
  music.PlayMusic(9, 0, false);
  music.FadeIn(9, -1, 0.1, false);
  music.SetSongVolume(9, 1);
  EXPECT_FALSE(music.IsPlaying(9));

  music.UnloadMusic(2);
  EXPECT_EQ(music.Song(2), nullptr);
  music.UnloadAllMusic();
  EXPECT_EQ(music.Song(1), nullptr);
}

TEST_F(BassMusicTest, AModuleRendersAsTheReferencePlayerDoes) {
  // The comparison needs an outside player, so the test is skipped where the command is not found.
  if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "openmpt123 is not installed (scripts/install-deps.sh installs it)";
  }
  WriteFile("ref.mod", TinyModule());
  ASSERT_EQ(std::system("openmpt123 --quiet --render --samplerate 44100 --channels 2 --no-float "
                        "--dither 0 --force ref.mod >/dev/null 2>&1"),
            0);
  std::vector<int16_t> reference = ReferenceStereo(ReadFile("ref.mod.wav"));
  // Two values per frame make this more than one second of stereo, so an empty or cut-off
  // reference cannot pass.
  ASSERT_GT(reference.size(), 44100u * 2);

  BassMusicInterface music(TestWindow());
  ASSERT_TRUE(music.LoadMusic(1, "ref.mod"));
  music.PlayMusic(1, 0, true);
  // The 100 extra frames push the song past its last sample, so it has ended by the final check.
  std::vector<int16_t> out = Render(reference.size() / 2 + 100);
  size_t worst = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    // Subtracting int16_t values is done in int, so even opposite extremes do not overflow.
    worst = std::max<size_t>(worst, static_cast<size_t>(std::abs(out[i] - reference[i])));
  }
  EXPECT_LE(worst, 1u);
  EXPECT_GT(LoudFrames(out), 44100u);
  EXPECT_FALSE(music.IsPlaying(1));  // played once to its end
}

TEST(CreateMusicInterface, FallsBackToTheSilentBase) {
  auto silent = CreateMusicInterface(nullptr, false);
  // The silent base is a plain MusicInterface, so the cast to the back end gives null.
  EXPECT_EQ(dynamic_cast<BassMusicInterface*>(silent.get()), nullptr);

  auto real = CreateMusicInterface(TestWindow(), false);
  EXPECT_NE(dynamic_cast<BassMusicInterface*>(real.get()), nullptr);
  // The live back end gives up its use of the engine first, so that the next request has to create
  // one and meets the injected failure.
  real.reset();

  platform::test_support::CapturedWarnings warnings;
  platform::InjectAudioFailure(platform::AudioCall::CreateMusicEngine,
                               platform::AudioResult::Generic);
  auto fallback = CreateMusicInterface(TestWindow(), false);
  EXPECT_EQ(dynamic_cast<BassMusicInterface*>(fallback.get()), nullptr);
  EXPECT_FALSE(fallback->LoadMusic(1, "x.mod"));
  EXPECT_TRUE(warnings.Contains("music"));
  platform::ClearAudioFailures();

  // Made directly without the engine, the back end is silent too.
  platform::InjectAudioFailure(platform::AudioCall::CreateMusicEngine,
                               platform::AudioResult::Generic);
  BassMusicInterface direct(TestWindow());
  EXPECT_FALSE(direct.LoadMusic(1, "x.mod"));
  // SetVolume has its own check for a missing engine, while PlayMusic and IsPlaying stop at the
  // empty song map.
  direct.SetVolume(0.5);
  direct.PlayMusic(1, 0, false);
  EXPECT_FALSE(direct.IsPlaying(1));
}

}  // namespace
}  // namespace Quib
