/*
 * Checks the sound manager against a headless audio output and a virtual clock, so that timing and
 * rendered samples are exact. The fixture writes small WAV files into a scratch folder and loads
 * them by name; the tests then request instances, play them, and either advance the clock or
 * render frames to bring them to their end. Mixer failures are injected for single calls to reach
 * the fallback paths. Expected numbers follow from the manager's attenuation formula, its 32
 * channels and its one-second sweep.
 */
#include "framework/sound/d_sound_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/sound/d_sound_instance.h"
#include "framework/sound/sound_test_support.h"
#include "platform/clock.h"
#include "platform/testing/captured_warnings.h"

namespace Quib {
namespace {

// With no mixer an id without a sound still gives an instance, unlike the case with a mixer, where
// it gives null. The id range is checked before that, so 256 gives null here too.
TEST(DSoundManagerWithoutWindow, HandsOutInstancesThatPlayNothing) {
  DSoundManager manager(nullptr, false);
  EXPECT_FALSE(manager.Initialized());
  EXPECT_EQ(manager.Mixer(), nullptr);
  // Loading "succeeds" without loading anything: the id stays free, no name.
  EXPECT_TRUE(manager.LoadSound(3, "sounds/click"));
  EXPECT_EQ(manager.GetNumSounds(), 0);
  EXPECT_EQ(manager.SoundName(3), "");
  EXPECT_EQ(manager.GetFreeSoundId(), 0);

  SoundInstance* instance = manager.GetSoundInstance(0);
  ASSERT_NE(instance, nullptr);
  EXPECT_FALSE(instance->Play(false, true));
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_TRUE(instance->IsReleased());
  instance->SetVolume(0.5);
  EXPECT_EQ(instance->GetVolume(), 0.5);
  EXPECT_EQ(manager.GetSoundInstance(256), nullptr);
}

// The rows pin both the truncation and the cut-off. For 0.25, log10(3.25) - 1 is about -0.4881,
// times 2333 is -1138.8, truncated to -1138. Between 0.05 (-1956) and 0.04 (about -2021) the curve
// passes -2000, and from there the mixer's minimum of -10000 is expected.
TEST(DSoundManager, VolumeToAttenuation) {
  struct Case {
    double volume;
    int db;
  } cases[] = {{1.0, 0},     {0.75, -258},  {0.5, -605},    {0.25, -1138},
               {0.1, -1682}, {0.05, -1956}, {0.04, -10000}, {0.0, -10000}};
  for (const Case& c : cases) EXPECT_EQ(DSoundManager::VolumeToDB(c.volume), c.db) << c.volume;
}

}  // namespace
}  // namespace Quib

namespace Quib {
namespace {

using namespace sound_testing;

// Installs the virtual clock before a test makes its manager, because the manager reads the tick
// count on each request for a channel. TearDown clears injected failures that a test left unused
// and detaches the clock, which is a member and dies with the fixture.
class DSoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetVirtualClock(&clock_); }
  void TearDown() override {
    platform::ClearAudioFailures();
    platform::SetVirtualClock(nullptr);
  }

  // A sound of `frames` frames of one 16-bit mono value at 44.1 kHz in the id.
  void MakeSound(DSoundManager& manager, unsigned id, int frames, int16_t value = 16000) {
    std::string pcm;
    for (int i = 0; i < frames; ++i) pcm += U16(static_cast<uint16_t>(value));
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 for the fmt chunk, 8 for the
    // data header, then the samples. Ten mono frames are 20 bytes, which gives 56. The byte rate
    // is 44100 * 2 = 88200.
    WriteFile("s" + std::to_string(id) + ".wav",
              "RIFF" + U32(36 + pcm.size()) + "WAVEfmt " + U32(16) + U16(1) + U16(1) + U32(44100) +
                  U32(88200) + U16(2) + U16(16) + "data" + U32(pcm.size()) + pcm);
    ASSERT_TRUE(manager.LoadSound(id, "s" + std::to_string(id)));
  }

  ScratchFolder folder_;
  // Starting at 5000 makes the first request sweep (5000 - 0 > 1000) and sets the manager's last
  // sweep to that time, so the one-second interval counts from the first request.
  platform::VirtualClock clock_{5000};
  platform::test_support::CapturedWarnings warnings_;
};

