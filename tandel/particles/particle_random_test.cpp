#include "tandel/particles/particle_random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace orvan::tandel {
namespace {

// Expected bits come from the independent model in testdata/particle_model.py.
TEST(ParticleRandomTest, SequenceFollowsTheLinearCongruentialStepAndScalesToTheRange) {
  struct Case {
    uint32_t seed;
    float a, b;
    uint32_t expected[2];
  } cases[] = {
      {1, 0.0f, 1.0f, {0x3a2400a4, 0x3f4823c8}},
      {0xFFFFFFFFu, 10.0f, 20.0f, {0x412015e0, 0x41689b28}},
  };
  for (const Case& c : cases) {
    seed_particle_random(c.seed);
    for (uint32_t want : c.expected)
      EXPECT_EQ(std::bit_cast<uint32_t>(particle_rand(c.a, c.b)), want);
  }
  // The state wraps modulo 2^32: 1 -> 2745024 -> ...
  seed_particle_random(1);
  (void)particle_rand(0, 1);
  EXPECT_EQ(particle_random_state(), 1u * 214013u + 2531011u);
}

TEST(ParticleRandomTest, BothEndsOfTheRangeCanOccur) {
  // The multiplier is odd, so one step can be inverted: Newton's iteration for its inverse.
  uint32_t inverse = 214013u;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  ASSERT_EQ(inverse * 214013u, 1u);
  struct Case {
    uint32_t next_state;
    float want;
  } cases[] = {{0x0000FFFFu, -3.5f}, {0xFFFF0000u, 9.25f}};
  for (const Case& c : cases) {
    seed_particle_random((c.next_state - 2531011u) * inverse);
    EXPECT_EQ(particle_rand(-3.5f, 9.25f), c.want);
    EXPECT_EQ(particle_random_state(), c.next_state);
  }
}

TEST(ParticleRandomTest, FastNormalizeMatchesTheModelBitForBit) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y;
    uint32_t want_x, want_y;
  } cases[] = {
      {3.0f, 4.0f, 0x3f1960ee, 0x3f4c813d},       // about 0.6, 0.8
      {0.0f, 0.0f, 0x00000000, 0x00000000},       // zero stays zero
      {-1e-20f, 1e-20f, 0xbe4768ce, 0x3e4768ce},  // square sum below the normal range
      {0.5f, 0.0f, 0x3f7f96f8, 0x00000000},
      {-7.25f, 0.125f, 0xbf7ff843, 0x3c8d3986},
      {1e30f, -1e30f, std::bit_cast<uint32_t>(-inf), std::bit_cast<uint32_t>(inf)},
  };
  for (const Case& c : cases) {
    float x = c.x, y = c.y;
    fast_normalize(x, y);
    EXPECT_EQ(std::bit_cast<uint32_t>(x), c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(std::bit_cast<uint32_t>(y), c.want_y) << c.x << "," << c.y;
  }
  // A NaN (sign bit set, as arithmetic makes them) passes through without trouble.
  float x = -std::numeric_limits<float>::quiet_NaN(), y = 1.0f;
  fast_normalize(x, y);
  EXPECT_TRUE(x != x);
}

}  // namespace
}  // namespace orvan::tandel
