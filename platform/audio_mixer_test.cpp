/*
 * Checks AudioMixer by playing small hand-written buffers and comparing the rendered 16-bit stereo
 * output with exact expected values. Most tests follow one path: MakeBuffer creates a buffer and
 * fills it through Lock and Unlock, Play starts it, and Render pulls a chosen number of frames
 * from the fixture's mixer. Frames are pulled by hand, so positions and end of play depend on how
 * many were asked for. Wave-out volume, injected failures and the output factory are set through
 * free functions and outlive a mixer, so tests must put them back.
 */
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/captured_warnings.h"

namespace platform {
namespace {

class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AudioMixer::Create(&mixer_), AudioResult::Ok);
    // Drops whatever creating the fixture's mixer warned about, so that a test counting warnings
    // starts from none.
    warnings_.Clear();
  }
  void TearDown() override {
    // Failures are cleared first: one still pending for WaveOutVolume would make the volume reset
    // below fail and leave the next test at the wrong level.
    ClearAudioFailures();
    (void)SetWaveOutVolume(65535);
  }

  // A buffer holding the given samples (16-bit values, or bytes for 8-bit).
  std::unique_ptr<AudioBuffer> MakeBuffer(AudioFormat format, const std::vector<int>& samples) {
    // Bytes per sample, not per frame. The samples of both channels are listed interleaved, so six
    // 16-bit stereo values make 12 bytes, or three frames.
    const uint32_t width = format.bitsPerSample / 8;
    AudioBufferDesc desc;
    desc.format = format;
    desc.bytes = static_cast<uint32_t>(samples.size()) * width;
    std::unique_ptr<AudioBuffer> buffer;
    EXPECT_EQ(mixer_->CreateBuffer(desc, &buffer), AudioResult::Ok);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // A lock of the whole buffer from offset 0 cannot wrap, so every byte lies in the first part
    // and the loop writes only through p1.
    EXPECT_EQ(buffer->Lock(0, desc.bytes, &p1, &n1, &p2, &n2), AudioResult::Ok);
    auto* out = static_cast<uint8_t*>(p1);
    for (size_t i = 0; i < samples.size(); ++i) {
      if (width == 1) {
        out[i] = static_cast<uint8_t>(samples[i]);
      } else {
        // Samples are stored low byte first whatever the host's order: -100 is 0xFF9C and becomes
        // 9C FF.
        out[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
      }
    }
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), AudioResult::Ok);
    return buffer;
  }

  // Returns interleaved samples, two for each frame: the left side of frame i is at 2 * i and the
  // right side at 2 * i + 1.
  std::vector<int16_t> Render(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    mixer_->Render(out.data(), frames);
    return out;
  }

  std::unique_ptr<AudioMixer> mixer_;
  test_support::CapturedWarnings warnings_;
};

TEST_F(AudioMixerTest, ANativeFormatBufferRendersExactly) {
  auto buffer = MakeBuffer({2, 44100, 16}, {100, -100, 32767, -32768, 5, 6});
  ASSERT_EQ(buffer->Play(0), AudioResult::Ok);
  // Four frames are asked of a three-frame buffer. The fourth comes out silent and takes the voice
  // past its end, which is what makes the status below read 0.
  EXPECT_EQ(Render(4), (std::vector<int16_t>{100, -100, 32767, -32768, 5, 6, 0, 0}));
  // Starts at a value GetStatus should not give, so the 0 expected below must have been written by
  // the call.
  uint32_t status = 99;
  ASSERT_EQ(buffer->GetStatus(&status), AudioResult::Ok);
  EXPECT_EQ(status, 0u);  // finished
}

TEST_F(AudioMixerTest, MonoAndEightBitSamplesWidenToStereo) {
  auto mono8 = MakeBuffer({1, 44100, 8}, {0x80, 0xFF, 0x00});
  ASSERT_EQ(mono8->Play(0), AudioResult::Ok);
  // Eight-bit samples are unsigned with silence at 0x80, so the output is (sample - 128) * 256:
  // 0xFF gives 127 * 256 = 32512 and 0x00 gives -32768.
  EXPECT_EQ(Render(3), (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768}));
  auto mono16 = MakeBuffer({1, 44100, 16}, {1234});
  ASSERT_EQ(mono16->Play(0), AudioResult::Ok);
  EXPECT_EQ(Render(1), (std::vector<int16_t>{1234, 1234}));
}

