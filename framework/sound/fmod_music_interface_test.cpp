/*
 * Tests the sample-and-song music interface by rendering real audio frames from the shared mixer
 * and checking what comes out. Each fixture test works in a scratch folder that is also the
 * current folder, writes its sources there, loads and starts a song, then pulls frames through
 * Render, so playback advances only as far as a test asks. The cache tests set file times by hand
 * to choose between the cached WAVE and a new decode, and bring in the sound manager because both
 * use the same cache files.
 */
#include "framework/sound/fmod_music_interface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/sound/create_music_interface.h"
#include "framework/sound/d_sound_manager.h"
#include "framework/sound/sound_test_support.h"
#include "framework/util/system_folders.h"
#include "platform/audio_mixer.h"
#include "platform/testing/captured_warnings.h"

namespace Quib {
namespace {

using namespace sound_testing;
namespace fs = std::filesystem;

// A 16-bit mono WAVE of the given samples at the rate.
std::string MonoWave(const std::vector<int16_t>& samples, uint32_t rate = 44100) {
  std::string pcm;
  for (int16_t s : samples) pcm += U16(static_cast<uint16_t>(s));
  // The RIFF size is 36 plus the data: 4 bytes for "WAVE", 24 for the fmt chunk and 8 for the data
  // header. One channel of 16 bits makes a frame 2 bytes, hence rate * 2 bytes a second.
  return "RIFF" + U32(36 + pcm.size()) + "WAVEfmt " + U32(16) + U16(1) + U16(1) + U32(rate) +
         U32(rate * 2) + U16(2) + U16(16) + "data" + U32(pcm.size()) + pcm;
}

class FModMusicTest : public ::testing::Test {
 protected:
  // Holding the shared mixer lets Render pull the very output the interfaces play into. The data
  // folder lies inside the current folder, so tests can read the cache by relative paths such as
  // "data/cached/...".
  void SetUp() override {
    ASSERT_EQ(platform::AudioMixer::AcquireShared(&mixer_), platform::AudioResult::Ok);
    SetDataFolder(folder_.path() + "/data");
  }
  void TearDown() override {
    SetDataFolder("");
    platform::ClearAudioFailures();
  }
  // The output is interleaved stereo: frame i has its left sample at out[2 * i] and its right one
  // after it.
  std::vector<int16_t> Render(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    mixer_->Render(out.data(), frames);
    return out;
  }

