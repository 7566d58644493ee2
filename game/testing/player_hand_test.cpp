#include "game/testing/player_hand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orvan::velmora::testing {
namespace {

std::vector<int> draws(PlayerHand& hand, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(hand.reaction_ms());
    const math::Point2<int> off = hand.scatter();
    out.push_back(off.x());
    out.push_back(off.y());
  }
  return out;
}

TEST(PlayerHand, TheSameSeedDrawsTheSameHand) {
  PlayerHand a, b;
  HandPace other;
  other.seed = 2;
  PlayerHand c(other);
  const std::vector<int> first = draws(a, 50);
  EXPECT_EQ(first, draws(b, 50));
  EXPECT_NE(first, draws(c, 50));
}

TEST(PlayerHand, ReactionsAndScatterStayInTheirSpans) {
  PlayerHand hand;
  const HandPace& pace = hand.pace();
  const int widest = static_cast<int>(3 * pace.scatter_px);
  int lowest = pace.reaction_max_ms, highest = pace.reaction_min_ms;
  long sum_x = 0;
  bool off_centre = false;
  for (int i = 0; i < 2000; ++i) {
    const int reaction = hand.reaction_ms();
    lowest = std::min(lowest, reaction);
    highest = std::max(highest, reaction);
    const math::Point2<int> off = hand.scatter();
    EXPECT_LE(std::abs(off.x()), widest);
    EXPECT_LE(std::abs(off.y()), widest);
    off_centre = off_centre || off.x() != 0 || off.y() != 0;
    sum_x += off.x();
  }
  EXPECT_GE(lowest, pace.reaction_min_ms);
  EXPECT_LE(highest, pace.reaction_max_ms);
  // The whole span is used, around its middle.
  EXPECT_LT(lowest, pace.reaction_min_ms + 10);
  EXPECT_GT(highest, pace.reaction_max_ms - 10);
  EXPECT_TRUE(off_centre);
  EXPECT_LT(std::abs(sum_x), 2000 / 5);
}

// Presses at a round target land outside it now and then, as a person's
// do at a hand's speed: a few in a hundred, on a bloom and on a creature.
TEST(PlayerHand, AFewPressesMissARoundTarget) {
  for (const int width : {40, 56}) {
    PlayerHand hand;
    int missed = 0;
    for (int i = 0; i < 4000; ++i) {
      const math::Point2<int> off = hand.scatter(width);
      if (4 * (off.x() * off.x() + off.y() * off.y()) > width * width) ++missed;
    }
    EXPECT_GT(missed, 4000 / 100) << width;
    EXPECT_LT(missed, 4000 / 12) << width;
  }
}

TEST(PlayerHand, TravelTakesLongerFarAndOntoSmallTargets) {
  PlayerHand hand;
  hand.set_pointer({100, 100});
  const HandPace& pace = hand.pace();
  EXPECT_EQ(hand.travel_ms({100, 100}, 20), pace.travel_base_ms);
  // A target as far as it is wide: one bit.
  EXPECT_EQ(hand.travel_ms({120, 100}, 20), pace.travel_base_ms + pace.travel_per_bit_ms);
  EXPECT_LT(hand.travel_ms({200, 100}, 20), hand.travel_ms({500, 100}, 20));
  EXPECT_GT(hand.travel_ms({500, 100}, 10), hand.travel_ms({500, 100}, 60));
  // Across the window onto a creature: about half a second.
  EXPECT_GT(hand.travel_ms({700, 500}, 56), 300);
  EXPECT_LT(hand.travel_ms({700, 500}, 56), 600);
  PlayerHand quick(HandPace::quick_hand());
  EXPECT_EQ(quick.travel_ms({700, 500}, 10), 0);
  EXPECT_EQ(quick.reaction_ms(), 0);
  EXPECT_EQ(quick.reading_ms(40), 0);
}

// A lesson is read word by word: a look at it, then a person's reading pace.
TEST(PlayerHand, ReadsALessonAtAPersonsPace) {
  const struct {
    const wchar_t* text;
    int words;
  } cases[] = {{L"", 0}, {L"Got it!", 2}, {L"  A pest!\nClick on it\tuntil it runs away. ", 9}};
  for (const auto& c : cases) EXPECT_EQ(word_count(c.text), c.words) << c.words;
  PlayerHand hand;
  const HandPace& pace = hand.pace();
  EXPECT_EQ(hand.reading_ms(0), pace.reading_base_ms);
  // Twenty words: about seven seconds.
  EXPECT_GT(hand.reading_ms(20), 6000);
  EXPECT_LT(hand.reading_ms(20), 8000);
}

}  // namespace
}  // namespace orvan::velmora::testing