TEST_F(AudioMixerTest, LoopingWrapsAndTheStatusSaysSo) {
  auto buffer = MakeBuffer({1, 44100, 16}, {1, 2, 3});
  ASSERT_EQ(buffer->Play(kAudioPlayLooping), AudioResult::Ok);
  uint32_t status = 0;
  ASSERT_EQ(buffer->GetStatus(&status), AudioResult::Ok);
  EXPECT_EQ(status, kAudioStatusPlaying | kAudioStatusLooping);
  std::vector<int16_t> out = Render(7);
  std::vector<int16_t> left;
  for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
  EXPECT_EQ(left, (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));
  uint32_t position = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&position), AudioResult::Ok);
  EXPECT_EQ(position, 2u);  // one frame (two bytes) into the loop
}

TEST_F(AudioMixerTest, DuplicatesShareThePcmButNotThePosition) {
  auto original = MakeBuffer({1, 44100, 16}, {10, 20, 30, 40});
  std::unique_ptr<AudioBuffer> copy;
  ASSERT_EQ(mixer_->DuplicateBuffer(*original, &copy), AudioResult::Ok);
  // Positions count bytes: 4 bytes of 16-bit mono are two frames, so play starts at the third
  // sample, 30.
  ASSERT_EQ(copy->SetCurrentPosition(4), AudioResult::Ok);
  ASSERT_EQ(copy->Play(0), AudioResult::Ok);
  EXPECT_EQ(Render(2), (std::vector<int16_t>{30, 30, 40, 40}));

  void* p1 = nullptr;
  uint32_t n1 = 0;
  ASSERT_EQ(original->Lock(0, 2, &p1, &n1, nullptr, nullptr), AudioResult::Ok);
  // Only the low byte of the first sample changes. Its high byte is already 0, as 10 is 0x000A, so
  // the sample becomes 0x004D, which is 77.
  static_cast<uint8_t*>(p1)[0] = 77;
  ASSERT_EQ(original->Unlock(p1, n1, nullptr, 0), AudioResult::Ok);
  ASSERT_EQ(copy->SetCurrentPosition(0), AudioResult::Ok);
  ASSERT_EQ(copy->Play(0), AudioResult::Ok);
  EXPECT_EQ(Render(1), (std::vector<int16_t>{77, 77}));
  original.reset();  // the copy keeps the samples alive
  ASSERT_EQ(copy->SetCurrentPosition(0), AudioResult::Ok);
  ASSERT_EQ(copy->Play(0), AudioResult::Ok);
  EXPECT_EQ(Render(1), (std::vector<int16_t>{77, 77}));
}

TEST_F(AudioMixerTest, LockGivesTwoPartsWhenTheRangeWraps) {
  auto buffer = MakeBuffer({1, 44100, 8}, std::vector<int>(10, 0x80));
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // The range runs from 6 to 14 in a buffer of 10 bytes: the first part covers bytes 6 to 9, and
  // the remaining four wrap to bytes 0 to 3. That puts p1 six bytes after p2.
  ASSERT_EQ(buffer->Lock(6, 8, &p1, &n1, &p2, &n2), AudioResult::Ok);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 6);
  EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), AudioResult::Ok);
  // Only a range that starts inside the buffer may wrap. Offset 10 is one past the last byte, and
  // a length of 11 would cover some byte twice; both are refused.
  EXPECT_EQ(buffer->Lock(10, 1, &p1, &n1, &p2, &n2), AudioResult::InvalidParam);
  EXPECT_EQ(buffer->Lock(0, 11, &p1, &n1, &p2, &n2), AudioResult::InvalidParam);
}

