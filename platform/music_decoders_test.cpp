#include "platform/music_decoders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string U32(uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// An 8-bit mono WAVE of four samples at the given rate.
platform::MusicBytes Wave(uint32_t rate) {
  const std::string pcm = "\x80\x90\xA0\xB0";
  const std::string file = "RIFF" + U32(36 + pcm.size()) + "WAVEfmt " + U32(16) +
                           std::string("\x01\x00\x01\x00", 4) + U32(rate) + U32(rate) +
                           std::string("\x01\x00\x08\x00", 4) + "data" + U32(pcm.size()) + pcm;
  return std::make_shared<const std::vector<uint8_t>>(file.begin(), file.end());
}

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

}  // namespace
