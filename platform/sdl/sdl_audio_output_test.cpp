#include "platform/sdl/sdl_audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/audio_mixer.h"
#include "platform/testing/captured_warnings.h"
#include "platform/testing/scoped_env.h"

namespace platform {
namespace {

TEST(SdlAudioOutput, OpensTheDummyDeviceAndStops) {
  test_support::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  SdlAudioOutput output;
  ASSERT_TRUE(output.Start([](int16_t* out, size_t frames) {
    for (size_t i = 0; i < frames * 2; ++i) out[i] = 0;
    return true;
  })) << output.LastError();
  output.Stop();
  output.Stop();  // twice is harmless
}

// Waits (on real time: the device pulls on its own) until the check holds.
template <class Check>
bool Eventually(Check check) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!check() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return check();
}

// With nothing to play the device is closed (a paused one would still wake
// its thread for every buffer); the next sound opens it again and plays out.
TEST(SdlAudioOutput, TheDeviceRestsWhileNothingPlaysAndTheNextSoundWakesIt) {
  test_support::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  InstallSdlAudio();
  std::unique_ptr<AudioMixer> mixer;
  ASSERT_EQ(AudioMixer::Create(&mixer), AudioResult::Ok);
  ASSERT_TRUE(mixer->HasDevice());
  AudioBufferDesc desc;
  desc.format = {1, 44100, 16};
  desc.bytes = 2 * 4410;  // a tenth of a second
  std::unique_ptr<AudioBuffer> sound;
  ASSERT_EQ(mixer->CreateBuffer(desc, &sound), AudioResult::Ok);
  const auto playing = [&] {
    uint32_t status = 0;
    return sound->GetStatus(&status) == AudioResult::Ok && (status & kAudioStatusPlaying) != 0;
  };
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Eventually([&] { return mixer->OutputResting(); })) << "round " << round;
    ASSERT_EQ(sound->Play(0), AudioResult::Ok);
    EXPECT_FALSE(mixer->OutputResting());
    EXPECT_TRUE(Eventually([&] { return !playing(); })) << "the sound was not played out";
  }
  SetAudioOutputFactory(nullptr);
}

TEST(SdlAudioOutput, WithoutADeviceTheMixerIsSilentWithOneWarning) {
  test_support::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  test_support::CapturedWarnings warnings;
  InstallSdlAudio();
  std::unique_ptr<AudioMixer> mixer;
  ASSERT_EQ(AudioMixer::Create(&mixer), AudioResult::Ok);
  EXPECT_FALSE(mixer->HasDevice());
  EXPECT_EQ(warnings.Texts().size(), 1u);
  EXPECT_TRUE(warnings.Contains("SDL"));
  int16_t out[4] = {1, 1, 1, 1};
  mixer->Render(out, 2);
  EXPECT_EQ(out[0], 0);
  SetAudioOutputFactory(nullptr);
}

}  // namespace
}  // namespace platform
