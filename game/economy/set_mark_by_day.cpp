/*
 * Keeps two maps from day to marks, one for setting and one for resetting, and applies them to a
 * game. The constructor registers an updater on each list, and rebuild_ fills the matching map
 * from the names it receives. Each entry watches its own day property, and day_changed_ refiles it
 * when that day is edited. apply reads both maps and changes nothing in the schedule.
 */
#include "game/economy/set_mark_by_day.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "game/world/game.h"
#include "game/world/game_utilities.h"
#include "libs/properties/property_holder.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

const std::string set_path = "root/set_mark_by_day/set";
const std::string reset_path = "root/set_mark_by_day/reset";

void apply_marks(const SetMarkByDay::MarksByDay& marks, std::int32_t day,
                 const std::function<void(const std::string&)>& apply) {
  // The map is ordered by day, so the first later day ends the walk: with marks on 3, 5 and 7, day
  // 5 applies 3 and 5.
  for (const auto& [due, entries] : marks) {
    if (due > day) break;
    for (const auto& entry : entries) apply(entry->mark);
  }
}

void apply_day(const SetMarkByDay::MarksByDay& marks, std::int32_t day,
               const std::function<void(const std::string&)>& apply) {
  const auto found = marks.find(day);
  if (found == marks.end()) return;
  for (const auto& entry : found->second) apply(entry->mark);
}

}  // namespace

// The updaters capture this, and registering runs them at once, so both maps must already exist;
// they are declared ahead of the holders.
SetMarkByDay::SetMarkByDay()
    : set_holder_(std::make_shared<tandel::TandelPropertyHolder>(set_path, false)),
      reset_holder_(std::make_shared<tandel::TandelPropertyHolder>(reset_path, false)) {
  // Registering applies the current lists at once.
  set_holder_->value("marks", "",
                     properties::make_property_value_updater<const std::string&>(
                         [this](const std::string& names) {
                           rebuild_(set_marks_, set_path, names);
                         }));
  reset_holder_->value("marks", "",
                       properties::make_property_value_updater<const std::string&>(
                           [this](const std::string& names) {
                             rebuild_(reset_marks_, reset_path, names);
                           }));
}

SetMarkByDay::~SetMarkByDay() = default;

void SetMarkByDay::rebuild_(MarksByDay& marks, const std::string& path, const std::string& names) {
  std::vector<std::string> list;
  split_list(list, names);
  // Dropping the old entries loses no days, as each is read again from its property. An empty list
  // leaves an empty map.
  marks.clear();
  for (const std::string& name : list) {
    auto entry = std::make_shared<MarkData>();
    entry->mark = name;
    entry->holder = std::make_shared<tandel::TandelPropertyHolder>(path + "/" + name, true);
    // Registering applies the stored day at once, before the entry is filed.
    MarkData* raw = entry.get();
    // A mark with no stored day keeps the default 0. The updater holds a raw pointer because a
    // shared one would let the entry own itself through its holder.
    entry->holder->value_int(
        "day", entry->day,
        properties::make_property_value_updater<int>(
            [raw, &marks](int day) { day_changed_(day, raw, marks); }));
    marks[entry->day].push_back(entry);
  }
}

void SetMarkByDay::day_changed_(std::int32_t day, MarkData* entry, MarksByDay& marks) {
  const auto found = marks.find(entry->day);
  if (found != marks.end()) {
    auto& entries = found->second;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [entry](const MarkPtr& filed) { return filed.get() == entry; });
    if (it != entries.end()) {
      // The map may hold the last owner of the entry, so this copy keeps it and its holder alive
      // through the erase, while the holder's own updater is running.
      const MarkPtr keep = *it;
      entries.erase(it);
      if (entries.empty()) marks.erase(found);
      marks[day].push_back(keep);
    }
  }
  // Updated last, because the old day is the key the search above needs. During registration the
  // entry is not filed yet, so this is all that happens.
  entry->day = day;
}

void SetMarkByDay::apply(Game& game, std::int32_t day) const {
  const auto set = [&game](const std::string& mark) { game.set_mark(mark); };
  const auto reset = [&game](const std::string& mark) { game.reset_mark(mark); };
  apply_marks(set_marks_, day, set);
  apply_marks(reset_marks_, day, reset);
  // A mark set on 7 and reset on 5 is cleared by the second pass on day 7 and set again here; on
  // day 8 nothing repeats, so it ends cleared.
  apply_day(set_marks_, day, set);
  apply_day(reset_marks_, day, reset);
}

}  // namespace orvan::velmora
