/*
 * Compares the generator number by number with the standard library's mt19937, then checks the
 * reseeding of the shared generator and the floor of the guard counter.
 */
#include "framework/util/random_generator.h"

#include <gtest/gtest.h>

#include <random>

namespace Quib {
namespace {

TEST(RandomGenerator, MatchesTheStandardTwister) {
  RandomGenerator fresh;
  std::mt19937 reference(4357);
  // 2000 draws go through the twister's 624-word state more than three times, so its refill is
  // covered too.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(fresh.Next(), reference()) << i;

  RandomGenerator seeded(12345);
  std::mt19937 other(12345);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(seeded.Next(), other()) << i;
}

TEST(RandomGenerator, SeedZeroMeansTheDefaultSeed) {
  RandomGenerator a(0);
  RandomGenerator b(4357);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Next(), b.Next());
}

TEST(RandomGenerator, GlobalGeneratorIsReseeded) {
  SeedGlobalRandom(777);
  std::mt19937 reference(777);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GlobalRandom().Next(), reference());
  // Five numbers have been drawn by now, so only a real restart gives the first one again.
  SeedGlobalRandom(777);
  std::mt19937 again(777);
  EXPECT_EQ(GlobalRandom().Next(), again());
}

}  // namespace
}  // namespace Quib

namespace Quib {
namespace {

TEST(RandomGuard, RaisesAndLowersButNotBelowZero) {
  const int start = GetRandomGuard();
  AdjustRandomGuard(false);
  AdjustRandomGuard(false);
  EXPECT_EQ(GetRandomGuard(), start + 2);
  AdjustRandomGuard(true);
  AdjustRandomGuard(true);
  EXPECT_EQ(GetRandomGuard(), start);
  // Makes one call more than start, so the last one meets a counter already at zero.
  for (int i = 0; i <= start; ++i) AdjustRandomGuard(true);
  EXPECT_EQ(GetRandomGuard(), 0);
}

}  // namespace
}  // namespace Quib