  ScratchFolder folder_;
  std::shared_ptr<platform::AudioMixer> mixer_;
};

TEST_F(FModMusicTest, IntroPlaysOnceThenTheLoopRepeats) {
  // The engine decodes by content: these ".ogg" files hold exact PCM as WAVE.
  std::vector<int16_t> intro(100, 3000);
  std::vector<int16_t> loop;
  // The loop is negative throughout and the intro positive, so the sign of an output sample tells
  // which part it came from. The values fall from -100 to -5000, which makes each position in the
  // loop distinct.
  for (int i = 1; i <= 50; ++i) loop.push_back(static_cast<int16_t>(-100 * i));
  WriteFile("music/intro.ogg", MonoWave(intro));
  WriteFile("music/loop.ogg", MonoWave(loop));
  FModMusicInterface music(TestWindow());
  ASSERT_TRUE(music.LoadSample(7, "music/intro", "music/loop", true));
  music.PlayMusic(7, 5, true);  // offset and noLoop do not apply to samples
  EXPECT_TRUE(music.IsPlaying(7));
  EXPECT_EQ(music.Engine()->GetVolume(7), 100);
  // 400 frames cover the 100 of the intro and six rounds of the 50-frame loop.
  std::vector<int16_t> out = Render(400);
  for (int i = 0; i < 100; ++i) ASSERT_GT(out[2 * i], 0) << i;
  for (int i = 100; i < 400; ++i) {
    ASSERT_LT(out[2 * i], 0) << i;
    // Frame 150 starts the second round and must equal frame 100, the start of the first; earlier
    // frames have no round before them to compare with.
    if (i >= 150) {
      ASSERT_EQ(out[2 * i], out[2 * (i - 50)]) << i;
    }
  }
  EXPECT_LT(out[2 * 149], out[2 * 100]);  // a ramp within each repetition
  EXPECT_TRUE(music.IsPlaying(7));

  // Without the repeat flag the joined sample plays once.
  ASSERT_TRUE(music.LoadSample(8, "music/intro", "music/loop", false));
  music.StopMusic(7);
  music.PlayMusic(8, -1, false);
  // The joined sample is 150 frames long, so 160 frames run past its end.
  Render(160);
  EXPECT_FALSE(music.IsPlaying(8));
}

// The two parts become one sample with a single rate, so 44100 and 22050 cannot be joined. A
// refused load must also leave no entry behind for the id.
TEST_F(FModMusicTest, AMismatchedPairIsRefused) {
  WriteFile("a.ogg", MonoWave({1, 2, 3}, 44100));
  WriteFile("b.ogg", MonoWave({1, 2, 3}, 22050));
  FModMusicInterface music(TestWindow());
  EXPECT_FALSE(music.LoadSample(1, "a", "b", true));
  EXPECT_EQ(music.Song(1), nullptr);
  EXPECT_FALSE(music.LoadSample(1, "a", "missing", true));
  EXPECT_FALSE(music.LoadSample(1, "missing", false));
}

TEST_F(FModMusicTest, TheCachedWaveIsUsedUntilTheSourceIsNewer) {
  WriteFile("music/song.ogg", Fixture("tone.ogg"));
  const std::string cache = "data/cached/music/song.wav";
  {
    // The scope ends this interface, so the later loads start with a fresh one and have to go back
    // to the files.
    FModMusicInterface music(TestWindow());
    ASSERT_TRUE(music.LoadSample(1, "music/song", true));
  }
  const std::string written = ReadFile(cache);
  uint64_t sourceTime = 0;
  ASSERT_TRUE(DSoundManager::GetFileWriteTime("music/song.ogg", &sourceTime));
  // The chunk the sound manager checks its copy by: the source's name (odd
  // length, so no pad byte follows) and its write time.
  const std::string dep = "dep " + U32(24) + U16(14) + "music/song.ogg" +
                          U32(static_cast<uint32_t>(sourceTime)) +
                          U32(static_cast<uint32_t>(sourceTime >> 32));
  // The 44 bytes are the RIFF header (12), the fmt chunk (24) and the data header (8), which also
  // puts the dep chunk at offset 36. The tone has 11025 frames of 4 bytes.
  ASSERT_EQ(written.size(), 44u + dep.size() + 11025u * 4u);
  EXPECT_EQ(written.substr(0, 8), "RIFF" + U32(static_cast<uint32_t>(written.size() - 8)));
  EXPECT_EQ(written.substr(36, dep.size()), dep);
  EXPECT_EQ(written.substr(36 + dep.size(), 8), "data" + U32(11025u * 4u));

  // An older source is not opened: damaged, it would not load.
  WriteFile("music/song.ogg", "damaged");
  // The times are set explicitly, since files written moments apart could otherwise carry equal
  // times.
  fs::last_write_time("music/song.ogg", fs::last_write_time(cache) - std::chrono::seconds(10));
  {
    FModMusicInterface music(TestWindow());
    ASSERT_TRUE(music.LoadSample(1, "music/song", true));
    music.PlayMusic(1, 0, false);
    EXPECT_GT(LoudFrames(Render(1000)), 900u);
  }
  // A newer source is decoded again.
  WriteFile("music/song.ogg", MonoWave({5, 6, 7, 8}));
  fs::last_write_time("music/song.ogg", fs::last_write_time(cache) + std::chrono::seconds(10));
  {
    FModMusicInterface music(TestWindow());
    ASSERT_TRUE(music.LoadSample(1, "music/song", true));
  }
  const std::string renewed = ReadFile(cache);
  const std::string plain = MonoWave({5, 6, 7, 8});
  ASSERT_GT(renewed.size(), plain.size());
  // The last 16 bytes are the data header and the four 2-byte samples, so they match whatever
  // chunks stand before them.
  EXPECT_EQ(renewed.substr(renewed.size() - 16), plain.substr(plain.size() - 16));
  ASSERT_TRUE(DSoundManager::GetFileWriteTime("music/song.ogg", &sourceTime));
  // The write time closes the dep chunk and "data" follows at once, so this finds the new time
  // only in its proper place.
  EXPECT_NE(renewed.find(U32(static_cast<uint32_t>(sourceTime)) +
                         U32(static_cast<uint32_t>(sourceTime >> 32)) + "data"),
            std::string::npos);

  // The sound manager, sharing the file, sees by the chunk that the source
  // is newer still, decodes it and writes its own copy (masked).
  WriteFile("music/song.ogg", Fixture("tone.ogg"));
  fs::last_write_time("music/song.ogg", fs::last_write_time(cache) + std::chrono::seconds(20));
  {
    DSoundManager manager(TestWindow(), false);
    ASSERT_TRUE(manager.LoadSound(3, "music/song"));
  }
  EXPECT_NE(ReadFile(cache).find("xor "), std::string::npos);

  // Songs of one base name in two folders have two cache files.
  EXPECT_NE(FModMusicInterface::SampleCachePath("a/song"),
            FModMusicInterface::SampleCachePath("b/song"));
}

// Takes a direct decode as the reference, then has the sound manager write the cache and plays the
// song from that copy. Equal frames show that the music interface undoes the masking when it
// loads.
TEST_F(FModMusicTest, TheSoundManagersMaskedCopyPlaysPlain) {
  WriteFile("music/song.ogg", Fixture("tone.ogg"));
  const std::string cache = "data/cached/music/song.wav";
  std::vector<int16_t> decoded;
  {
    FModMusicInterface music(TestWindow());
    ASSERT_TRUE(music.LoadSample(1, "music/song", false));
    music.PlayMusic(1, 0, false);
    decoded = Render(1000);
  }
  ASSERT_GT(LoudFrames(decoded), 900u);
  // Without a cache file the manager has to decode the source and write its own copy.
  fs::remove(cache);
  {
    DSoundManager manager(TestWindow(), false);
    ASSERT_TRUE(manager.LoadSound(3, "music/song"));
  }
  ASSERT_NE(ReadFile(cache).find("xor "), std::string::npos);
  // An older source makes the next load take the masked copy instead of decoding again.
  fs::last_write_time("music/song.ogg", fs::last_write_time(cache) - std::chrono::seconds(10));
  FModMusicInterface music(TestWindow());
  ASSERT_TRUE(music.LoadSample(1, "music/song", false));
  music.PlayMusic(1, 0, false);
  EXPECT_EQ(Render(1000), decoded);
}

TEST_F(FModMusicTest, ModulesPlayFromAnOrderAndFade) {
  WriteFile("tiny.mod", TinyModule());
  FModMusicInterface music(TestWindow());
  ASSERT_TRUE(music.LoadMusic(1, "tiny.mod"));
  EXPECT_FALSE(music.LoadMusic(2, "missing.mod"));
  WriteFile("broken.mod", "nothing of a module");
  EXPECT_FALSE(music.LoadMusic(2, "broken.mod"));

  music.PlayMusic(1, 0, true);
  EXPECT_TRUE(music.IsPlaying(1));
  // Order 0 plays the silent pattern, while order 2 below sounds from its first row, so loudness
  // shows where playback began.
  EXPECT_EQ(LoudFrames(Render(4410)), 0u);
  music.PlayMusic(1, 2, true);
  EXPECT_GT(LoudFrames(Render(4410)), 4000u);
  music.PauseMusic(1);
  EXPECT_EQ(LoudFrames(Render(1000)), 0u);
  music.ResumeMusic(1);
  EXPECT_GT(LoudFrames(Render(1000)), 900u);

  // Four steps of 0.25 bring the volume from 1.0 to exactly 0. StepFade reports silence only below
  // 0, so the song still plays here and stops at the fifth update.
  const double expected[] = {0.75, 0.5, 0.25, 0.0};
  music.FadeOut(1, true, 0.25);
  for (double v : expected) {
    music.Update();
    EXPECT_DOUBLE_EQ(music.Song(1)->volume, v);
    EXPECT_TRUE(music.IsPlaying(1));
  }
  music.Update();
  EXPECT_FALSE(music.IsPlaying(1));

  // Here a fade-out from silence still stops the song at the next update.
  music.PlayMusic(1, 2, false);
  music.SetSongVolume(1, 0.0);
  music.FadeOut(1, true, 0.25);
  music.Update();
  EXPECT_FALSE(music.IsPlaying(1));

  music.FadeIn(1, 2, 0.002, false);
  // 500 steps of 0.002 cover the range from 0 to 1.0, and StepFade cuts a sum that rounds above
  // the cap back to exactly 1.0.
  for (int i = 0; i < 500; ++i) music.Update();
  EXPECT_EQ(music.Song(1)->volume, 1.0);
  EXPECT_TRUE(music.IsPlaying(1));
  music.StopAllMusic();
  EXPECT_FALSE(music.IsPlaying(1));
  music.PlayMusic(9, 0, false);  // unknown ids change nothing
  EXPECT_FALSE(music.IsPlaying(9));
}

TEST_F(FModMusicTest, Mp3EffectsLoadThroughTheSampleEngine) {
  WriteFile("sfx/tone.mp3", Fixture("tone.mp3"));
  DSoundManager manager(TestWindow(), true);
  ASSERT_TRUE(manager.LoadSound(3, "sfx/tone"));
  platform::AudioFormat format;
  ASSERT_EQ(manager.SoundBuffer(3)->GetFormat(&format), platform::AudioResult::Ok);
  EXPECT_EQ(format, (platform::AudioFormat{2, 44100, 16}));
  // The size is checked only from below: a quarter second at 4 bytes a frame is 44100 bytes.
  EXPECT_GT(manager.SoundSize(3), 0.25 * 44100 * 4);
  SoundInstance* instance = manager.GetSoundInstance(3);
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(instance->Play(false, true));
  EXPECT_GT(LoudFrames(Render(4000)), 3000u);
  // The decoded sound went to the cache, naming the MP3 as its source.
  const std::string cached = ReadFile("data/cached/sfx/tone.wav");
  EXPECT_NE(cached.find("sfx/tone.mp3"), std::string::npos);
}

TEST(CreateFModMusicInterface, FallsBackToTheSilentBase) {
  auto real = CreateMusicInterface(TestWindow(), true);
  EXPECT_NE(dynamic_cast<FModMusicInterface*>(real.get()), nullptr);
  real.reset();
  platform::test_support::CapturedWarnings warnings;
  // With engine creation failing, the factory must still return a usable object, the base class,
  // and log a warning that mentions music.
  platform::InjectAudioFailure(platform::AudioCall::CreateSampleEngine,
                               platform::AudioResult::Generic);
  auto fallback = CreateMusicInterface(TestWindow(), true);
  EXPECT_EQ(dynamic_cast<FModMusicInterface*>(fallback.get()), nullptr);
  EXPECT_TRUE(warnings.Contains("music"));
  // This test has no fixture whose TearDown would clear the injected failure for the tests that
  // follow.
  platform::ClearAudioFailures();
}

}  // namespace
}  // namespace Quib
