#include "platform/headless/headless_audio_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"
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
  EXPECT_EQ(output->Pull(2), (std::vector<int16_t>{5, 5, -5, -5}));
  EXPECT_EQ(output->Pull(2), (std::vector<int16_t>{9, 9, 0, 0}));

  mixer.reset();  // stops the output
  EXPECT_EQ(HeadlessAudioOutput::Current(), nullptr);
  SetAudioOutputFactory(nullptr);
}

}  // namespace
}  // namespace platform
