/*
 * Builds small WAVE files in memory and checks what the decoder makes of them. One test walks the
 * limits of the sample rate, the other the ways a chunk of odd length may be followed by the next.
 */
#include "platform/music_decoders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Low byte first, as RIFF stores its numbers: 44100 (0xAC44) becomes 44 AC 00 00. The braced list
// keeps zero bytes, which a C string would end at.
std::string U32(uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// An 8-bit mono WAVE of four samples at the given rate.
platform::MusicBytes Wave(uint32_t rate) {
  const std::string pcm = "\x80\x90\xA0\xB0";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36, so four samples give 40.
  const std::string file = "RIFF" + U32(36 + pcm.size()) + "WAVEfmt " + U32(16) +
                           std::string("\x01\x00\x01\x00", 4) + U32(rate) + U32(rate) +
                           std::string("\x01\x00\x08\x00", 4) + "data" + U32(pcm.size()) + pcm;
  return std::make_shared<const std::vector<uint8_t>>(file.begin(), file.end());
}

// Both ends of the range, 100 and 200000, are still accepted; one step beyond either is refused.
TEST(WaveDecoder, RatesOutsideTheMixersRangeAreRefused) {
  const struct {
    uint32_t rate;
    bool opens;
  } cases[] = {
      {0, false},     {99, false},     {100, true},         {44100, true},
      {200000, true}, {200001, false}, {0xAC440044u, false}};  // a damaged header's 2.9 GHz
  for (const auto& c : cases) {
    auto decoder = platform::CreateWaveDecoder(Wave(c.rate));
    EXPECT_EQ(decoder != nullptr, c.opens) << c.rate;
    if (decoder) {
      EXPECT_EQ(decoder->Rate(), c.rate);
    }
  }
}

// Both ways of following an odd chunk: with the format's zero pad byte, and
// without one, as the sound cache writes its "dep " chunk.
TEST(WaveDecoder, OddChunksAreFollowedWithOrWithoutAPadByte) {
  const std::string fmt = "fmt " + U32(16) + std::string("\x01\x00\x01\x00", 4) + U32(22050) +
                          U32(22050) + std::string("\x01\x00\x08\x00", 4);
  const std::string data = "data" + U32(2) + "\xC0\x40";
  const std::string dep = std::string("\x03\x00", 2) + "a.o" + U32(7) + U32(0);  // 13 bytes
  for (const std::string& between : {"dep " + U32(13) + dep, "dep " + U32(13) + dep + '\0',
                                     "LIST" + U32(3) + "abc" + '\0'}) {
    const std::string body = "WAVE" + fmt + between + data;
    const std::string file = "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
    auto decoder = platform::CreateWaveDecoder(
        std::make_shared<const std::vector<uint8_t>>(file.begin(), file.end()));
    ASSERT_NE(decoder, nullptr) << between.size();
    int16_t out[2] = {};
    EXPECT_EQ(decoder->Read(out, 2), 2u);
    // 8-bit samples are unsigned around 0x80, so 0xC0 is 0x40 above silence, and 256 scales it to
    // 16 bits.
    EXPECT_EQ(out[0], 0x40 * 256);
    EXPECT_EQ(out[1], -0x40 * 256);
  }
}

}  // namespace
