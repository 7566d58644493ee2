#pragma once
// A person's hand on the mouse, for the scripted player: how long it takes
// to notice something, to bring the pointer over it and to press again, and
// how far from the aimed point the press lands. Times are a person's (the
// farm's own time while a farm day runs, fast-forwarded or not). The draws
// come from the hand's own seeded generator, never the game's, so the hand
// changes nothing else in the game and every run with the same seed is the
// same run.

#include <cstdint>
#include <string>

#include "libs/core/point2.h"

namespace orvan::velmora::testing {

struct HandPace {
  // Time from a thing's first showing to acting on it, drawn per thing.
  int reaction_min_ms = 250;
  int reaction_max_ms = 400;
  // Shortest time between two presses: four clicks a second at most.
  int press_gap_ms = 250;
  // The pointer's travel to a target `width` wide, `distance` away:
  // base + per_bit * log2(1 + distance / width).
  int travel_base_ms = 80;
  int travel_per_bit_ms = 110;
  // The press lands off the aimed point by about this much on each axis
  // (a bell-shaped spread, at most three times it): this share of the
  // target's width, at least `scatter_px`. A hand that moves as fast as
  // the travel above allows lands outside a round target about one press
  // in twenty-five at a fifth of its width.
  float scatter_px = 3.0f;
  float scatter_share = 0.2f;
  std::uint64_t seed = 1;
  // A lesson is read before its button is pressed: a look at it, then
  // this long a word (about 200 words a minute).
  int reading_base_ms = 1000;
  int reading_per_word_ms = 300;
  // How far behind a moving creature the eye is while the hand goes for it
  // (0: a reaction time, the one drawn when it showed).
  int aim_lag_ms = 0;

  // A hand that acts at once, travels in a step and hits its point: for
  // tests that check a screen's behaviour, not a player's pace.
  static HandPace quick_hand() { return {0, 0, 0, 0, 0, 0.0f, 0.0f, 1, 0, 0, 0}; }
  // A player new to the game: notices a thing about a second and a half
  // after it shows, presses twice a second at most, moves the pointer
  // slowly and lands wider; once it has found a creature its eye follows
  // it a moment behind.
  static HandPace new_player() { return {1200, 1800, 500, 150, 150, 5.0f, 0.2f, 1, 1000, 300, 400}; }
};

// The words of a text, as a reader counts them.
int word_count(const std::wstring& text);

class PlayerHand {
 public:
  explicit PlayerHand(const HandPace& pace = {});

  const HandPace& pace() const { return pace_; }
  // A reaction time for a thing first seen now.
  int reaction_ms();
  // The time to read a text of that many words.
  int reading_ms(int words) const { return pace_.reading_base_ms + words * pace_.reading_per_word_ms; }
  // The travel to a target of that width (pixels) from where the pointer is.
  int travel_ms(const math::Point2<int>& to, int width) const;
  // The offset of the next press from its aimed point on a target that
  // wide (pixels; 0 for a point).
  math::Point2<int> scatter(int width = 0);

  const math::Point2<int>& pointer() const { return pointer_; }
  void set_pointer(const math::Point2<int>& at) { pointer_ = at; }

 private:
  // Uniform in [0, 1), from a 64-bit mix of the seed and a counter.
  double next_();

  HandPace pace_;
  std::uint64_t state_;
  math::Point2<int> pointer_{400, 300};
};

}  // namespace orvan::velmora::testing