// Volume and pan as gains of a full-scale mono sample on each side.
TEST_F(AudioMixerTest, VolumeAndPanAttenuateEachSide) {
  // Volume and pan are in hundredths of a decibel, so the gain is 10^(value / 2000): -600 gives
  // 0.501, and 16000 becomes 8019. A positive pan lowers the left side and a negative one the
  // right. The two gains multiply, so volume -600 with pan 600 leaves 16000 * 0.501 * 0.501, about
  // 4019, on the left.
  struct Case {
    int volume;
    int pan;
    int16_t left;
    int16_t right;
  } cases[] = {
      {0, 0, 16000, 16000},    {-600, 0, 8019, 8019},  // -6 dB: about half
      {-2000, 0, 1600, 1600},                          // -20 dB: a tenth
      {-10000, 0, 0, 0},                               // silence
      {-20000, 0, 0, 0},                               // below the range: silence
      {500, 0, 16000, 16000},                          // above the range: full
      {0, 600, 8019, 16000},                           // right of centre: the left side is quieter
      {0, -2000, 16000, 1600}, {0, 10000, 0, 16000},   // full right
      {0, 12000, 0, 16000},                            // clamped to full right
      {0, -30000, 16000, 0},                           // clamped to full left
      {-600, 600, 4019, 8019},
  };
  auto buffer = MakeBuffer({1, 44100, 16}, {16000});
  for (const Case& c : cases) {
    buffer->SetVolume(c.volume);
    buffer->SetPan(c.pan);
    EXPECT_EQ(buffer->GetPan(), c.pan);  // kept as given
    // The single buffer serves all cases, and each earlier turn has played its only frame, so it
    // must be rewound before it can sound again.
    ASSERT_EQ(buffer->SetCurrentPosition(0), AudioResult::Ok);
    ASSERT_EQ(buffer->Play(0), AudioResult::Ok);
    std::vector<int16_t> out = Render(1);
    EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan;
    EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan;
  }
}

TEST_F(AudioMixerTest, FrequencyResamplesLinearly) {
  auto buffer = MakeBuffer({1, 22050, 16}, {0, 1000, 2000});
  ASSERT_EQ(buffer->Play(0), AudioResult::Ok);
  // A 22050 Hz buffer advances half a sample per 44100 Hz output frame, so three samples last six
  // frames and the seventh is silent.
  std::vector<int16_t> out = Render(7);
  std::vector<int16_t> left;
  for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
  // Half speed: every second output frame lies halfway between two samples;
  // the last sample is held for the half step after it.
  EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2000, 0}));

  uint32_t hz = 0;
  ASSERT_EQ(buffer->SetFrequency(44100), AudioResult::Ok);
  ASSERT_EQ(buffer->GetFrequency(&hz), AudioResult::Ok);
  EXPECT_EQ(hz, 44100u);
  // 88200 Hz advances two samples per output frame, so the read positions are 0, 2 and 4, and the
  // last is past the three samples.
  ASSERT_EQ(buffer->SetFrequency(88200), AudioResult::Ok);
  ASSERT_EQ(buffer->SetCurrentPosition(0), AudioResult::Ok);
  ASSERT_EQ(buffer->Play(0), AudioResult::Ok);
  out = Render(3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 2000);  // double speed skips a sample
  EXPECT_EQ(out[4], 0);     // and ends after two frames
  EXPECT_EQ(buffer->SetFrequency(99), AudioResult::InvalidParam);
  EXPECT_EQ(buffer->SetFrequency(200001), AudioResult::InvalidParam);
  // Zero is not an out-of-range rate like the two above: it restores the rate of the buffer's own
  // format, here 22050.
  ASSERT_EQ(buffer->SetFrequency(0), AudioResult::Ok);
  ASSERT_EQ(buffer->GetFrequency(&hz), AudioResult::Ok);
  EXPECT_EQ(hz, 22050u);
}

TEST_F(AudioMixerTest, VoicesAddUpAndClip) {
  auto a = MakeBuffer({1, 44100, 16}, {30000, -30000, 100});
  auto b = MakeBuffer({1, 44100, 16}, {30000, -30000, 200});
  ASSERT_EQ(a->Play(0), AudioResult::Ok);
  ASSERT_EQ(b->Play(0), AudioResult::Ok);
  EXPECT_EQ(mixer_->PlayingCount(), 2);
  // The sums are clipped, not wrapped: 60000 becomes 32767 and -60000 becomes -32768, while 100 +
  // 200 passes unchanged.
  EXPECT_EQ(Render(3), (std::vector<int16_t>{32767, 32767, -32768, -32768, 300, 300}));
  EXPECT_EQ(mixer_->PlayingCount(), 2);  // they stop when they run past the end
  Render(1);
  EXPECT_EQ(mixer_->PlayingCount(), 0);
}

