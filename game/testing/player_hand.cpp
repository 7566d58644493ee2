/*
 * Turns a pace and a seed into the delays and misses of a simulated mouse hand. Reactions and
 * scatter draw from one shared state, so the order of their calls decides what each gets. Travel
 * draws nothing and measures from the pointer last set.
 */
#include "game/testing/player_hand.h"

#include <algorithm>
#include <cmath>

namespace orvan::velmora::testing {

int word_count(const std::wstring& text) {
  int words = 0;
  bool in_word = false;
  for (wchar_t c : text) {
    const bool letter = c != L' ' && c != L'\n' && c != L'\t';
    if (letter && !in_word) ++words;
    in_word = letter;
  }
  return words;
}

PlayerHand::PlayerHand(const HandPace& pace) : pace_(pace), state_(pace.seed) {}

double PlayerHand::next_() {
  // splitmix64: the same numbers from every standard library.
  state_ += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / static_cast<double>(1ULL << 53);
}

int PlayerHand::reaction_ms() {
  const int span = pace_.reaction_max_ms - pace_.reaction_min_ms;
  // The draw stays below 1, so the extra one makes the maximum reachable: 250 to 400 adds 0 to
  // 150.
  return pace_.reaction_min_ms + static_cast<int>(next_() * (span + 1));
}

int PlayerHand::travel_ms(const math::Point2<int>& to, int width) const {
  const double distance = std::hypot(to.x() - pointer_.x(), to.y() - pointer_.y());
  if (pace_.travel_base_ms == 0 && pace_.travel_per_bit_ms == 0) return 0;
  // A width of zero or less counts as one pixel, which keeps the division finite.
  const double bits = std::log2(1.0 + distance / std::max(width, 1));
  return pace_.travel_base_ms + static_cast<int>(std::lround(pace_.travel_per_bit_ms * bits));
}

math::Point2<int> PlayerHand::scatter(int width) {
  const double spread = std::max<double>(pace_.scatter_px, pace_.scatter_share * std::max(width, 0));
  // The sum of three uniform draws: a bell of spread one, cut at three.
  const auto axis = [this, spread] {
    const double sum = (next_() + next_() + next_()) * 2.0 - 3.0;
    return static_cast<int>(std::lround(sum * spread));
  };
  // One scatter takes six draws, x before y.
  const int dx = axis();
  return {dx, axis()};
}

}  // namespace orvan::velmora::testing