// Uses id 255, the highest valid one, and fills all 32 channels without releasing any, so the next
// request finds nothing to collect.
TEST_F(DSoundManagerTest, ThirtyThreeRequestsGiveThirtyTwoInstancesAndANull) {
  DSoundManager manager(TestWindow(), false);
  MakeSound(manager, 255, 10);
  std::vector<SoundInstance*> held;
  for (int i = 0; i < 32; ++i) {
    SoundInstance* instance = manager.GetSoundInstance(255);
    ASSERT_NE(instance, nullptr) << i;
    held.push_back(instance);
  }
  EXPECT_EQ(manager.GetSoundInstance(255), nullptr);
  EXPECT_EQ(manager.GetSoundInstance(256), nullptr);

  // One plays to its end with auto-release: its channel is taken again.
  ASSERT_TRUE(held[5]->Play(false, true));
  // Twenty frames are more than the ten of the sound, so it has ended by itself when it is
  // checked.
  Render(manager, 20);
  EXPECT_FALSE(held[5]->IsPlaying());
  // This request deletes held[5] and takes its channel, so held[5] must not be used from here on.
  // The request after it finds all channels held again.
  EXPECT_NE(manager.GetSoundInstance(255), nullptr);
  EXPECT_EQ(manager.GetSoundInstance(255), nullptr);
}

TEST_F(DSoundManagerTest, TheSweepCollectsReleasedInstancesOncePerSecond) {
  DSoundManager manager(TestWindow(), false);
  MakeSound(manager, 1, 10);
  std::vector<SoundInstance*> held;
  for (int i = 0; i < 4; ++i) held.push_back(manager.GetSoundInstance(1));
  held[2]->Release();
  ASSERT_TRUE(held[3]->Play(false, true));
  Render(manager, 20);
  // Within the second only the channel scan collects: the first released
  // channel is taken, the finished one after it stays.
  clock_.AdvanceMs(1000);
  SoundInstance* again = manager.GetSoundInstance(1);
  ASSERT_NE(again, nullptr);
  // At 6000 the difference is exactly 1000, which is not enough for a sweep. The scan stops at
  // channel 2 and replaces its instance, so channel 3 keeps its finished one and four channels
  // stay occupied.
  EXPECT_EQ(manager.UsedChannels(), 4);
  // More than a second later the sweep deletes every released instance first.
  again->Release();
  // The tick is now 6001, 1001 ms after the last sweep. The sweep empties channels 2 and 3,
  // leaving two, and the new instance makes three.
  clock_.AdvanceMs(1);
  ASSERT_NE(manager.GetSoundInstance(1), nullptr);
  EXPECT_EQ(manager.UsedChannels(), 3);
}

// The inner scope destroys the manager before the headless output is installed again; without that
// last step the tests that follow would have no device.
TEST_F(DSoundManagerTest, WithoutAnOutputDeviceTheManagerIsNotInitialisedAndNothingPlays) {
  platform::SetAudioOutputFactory(nullptr);
  {
    DSoundManager manager(TestWindow(), false);
    EXPECT_FALSE(manager.Initialized());
    SoundInstance* instance = manager.GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(instance->IsReleased());
  }
  platform::InstallHeadlessAudio();
}

TEST_F(DSoundManagerTest, TheHeadlessOutputPlaysAlongWithTheVirtualClock) {
  DSoundManager manager(TestWindow(), false);
  ASSERT_TRUE(manager.Initialized());
  // 4410 frames at 44100 Hz last 100 ms, so the checks at 99 ms and 101 ms lie on either side of
  // the end.
  MakeSound(manager, 0, 4410);  // 100 ms
  std::vector<SoundInstance*> played;
  // More sounds than channels, one after another: each ends and frees its channel.
  for (int i = 0; i < 40; ++i) {
    SoundInstance* instance = manager.GetSoundInstance(0);
    ASSERT_NE(instance, nullptr) << i;
    ASSERT_TRUE(instance->Play(false, true));
    clock_.AdvanceMs(99);
    EXPECT_TRUE(instance->IsPlaying()) << i;
    clock_.AdvanceMs(2);
    EXPECT_FALSE(instance->IsPlaying()) << i;
  }
}

// Two instances differ only in how they were started: the looping one without auto-release, the
// other with it. After StopAllSounds both are silent, but only the second may be collected; the
// first stays valid for its holder.
TEST_F(DSoundManagerTest, StopAllSoundsKeepsAutoReleaseSoTheSweepCollects) {
  DSoundManager manager(TestWindow(), false);
  MakeSound(manager, 0, 1000);
  SoundInstance* looping = manager.GetSoundInstance(0);
  SoundInstance* once = manager.GetSoundInstance(0);
  ASSERT_TRUE(looping->Play(true, false));
  ASSERT_TRUE(once->Play(false, true));
  manager.StopAllSounds();
  EXPECT_FALSE(looping->IsPlaying());
  EXPECT_FALSE(looping->IsReleased());
  EXPECT_TRUE(once->IsReleased());
}