TEST_F(AudioMixerTest, WaveOutVolumeScalesTheOutput) {
  uint32_t value = 0;
  ASSERT_TRUE(GetWaveOutVolume(&value));
  // Full volume at this point relies on TearDown having undone what earlier tests set.
  EXPECT_EQ(value, 65535u);
  ASSERT_TRUE(SetWaveOutVolume(32768));
  ASSERT_TRUE(GetWaveOutVolume(&value));
  EXPECT_EQ(value, 32768u);
  auto buffer = MakeBuffer({1, 44100, 16}, {20000});
  ASSERT_EQ(buffer->Play(0), AudioResult::Ok);
  // The scale is value / 65535, so 20000 * 32768 / 65535 is 10000.15, which comes out as 10000.
  EXPECT_EQ(Render(1)[0], 10000);
  // A value above the range is clamped to 65535 and the call still succeeds.
  ASSERT_TRUE(SetWaveOutVolume(100000));
  ASSERT_TRUE(GetWaveOutVolume(&value));
  EXPECT_EQ(value, 65535u);
}

TEST_F(AudioMixerTest, InjectedFailuresAreReportedOnce) {
  // A failure waits for its own kind of call, so the CreateBuffer inside MakeBuffer neither fails
  // nor uses it up.
  InjectAudioFailure(AudioCall::DuplicateBuffer, AudioResult::OutOfMemory);
  auto buffer = MakeBuffer({1, 44100, 16}, {1});
  std::unique_ptr<AudioBuffer> copy;
  EXPECT_EQ(mixer_->DuplicateBuffer(*buffer, &copy), AudioResult::OutOfMemory);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(mixer_->DuplicateBuffer(*buffer, &copy), AudioResult::Ok);

  // The last argument is how many calls fail: two locks are refused and the third goes through.
  // Without it a single call fails, as above.
  InjectAudioFailure(AudioCall::Lock, AudioResult::InvalidCall, 2);
  void* p = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(buffer->Lock(0, 2, &p, &n, nullptr, nullptr), AudioResult::InvalidCall);
  EXPECT_EQ(buffer->Lock(0, 2, &p, &n, nullptr, nullptr), AudioResult::InvalidCall);
  EXPECT_EQ(buffer->Lock(0, 2, &p, &n, nullptr, nullptr), AudioResult::Ok);

  InjectAudioFailure(AudioCall::CreateMixer, AudioResult::Generic);
  std::unique_ptr<AudioMixer> other;
  EXPECT_EQ(AudioMixer::Create(&other), AudioResult::Generic);
  EXPECT_EQ(other, nullptr);
  InjectAudioFailure(AudioCall::WaveOutVolume, AudioResult::Generic);
  EXPECT_FALSE(SetWaveOutVolume(5));
}

TEST_F(AudioMixerTest, BadDescriptionsAreRefused) {
  std::unique_ptr<AudioBuffer> buffer;
  AudioBufferDesc desc;
  desc.bytes = 4;
  // Each format has one bad value: three channels, no channels, 12 bits, and a rate of 50 Hz.
  for (AudioFormat f : {AudioFormat{3, 44100, 16}, AudioFormat{0, 44100, 16},
                        AudioFormat{2, 44100, 12}, AudioFormat{2, 50, 16}}) {
    desc.format = f;
    EXPECT_EQ(mixer_->CreateBuffer(desc, &buffer), AudioResult::InvalidParam);
  }
  // The default format goes back in, so that the sizes tested next are the only reason for
  // refusal.
  desc.format = {};
  desc.bytes = 0;
  EXPECT_EQ(mixer_->CreateBuffer(desc, &buffer), AudioResult::InvalidParam);
  desc.bytes = 0x10000000;
  EXPECT_EQ(mixer_->CreateBuffer(desc, &buffer), AudioResult::InvalidParam);

  // A primary buffer is created without a size being set. It accepts a format, but its memory
  // cannot be locked.
  AudioBufferDesc primary;
  primary.flags = kAudioBufferPrimary;
  ASSERT_EQ(mixer_->CreateBuffer(primary, &buffer), AudioResult::Ok);
  EXPECT_TRUE(buffer->IsPrimary());
  EXPECT_EQ(buffer->SetFormat({2, 44100, 16}), AudioResult::Ok);
  void* p = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(buffer->Lock(0, 1, &p, &n, nullptr, nullptr), AudioResult::InvalidCall);
}

