/*
 * Turns repeated looks at a farm into a memory with human delay. note() compares the farm with the
 * records of the previous call and draws a reaction time from the hand whenever something newly
 * shows; the const queries only read those records, so their answers are as fresh as the last
 * note(). Creatures are held weakly and ridges by address, so the watch keeps neither alive. The
 * clock passed to note() must not run backwards, since tracks are searched as time-ordered.
 */
#include "game/testing/farm_watch.h"

#include <algorithm>
#include <cmath>

#include "game/objects/bug.h"
#include "game/objects/vegetation.h"
#include "game/testing/player_hand.h"
#include "game/world/farm.h"
#include "game/world/ridge.h"

namespace orvan::velmora::testing {
namespace {

// Places older than this are forgotten: the aim looks back a reaction time.
constexpr std::uint64_t track_ms = 1000;

// The creature's point in the window, none off it or on its way out.
std::optional<math::Point2<int>> on_field(const Bug& bug) {
  if (bug.is_dead() || bug.is_gone() || bug.is_leaving()) return std::nullopt;
  const math::Point2<int> p(static_cast<int>(std::lround(bug.position().x())),
                            static_cast<int>(std::lround(bug.position().y())));
  // The bounds are tested after rounding: x = 799.6 becomes 800 and is off the field, while -0.4
  // becomes 0 and is on it.
  if (p.x() < 0 || p.y() < 0 || p.x() >= 800 || p.y() >= 600) return std::nullopt;
  return p;
}

}  // namespace

void FarmWatch::note(Farm& farm, std::uint64_t now_ms, PlayerHand& hand) {
  if (farm_ != &farm || farm.time_left() > time_left_) {
    farm_ = &farm;
    bugs_.clear();
    beds_.clear();
  }
  time_left_ = farm.time_left();
  std::erase_if(bugs_, [](const SeenBug& seen) { return seen.bug.expired(); });
  for (const std::shared_ptr<Bug>& bug : farm.bugs()) {
    if (bug == nullptr) continue;
    const std::optional<math::Point2<int>> at = on_field(*bug);
    auto seen = std::find_if(bugs_.begin(), bugs_.end(),
                             [&](const SeenBug& s) { return s.bug.lock() == bug; });
    if (seen == bugs_.end()) {
      // A creature gets no record until it is first on the field, so its reaction starts there;
      // once recorded, leaving the field only pauses its track and keeps its ready time.
      if (!at) continue;
      const int reaction = hand.reaction_ms();
      bugs_.push_back({bug, now_ms + static_cast<std::uint64_t>(reaction), reaction, {}});
      seen = bugs_.end() - 1;
    }
    if (!at) continue;
    // A second note in the same millisecond replaces the place. Pruning keeps one entry at least
    // track_ms old: with entries at 0, 400 and 900 and now 1450, only 0 is dropped, so the place
    // at 450 is still known.
    auto& track = seen->track;
    if (!track.empty() && track.back().first == now_ms) track.back().second = *at;
    else track.emplace_back(now_ms, *at);
    while (track.size() > 1 && track[1].first + track_ms <= now_ms) track.pop_front();
  }
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges()) {
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    auto bed = std::find_if(beds_.begin(), beds_.end(), [&](const SeenBed& b) { return b.ridge == ridge.get(); });
    if (bed == beds_.end()) {
      beds_.push_back({ridge.get(), plant});
      bed = beds_.end() - 1;
    }
    // Replacing the whole record resets both ready times, so a new plant does not inherit the old
    // one's reactions.
    if (bed->plant != plant) *bed = {ridge.get(), plant};
    // `never` doubles as "not showing": a reaction is drawn only on the change to showing, later
    // notes leave it alone, and a pause makes the next showing draw again.
    const auto show = [&](bool showing, std::uint64_t& ready_at) {
      if (!showing) ready_at = never;
      else if (ready_at == never) ready_at = now_ms + static_cast<std::uint64_t>(hand.reaction_ms());
    };
    show(plant != nullptr && plant->has_products(), bed->bloom_ready_at);
    show(plant != nullptr && plant->is_thirsty(), bed->thirst_ready_at);
  }
}

const FarmWatch::SeenBug* FarmWatch::find_(const Bug& bug) const {
  for (const SeenBug& seen : bugs_)
    if (seen.bug.lock().get() == &bug) return &seen;
  return nullptr;
}

const FarmWatch::SeenBed* FarmWatch::find_(const Ridge& ridge) const {
  for (const SeenBed& bed : beds_)
    if (bed.ridge == &ridge) return &bed;
  return nullptr;
}

std::uint64_t FarmWatch::bug_ready_at(const Bug& bug) const {
  const SeenBug* seen = find_(bug);
  return seen != nullptr ? seen->ready_at : never;
}

int FarmWatch::bug_reaction_ms(const Bug& bug) const {
  const SeenBug* seen = find_(bug);
  return seen != nullptr ? seen->reaction_ms : 0;
}

std::uint64_t FarmWatch::bloom_ready_at(const Ridge& ridge) const {
  const SeenBed* bed = find_(ridge);
  return bed != nullptr ? bed->bloom_ready_at : never;
}

std::uint64_t FarmWatch::thirst_ready_at(const Ridge& ridge) const {
  const SeenBed* bed = find_(ridge);
  return bed != nullptr ? bed->thirst_ready_at : never;
}

std::optional<math::Point2<int>> FarmWatch::bug_at(const Bug& bug, std::uint64_t at_ms) const {
  const SeenBug* seen = find_(bug);
  if (seen == nullptr || seen->track.empty()) return std::nullopt;
  // The last place noted at or before the moment.
  math::Point2<int> place = seen->track.front().second;
  for (const auto& [when, where] : seen->track) {
    if (when > at_ms) break;
    place = where;
  }
  return place;
}

std::uint64_t FarmWatch::next_ready_after(std::uint64_t after_ms) const {
  std::uint64_t next = never;
  const auto consider = [&](std::uint64_t ready_at) {
    // Strictly later, so with ready times 500 and 800, asking after 500 gives 800.
    if (ready_at > after_ms && ready_at < next) next = ready_at;
  };
  for (const SeenBug& seen : bugs_) consider(seen.ready_at);
  for (const SeenBed& bed : beds_) {
    consider(bed.bloom_ready_at);
    consider(bed.thirst_ready_at);
  }
  return next;
}

}  // namespace orvan::velmora::testing