TEST_F(DSoundManagerTest, PitchTable) {
  DSoundManager manager(TestWindow(), false);
  MakeSound(manager, 0, 4);
  auto* instance = static_cast<DSoundInstance*>(manager.GetSoundInstance(0));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->BaseFrequency(), 44100u);
  // An octave up doubles 44100 to 88200, two octaves would be 176400 and are limited to 100000,
  // and the lower limit is 100. One semitone gives 44100 * 2^(1/12), about 46722. All rows use one
  // instance, so the final 0 returning 44100 shows that pitch is taken from the base frequency and
  // does not accumulate.
  struct Case {
    double semitones;
    uint32_t hz;
  } cases[] = {{12, 88200}, {24, 100000}, {-12, 22049}, {-1000, 100}, {1, 46722}, {0, 44100}};
  for (const Case& c : cases) {
    instance->AdjustPitch(c.semitones);
    uint32_t hz = 0;
    ASSERT_EQ(instance->Buffer()->GetFrequency(&hz), platform::AudioResult::Ok);
    EXPECT_EQ(hz, c.hz) << c.semitones;
  }
}

TEST_F(DSoundManagerTest, VolumePanAndPitchShowInTheOutput) {
  DSoundManager manager(TestWindow(), false);
  MakeSound(manager, 0, 100, 16000);
  // Volumes multiply before they become an attenuation: 0.5 * 0.5 = 0.25 gives -1138, and 16000 *
  // 10^(-1138/2000) is 4316. A pan of 2000 lowers the left side by 20 dB, from 16000 to 1600.
  struct Case {
    const char* what;
    double baseVolume;
    double volume;
    double effect;
    int basePan;
    int pan;
    double semitones;
    int16_t left;
    int16_t right;
    int frames;  // how long it sounds
  } cases[] = {
      {"plain", 1.0, 1.0, 1.0, 0, 0, 0, 16000, 16000, 100},
      {"half base volume (-605)", 0.5, 1.0, 1.0, 0, 0, 0, 7972, 7972, 100},
      {"half of half (-1138)", 0.5, 0.5, 1.0, 0, 0, 0, 4316, 4316, 100},
      {"effect volume too", 1.0, 0.5, 0.5, 0, 0, 0, 4316, 4316, 100},
      {"muted", 1.0, 1.0, 0.0, 0, 0, 0, 0, 0, 0},
      {"pan right", 1.0, 1.0, 1.0, 0, 2000, 0, 1600, 16000, 100},
      {"pans add and clamp", 1.0, 1.0, 1.0, 3000, 9000, 0, 0, 16000, 100},
      {"an octave up plays half as long", 1.0, 1.0, 1.0, 0, 0, 12, 16000, 16000, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Base values must be set before the instance is requested, since they are copied into it at
    // that point.
    manager.SetVolume(c.effect);
    ASSERT_TRUE(manager.SetBaseVolume(0, c.baseVolume));
    ASSERT_TRUE(manager.SetBasePan(0, c.basePan));
    SoundInstance* instance = manager.GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    instance->SetVolume(c.volume);
    instance->SetPan(c.pan);
    instance->AdjustPitch(c.semitones);
    ASSERT_TRUE(instance->Play(false, true));
    // 120 frames are longer than the 100 of the sound, so the silent tail lets the length be
    // counted.
    std::vector<int16_t> out = Render(manager, 120);
    EXPECT_EQ(out[0], c.left);
    EXPECT_EQ(out[1], c.right);
    int sounding = 0;
    // The output is interleaved left and right; a frame counts as sounding when either side is not
    // zero, so a hard pan still counts.
    for (size_t i = 0; i < out.size(); i += 2) sounding += (out[i] | out[i + 1]) != 0;
    EXPECT_EQ(sounding, c.frames);
    instance->Release();
  }
  // The stored pan is the sum as given; only the mixer clamps.
  ASSERT_TRUE(manager.SetBasePan(0, 3000));
  auto* instance = static_cast<DSoundInstance*>(manager.GetSoundInstance(0));
  instance->SetPan(9000);
  EXPECT_EQ(instance->Buffer()->GetPan(), 12000);
}

TEST_F(DSoundManagerTest, SetVolumeReappliesToEveryChannel) {
  DSoundManager manager(TestWindow(), false);
  MakeSound(manager, 0, 100);
  auto* a = static_cast<DSoundInstance*>(manager.GetSoundInstance(0));
  auto* b = static_cast<DSoundInstance*>(manager.GetSoundInstance(0));
  // The released instance stays in its channel until another request collects it. No request
  // follows, so b can still be read below.
  b->Release();
  manager.SetVolume(0.5);
  EXPECT_EQ(a->Buffer()->GetVolume(), -605);
  EXPECT_EQ(b->Buffer()->GetVolume(), -605);
  // Base values are copied only into new instances.
  ASSERT_TRUE(manager.SetBaseVolume(0, 0.5));
  EXPECT_EQ(a->Buffer()->GetVolume(), -605);
  EXPECT_FALSE(manager.SetBaseVolume(300, 0.5));
  EXPECT_FALSE(manager.SetBasePan(256, 1));
  manager.ReleaseSound(300);
  EXPECT_EQ(manager.GetNumSounds(), 1);
}

// The warnings are cleared after loading so that the count of one covers only the failed request.
// The injected failure hits a single duplicate call, which is why the second request succeeds.
TEST_F(DSoundManagerTest, AFailedDuplicateGivesNullAndALogLine) {
  DSoundManager manager(TestWindow(), false);
  MakeSound(manager, 0, 4);
  warnings_.Clear();
  platform::InjectAudioFailure(platform::AudioCall::DuplicateBuffer,
                               platform::AudioResult::OutOfMemory);
  EXPECT_EQ(manager.GetSoundInstance(0), nullptr);
  ASSERT_EQ(warnings_.Texts().size(), 1u);
  EXPECT_TRUE(warnings_.Contains("DSERR_OUTOFMEMORY"));
  EXPECT_NE(manager.GetSoundInstance(0), nullptr);  // the channel was not used up
}

// Free ids are searched from 0 upwards, so a sound in id 255 leaves 0 as the answer.
TEST_F(DSoundManagerTest, IdsWithoutSoundsGiveNoInstance) {
  DSoundManager manager(TestWindow(), false);
  EXPECT_EQ(manager.GetSoundInstance(0), nullptr);
  MakeSound(manager, 255, 4);
  EXPECT_NE(manager.GetSoundInstance(255), nullptr);
  EXPECT_EQ(manager.GetFreeSoundId(), 0);
  EXPECT_EQ(manager.GetNumSounds(), 1);
}

TEST_F(DSoundManagerTest, ARefusedPriorityLevelFallsBackToNormal) {
  {
    // The failure is used up by the priority request in the constructor, so the following request
    // for the normal level goes through. The scope then ends this manager's hold on the shared
    // mixer before creating a mixer is made to fail.
    platform::InjectAudioFailure(platform::AudioCall::SetCooperativeLevel,
                                 platform::AudioResult::Allocated);
    DSoundManager manager(TestWindow(), false);
    ASSERT_TRUE(manager.Initialized());
    EXPECT_EQ(manager.Mixer()->CooperativeLevel(), platform::kAudioLevelNormal);
    MakeSound(manager, 0, 4);
    SoundInstance* instance = manager.GetSoundInstance(0);
    EXPECT_TRUE(instance->Play(false, false));
  }
  // Without a mixer the manager works as one without a window.
  platform::InjectAudioFailure(platform::AudioCall::CreateMixer, platform::AudioResult::Generic);
  DSoundManager without(TestWindow(), false);
  EXPECT_FALSE(without.Initialized());
  EXPECT_TRUE(without.LoadSound(0, "anything"));
  SoundInstance* instance = without.GetSoundInstance(0);
  ASSERT_NE(instance, nullptr);
  EXPECT_FALSE(instance->Play(false, true));
}

// 0.5 * 65535 is 32767.5 and is truncated, so the value read back is 32767 / 65535 and not exactly
// 0.5; 1.0 survives the round trip.
TEST_F(DSoundManagerTest, MasterVolumeIsTheWaveOutValue) {
  DSoundManager manager(TestWindow(), false);
  manager.SetMasterVolume(0.5);
  uint32_t value = 0;
  ASSERT_TRUE(platform::GetWaveOutVolume(&value));
  EXPECT_EQ(value, 32767u);
  EXPECT_DOUBLE_EQ(manager.GetMasterVolume(), 32767 / 65535.0);
  manager.SetMasterVolume(1.0);
  EXPECT_DOUBLE_EQ(manager.GetMasterVolume(), 1.0);
}

}  // namespace
}  // namespace Quib
