#include "tandel/controls/press_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::tandel {
namespace {

constexpr std::uint64_t double_press = 16;

// A press at `step`; `shut`: the top is not shown yet; `changes`: if it
// acts, it opens or closes a screen; `second`: a double click's second press.
struct Tap {
  std::uint64_t step;
  bool shut = false;
  bool changes = true;
  bool second = false;
};

struct Case {
  const char* name;
  std::vector<Tap> taps;
  std::vector<bool> acts;
};

// Key and button taps, each released before the next: whether each acted.
std::vector<bool> play(const std::vector<Tap>& taps, bool button) {
  PressRuns runs;
  std::uint64_t top = 0;
  std::vector<bool> acted;
  for (const Tap& tap : taps) {
    const bool acts = button ? runs.follow(0, true, tap.second, top, tap.shut, tap.step, double_press)
                             : runs.follow_key(27, true, false, top, tap.shut, tap.step, double_press);
    acted.push_back(acts);
    if (acts && tap.changes) ++top;
    if (button)
      (void)runs.follow(0, false, false, top, false, tap.step + 1, double_press);
    else
      (void)runs.follow_key(27, false, false, top, false, tap.step + 1, double_press);
  }
  return acted;
}

TEST(PressRunsTest, ASecondPressBindsOnlyWithinTheTimeOfAFirstThatActedAndChangedTheTop) {
  const Case cases[] = {
      {"tapped faster than the time: every other tap acts",
       {{0}, {9}, {18}, {27}, {36}, {45}},
       {true, false, true, false, true, false}},
      {"a run's time counts from its first press, not from the last",
       {{0}, {12}, {24}, {36}, {48}},
       {true, false, true, false, true}},
      {"tapped slower than the time: every tap acts", {{0}, {18}, {36}, {54}}, {true, true, true, true}},
      {"on a screen the key does not change: every tap acts",
       {{0, false, false}, {3, false, false}, {6, false, false}, {9, false, false}},
       {true, true, true, true}},
      {"a press that changed nothing, then one that did: the next is one with them",
       {{0, false, false}, {5}, {10}, {20}},
       {true, true, false, true}},
      {"a void press binds nothing", {{0, true}, {3}, {6}}, {false, true, false}},
      {"twice fast on a screen the first closes: once", {{0}, {3}}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(play(c.taps, false), c.acts) << "a key";
  }
  // A click's second press binds only as a double click's does.
  const Case clicks[] = {
      {"a double click whose first press opened a screen: once", {{0}, {3, false, true, true}}, {true, false}},
      {"a double click on a screen it does not change: both",
       {{0, false, false}, {3, false, false, true}},
       {true, true}},
      {"a double click whose first press was void: the second acts",
       {{0, true}, {3, false, true, true}},
       {false, true}},
      {"two single clicks: both", {{0}, {3}}, {true, true}},
      {"a double click's second past the time of its first: it acts",
       {{0}, {20, false, true, true}},
       {true, true}},
  };
  for (const Case& c : clicks) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(play(c.taps, true), c.acts) << "a click";
  }
}

// A held key's repeats belong to its press: they act while the top it began
// on stays, and not once it changed.
TEST(PressRunsTest, AHeldKeysRepeatsActOnlyOnTheTopItsPressBeganOn) {
  PressRuns runs;
  EXPECT_TRUE(runs.follow_key(40, true, false, 3, false, 0, double_press));
  EXPECT_TRUE(runs.follow_key(40, true, true, 3, false, 1, double_press));
  EXPECT_FALSE(runs.follow_key(40, true, true, 4, false, 2, double_press));
  EXPECT_TRUE(runs.follow_key(40, false, false, 4, false, 3, double_press));
}

}  // namespace
}  // namespace orvan::tandel
