/*
 * Runs a real mixer on the headless output and checks the samples it delivers, when it goes to
 * rest and how a new sound wakes it. Each test installs the output factory before it creates the
 * mixer, because the mixer gets its output from there. At the end the mixer goes first, then the
 * factory and any virtual clock are unset, since both are shared by the whole process.
 */
#include "platform/headless/headless_audio_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/testing/captured_warnings.h"

namespace platform {
namespace {

TEST(HeadlessAudioOutput, PullsExactlyTheFramesAskedFor) {
  test_support::CapturedWarnings warnings;
  InstallHeadlessAudio();
  std::unique_ptr<AudioMixer> mixer;
  ASSERT_EQ(AudioMixer::Create(&mixer), AudioResult::Ok);
  EXPECT_TRUE(mixer->HasDevice());
  EXPECT_TRUE(warnings.Texts().empty());
  HeadlessAudioOutput* output = HeadlessAudioOutput::Current();
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->Started());

  AudioBufferDesc desc;
  desc.format = {1, 44100, 16};
  // Three mono samples of 2 bytes each.
  desc.bytes = 6;
  std::unique_ptr<AudioBuffer> buffer;
  ASSERT_EQ(mixer->CreateBuffer(desc, &buffer), AudioResult::Ok);
  void* p = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(buffer->Lock(0, 6, &p, &n, nullptr, nullptr), AudioResult::Ok);
  const int16_t samples[3] = {5, -5, 9};
  std::memcpy(p, samples, 6);
  ASSERT_EQ(buffer->Unlock(p, n, nullptr, 0), AudioResult::Ok);
  ASSERT_EQ(buffer->Play(0), AudioResult::Ok);
  // Each mono sample is heard on both sides, so two frames use up 5 and -5. The next pull gets the
  // 9 and is filled up with silence.
  EXPECT_EQ(output->Pull(2), (std::vector<int16_t>{5, 5, -5, -5}));
  EXPECT_EQ(output->Pull(2), (std::vector<int16_t>{9, 9, 0, 0}));

  mixer.reset();  // stops the output
  EXPECT_EQ(HeadlessAudioOutput::Current(), nullptr);
  SetAudioOutputFactory(nullptr);
}

// A mono sound of the given 16-bit samples.
std::unique_ptr<AudioBuffer> MakeSound(AudioMixer& mixer, const std::vector<int16_t>& samples) {
  AudioBufferDesc desc;
  desc.format = {1, 44100, 16};
  desc.bytes = static_cast<uint32_t>(samples.size() * 2);
  std::unique_ptr<AudioBuffer> sound;
  // EXPECT is used because ASSERT works only in functions that return void.
  EXPECT_EQ(mixer.CreateBuffer(desc, &sound), AudioResult::Ok);
  void* p = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(sound->Lock(0, desc.bytes, &p, &n, nullptr, nullptr), AudioResult::Ok);
  std::memcpy(p, samples.data(), desc.bytes);
  EXPECT_EQ(sound->Unlock(p, n, nullptr, 0), AudioResult::Ok);
  return sound;
}

// After a second with nothing to play the output rests: it renders nothing
// (a pull gives silence without mixing). The next sound wakes it and is
// heard from its first frame, sample for sample.
TEST(HeadlessAudioOutput, RestsWhileNothingPlaysAndTheNextSoundWakesIt) {
  InstallHeadlessAudio();
  std::unique_ptr<AudioMixer> mixer;
  ASSERT_EQ(AudioMixer::Create(&mixer), AudioResult::Ok);
  HeadlessAudioOutput* output = HeadlessAudioOutput::Current();
  ASSERT_NE(output, nullptr);
  struct Counted : AudioSource {
    int mixes = 0;
    bool MixInto(int32_t*, size_t) override {
      // Reports that it played nothing, so it counts the mixes without keeping the output awake.
      ++mixes;
      return false;
    }
  } counted;
  mixer->AddSource(&counted);
  std::vector<int16_t> samples;
  std::vector<int16_t> heard;
  for (int i = 0; i < 1000; ++i) {
    // Runs from -6000 to 6987 in steps of 13 and never hits 0, so a lost, repeated or silent frame
    // shows up in the comparison.
    samples.push_back(static_cast<int16_t>(i * 13 - 6000));
    heard.insert(heard.end(), 2, samples.back());
  }
  std::unique_ptr<AudioBuffer> sound = MakeSound(*mixer, samples);
  // The second round starts from a resting output, so it shows that waking loses no frame.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(sound->Play(0), AudioResult::Ok);
    EXPECT_FALSE(output->Resting());
    EXPECT_EQ(output->Pull(samples.size()), heard);
    (void)output->Pull(kAudioRestAfterFrames - 1);
    EXPECT_FALSE(output->Resting()) << "rested before a second of quiet";
    (void)output->Pull(1);
    EXPECT_TRUE(output->Resting());
    const int mixes = counted.mixes;
    EXPECT_EQ(output->Pull(64), std::vector<int16_t>(128, 0));
    EXPECT_EQ(counted.mixes, mixes) << "a resting output mixed";
  }
  // A source's song wakes it too.
  mixer->Wake();
  EXPECT_FALSE(output->Resting());
  mixer->RemoveSource(&counted);
  mixer.reset();
  SetAudioOutputFactory(nullptr);
}

// On a virtual clock the time it rested is not played: a sound started after
// a rest lasts its length from the moment it started.
TEST(HeadlessAudioOutput, AfterARestASoundLastsItsLengthOnTheVirtualClock) {
  VirtualClock clock(1000);
  SetVirtualClock(&clock);
  InstallHeadlessAudio();
  std::unique_ptr<AudioMixer> mixer;
  ASSERT_EQ(AudioMixer::Create(&mixer), AudioResult::Ok);
  // 4410 samples at 44100 a second last 100 ms, hence the checks at 99 ms and at 101 ms.
  std::unique_ptr<AudioBuffer> sound = MakeSound(*mixer, std::vector<int16_t>(4410, 900));
  clock.AdvanceMs(1100);
  mixer->CatchUp();
  EXPECT_TRUE(mixer->OutputResting());
  // If these five seconds counted as due, the first status read would play the whole sound at once
  // and find it finished.
  clock.AdvanceMs(5000);
  const auto playing = [&] {
    uint32_t status = 0;
    EXPECT_EQ(sound->GetStatus(&status), AudioResult::Ok);
    return (status & kAudioStatusPlaying) != 0;
  };
  ASSERT_EQ(sound->Play(0), AudioResult::Ok);
  clock.AdvanceMs(99);
  EXPECT_TRUE(playing());
  clock.AdvanceMs(2);
  EXPECT_FALSE(playing());
  mixer.reset();
  SetAudioOutputFactory(nullptr);
  // The clock is a local variable, so it must be unset before it goes out of scope, and after the
  // mixer whose output follows it.
  SetVirtualClock(nullptr);
}

}  // namespace
}  // namespace platform
