#include "platform/sdl/sdl_audio_output.h"

#include <gtest/gtest.h>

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
  })) << output.LastError();
  output.Stop();
  output.Stop();  // twice is harmless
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