TEST_F(AudioMixerTest, SourcesMixAfterTheBuffers) {
  struct Constant : AudioSource {
    bool MixInto(int32_t* accum, size_t frames) override {
      for (size_t i = 0; i < frames * 2; ++i) accum[i] += 7;
      return true;
    }
  } source;
  mixer_->AddSource(&source);
  EXPECT_EQ(Render(1), (std::vector<int16_t>{7, 7}));
  // The mixer was given a pointer to a local that dies before mixer_ does, so the source has to be
  // removed before the test ends.
  mixer_->RemoveSource(&source);
  EXPECT_EQ(Render(1), (std::vector<int16_t>{0, 0}));
}

TEST_F(AudioMixerTest, WithoutADeviceTheMixerWarnsOnceAndStaysSilent) {
  // With a null factory CreateAudioOutput returns null. Create still succeeds, so callers learn of
  // the missing device only from HasDevice and the warning.
  SetAudioOutputFactory(nullptr);
  std::unique_ptr<AudioMixer> mixer;
  ASSERT_EQ(AudioMixer::Create(&mixer), AudioResult::Ok);
  EXPECT_FALSE(mixer->HasDevice());
  ASSERT_EQ(warnings_.Texts().size(), 1u);
  EXPECT_TRUE(warnings_.Contains("silent"));

  struct Broken : AudioOutput {
    bool Start(Source) override { return false; }
    void Stop() override {}
    std::string LastError() const override { return "no card"; }
  };
  SetAudioOutputFactory([] { return std::make_unique<Broken>(); });
  warnings_.Clear();
  ASSERT_EQ(AudioMixer::Create(&mixer), AudioResult::Ok);
  EXPECT_FALSE(mixer->HasDevice());
  ASSERT_EQ(warnings_.Texts().size(), 1u);
  EXPECT_TRUE(warnings_.Contains("no card"));
  // Clears the process-wide factory, so that later mixers are not handed the failing output of
  // this test.
  SetAudioOutputFactory(nullptr);
}

// The sound effects give the shared mixer up when it has no device; the
// music asks for it next: the device that failed is not tried again (nor
// its library's errors printed again) until another back end is installed.
TEST_F(AudioMixerTest, TheSharedMixerTriesADeviceThatFailedOnce) {
  // Static because a member function of a local class cannot use the enclosing function's
  // automatic variables.
  static int starts = 0;
  struct Failing : AudioOutput {
    bool Start(Source) override { return ++starts, false; }
    void Stop() override {}
  };
  // Each call raises AudioOutputFactoryNumber, even though the factory installed is the same, so
  // it counts as a new back end.
  const auto install = [] { SetAudioOutputFactory([] { return std::make_unique<Failing>(); }); };
  install();
  starts = 0;
  for (int user = 0; user < 3; ++user) {
    // Released at the end of each turn, so the next AcquireShared cannot simply rely on this
    // user's reference; the count of starts must still stay at 1.
    std::shared_ptr<AudioMixer> shared;
    ASSERT_EQ(AudioMixer::AcquireShared(&shared), AudioResult::Ok);
    EXPECT_FALSE(shared->HasDevice());
  }
  EXPECT_EQ(starts, 1);
  install();
  std::shared_ptr<AudioMixer> shared;
  ASSERT_EQ(AudioMixer::AcquireShared(&shared), AudioResult::Ok);
  EXPECT_EQ(starts, 2);
  shared.reset();
  SetAudioOutputFactory(nullptr);
}

TEST_F(AudioMixerTest, BuffersMayOutliveTheMixer) {
  auto buffer = MakeBuffer({1, 44100, 16}, {1, 2});
  // The mixer goes first on purpose: both Play and the buffer's destruction below must work
  // without it.
  mixer_.reset();
  EXPECT_EQ(buffer->Play(0), AudioResult::Ok);
  buffer.reset();
}

}  // namespace
}  // namespace platform
