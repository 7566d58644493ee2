#pragma once
// What a person watching a farm day has seen, and since when: the creatures
// on the field (with where each was a moment ago), the plants bearing
// blooms and the thirsty plants. A thing can be acted on a reaction time
// after it first showed (each draws its own from the hand). The scripted
// player notes the farm after every farm step, fast-forwarded or not, on
// its own clock (a person's milliseconds).

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "libs/core/point2.h"

namespace orvan::velmora {
class Bug;
class Farm;
class Ridge;
}  // namespace orvan::velmora

namespace orvan::velmora::testing {

class PlayerHand;

class FarmWatch {
 public:
  static constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

  // Looks at the farm at `now_ms`; another farm or a new day (its time
  // left grew) starts the watch afresh.
  void note(Farm& farm, std::uint64_t now_ms, PlayerHand& hand);

  // When the thing can be acted on; `never` for one not seen.
  std::uint64_t bug_ready_at(const Bug& bug) const;
  std::uint64_t bloom_ready_at(const Ridge& ridge) const;
  std::uint64_t thirst_ready_at(const Ridge& ridge) const;
  // The creature's reaction time (0 for one not seen).
  int bug_reaction_ms(const Bug& bug) const;
  // Where the creature was at `at_ms` on the field, the first place noted
  // when it came later; none for one not seen.
  std::optional<math::Point2<int>> bug_at(const Bug& bug, std::uint64_t at_ms) const;
  // The first moment after `after_ms` at which something seen can be acted
  // on; `never` when nothing waits.
  std::uint64_t next_ready_after(std::uint64_t after_ms) const;

 private:
  struct SeenBug {
    std::weak_ptr<Bug> bug;
    std::uint64_t ready_at = 0;
    int reaction_ms = 0;
    // (time, place) of the last second or so, oldest first.
    std::deque<std::pair<std::uint64_t, math::Point2<int>>> track;
  };
  // A bed's plant showing something (blooms, thirst) since `ready_at` less
  // its reaction; `plant` tells a plant put in its place.
  struct SeenBed {
    const Ridge* ridge = nullptr;
    const void* plant = nullptr;
    std::uint64_t bloom_ready_at = never;
    std::uint64_t thirst_ready_at = never;
  };

  const SeenBug* find_(const Bug& bug) const;
  const SeenBed* find_(const Ridge& ridge) const;

  const Farm* farm_ = nullptr;
  float time_left_ = 0.0f;
  std::vector<SeenBug> bugs_;
  std::vector<SeenBed> beds_;
};

}  // namespace orvan::velmora::testing
