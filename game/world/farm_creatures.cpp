// The farm's creatures and what they leave: bugs enter and leave the field,
// killed bugs drop quest items and prizes on free cells near them, the
// location's prize table decides which prize.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "game/objects/bug.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/bug_farm_world.h"
#include "game/objects/drop_bug_item_controller.h"
#include "game/objects/drop_bug_prize_controller.h"
#include "game/objects/dropped_item.h"
#include "game/objects/quest_item.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/farm_arriver_field.h"
#include "game/world/farm_helper_field.h"
#include "game/world/game_utilities.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/message_box.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {

// Dropped things look for room this many cells around the bug.
constexpr int drop_half_width = 3;

std::string prize_set_group(const std::string& location) {
  return "root/locations/" + location + "/farm/prizes_set";
}

std::string entry_group(const std::string& set_group, int index) {
  // Pads the number with zeros to five digits: 1 gives "prize.00001" and 12 gives "prize.00012",
  // while a longer number keeps its digits.
  std::string number = std::to_string(index);
  if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
  return set_group + "/prize." + number;
}

// Whether the prize may drop in a game of that difficulty.
bool allowed_in(const std::string& prize, const std::string& difficulty) {
  // The holder is built anew for each check, so a changed "difficults" property counts from the
  // next drop on.
  tandel::TandelPropertyHolder holder("root/dropped_items/" + prize, true);
  const std::string text = holder.value("difficults", "");
  // A prize without a list of difficulties may drop in every one of them.
  if (text.empty()) return true;
  std::vector<std::string> names;
  split_list(names, text);
  return std::find(names.begin(), names.end(), difficulty) != names.end();
}

}  // namespace

// Replaces an earlier arriver. The tick and both ends of a day check bug_arriver_ for null, so a
// farm can run before this is called.
void Farm::make_bug_arriver() {
  bug_arriver_ = std::make_shared<BugArriver>(*arriver_field_, location_name_);
}

Helper* Farm::helper() const { return game_ ? game_->helper().get() : nullptr; }

HelperField& Farm::helper_field() { return *helper_field_; }

// The bug joins bugs_ only after init() has succeeded, so one that failed to set up is never
// ticked. Callers must expect null.
std::shared_ptr<Bug> Farm::add_bug(const std::string& kind, const math::Point2<int>& point) {
  auto bug = std::make_shared<Bug>(
      kind, math::Vector2<float>(static_cast<float>(point.x()), static_cast<float>(point.y())),
      *bug_world_);
  try {
    bug->init();
  } catch (const std::exception&) {
    // The wave goes on without it.
    platform::MessageBoxRequest box;
    box.text = "Can't init bug: " + kind;
    box.caption = "Error";
    box.icon = platform::MessageBoxIcon::Information;
    platform::ShowMessageBox(box);
    return nullptr;
  }
  bugs_.push_back(bug);
  return bug;
}

// Matches by address; a pointer that is not on the list changes nothing.
void Farm::remove_bug(const Bug* bug) {
  auto found = std::find_if(bugs_.begin(), bugs_.end(),
                            [bug](const std::shared_ptr<Bug>& held) { return held.get() == bug; });
  if (found != bugs_.end()) bugs_.erase(found);
}

bool Farm::has_product_on_vegetation(const std::string& product) const {
  for (const std::shared_ptr<Ridge>& ridge : ridges_) {
    if (!ridge->installed()) continue;
    // The cast gives null for a ridge without vegetation as well as for vegetation of another
    // type, so one test covers both.
    auto* plant = dynamic_cast<Vegetation*>(ridge->vegetation().get());
    if (plant && plant->products() && plant->products()->has_product(product)) return true;
  }
  return false;
}

void Farm::on_bug_died(const std::vector<std::string>& items, const math::Point2<int>& point) {
  for (const std::string& name : items) {
    if (!game_ || !game_->is_bug_item_enabled(name)) continue;
    auto item = std::make_shared<QuestItem>();
    item->set_name(name);
    WayMap::NodeIndex cell;
    // Without a free cell in reach this item is lost, but the loop goes on with the next one.
    if (!find_free_cell_in_square(way_map_, point, item->pick_radius(), drop_half_width, cell))
      continue;
    const math::Point2<int> target = way_map_.cell_to_point(cell.column, cell.row);
    controllers_.push_back(std::make_shared<DropBugItemController>(point, target, item));
    // Marking the place at once keeps the next item of this loop off it. The id is also what
    // start_new_day needs to free the place again.
    quest_items_[way_map_.add_object(target, item->pick_radius())] = item;
  }
}

// Unforced, one table entry is picked by weight, and an entry without names stands for "no prize"
// and is not scaled by the factor. With entries {"", 1} and {"ring", 1} and a factor of 0.5 the
// total is 1.5: a draw of 0.5 gives 0.75, inside the empty entry's [0, 1), and a draw of 0.8 gives
// 1.2, inside the ring's [1, 1.5). Forced, the names of all entries are pooled and weights play no
// part.
void Farm::drop_items_for_bug(float factor, const math::Point2<int>& point, bool forced) {
  // Drawn in forced mode too, where it goes unused; moving it would change how many draws a forced
  // call makes.
  const float u = random_unit();
  prize_candidates_.clear();
  bool picked = false;
  if (forced) {
    for (const PrizeEntry& entry : prize_entries_) {
      std::vector<std::string> names;
      split_list(names, entry.prizes);
      prize_candidates_.insert(prize_candidates_.end(), names.begin(), names.end());
    }
  } else {
    float total = 0;
    for (const PrizeEntry& entry : prize_entries_)
      total += entry.prizes.empty() ? entry.prize_k : entry.prize_k * factor;
    const float target = total * u;
    float sum = 0;
    for (const PrizeEntry& entry : prize_entries_) {
      const float weight = entry.prizes.empty() ? entry.prize_k : entry.prize_k * factor;
      // The intervals are half open, so a weight of zero can never be hit. If the total is zero,
      // no entry matches and picked stays false.
      if (sum <= target && target < sum + weight) {
        split_list(prize_candidates_, entry.prizes);
        picked = true;
        break;
      }
      sum += weight;
    }
  }
  if (!picked && !forced) return;

  const std::string difficulty =
      game_ ? difficult_name(game_->difficulty()) : difficult_name(Difficult::casual);
  // Works on a copy, because prize_candidates_ keeps the full list that was considered.
  std::vector<std::string> left = prize_candidates_;
  std::string chosen;
  while (!left.empty()) {
    const std::size_t k = static_cast<std::size_t>(platform::rand()) % left.size();
    if (allowed_in(left[k], difficulty)) {
      chosen = left[k];
      break;
    }
    // A refused name leaves the list, so the loop ends after at most one try per candidate, and
    // each allowed candidate keeps an equal chance.
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
  }
  // Reached when the empty entry was picked or the difficulty refused every candidate.
  if (chosen.empty()) return;

  auto prize = std::make_shared<DroppedItem>();
  prize->set_name(chosen);
  WayMap::NodeIndex cell;
  if (!find_free_cell_in_square(way_map_, point, prize->pick_radius(), drop_half_width, cell))
    return;
  const math::Point2<int> target = way_map_.cell_to_point(cell.column, cell.row);
  controllers_.push_back(std::make_shared<DropBugPrizeController>(point, target, prize));
  prizes_[way_map_.add_object(target, prize->pick_radius())] = prize;
  // Set only once the prize really lies on the field; Farm::update waits for it before it queues
  // the prize hint.
  prize_dropped_ = true;
}

// Unlike a bug's prize, this one lands on the given point without a search for a free cell, is
// flagged as a prize, and leaves prize_dropped_ alone.
void Farm::drop_altar_prize(const math::Point2<int>& point, const std::string& name) {
  if (name.empty()) return;
  auto prize = std::make_shared<DroppedItem>();
  prize->set_name(name);
  prize->set_prize(true);
  controllers_.push_back(std::make_shared<DropBugPrizeController>(point, point, prize));
  prizes_[way_map_.add_object(point, prize->pick_radius())] = prize;
}

// Applies the present count by hand; later changes arrive through the updater. The updater
// captures this, so the holder must not outlive the farm.
void Farm::bind_prize_set() {
  prize_set_holder_ = std::make_shared<tandel::TandelPropertyHolder>(prize_set_group(location_name_), true);
  const int count = prize_set_holder_->value_int(
      "prizes_count", 0,
      properties::make_property_value_updater<int>(
          std::function<void(int)>([this](int n) { on_prizes_count(n); })));
  on_prizes_count(count);
}

void Farm::on_prizes_count(int count) {
  // The entries' updaters point into the vector: drop them before it moves.
  prize_entry_holders_.clear();
  prize_entries_.clear();
  const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
  // The updaters below keep the addresses of fields inside the elements. Reserving all n first
  // keeps emplace_back from moving them.
  prize_entries_.reserve(n);
  const std::string group = prize_set_group(location_name_);
  for (std::size_t i = 1; i <= n; ++i) {
    auto holder = std::make_shared<tandel::TandelPropertyHolder>(entry_group(group, static_cast<int>(i)), true);
    PrizeEntry& entry = prize_entries_.emplace_back();
    // An entry that sets no "prize_k" weighs 1, and one that sets no "prizes" is an empty entry.
    entry.prize_k =
        holder->value_float("prize_k", 1.0f, properties::make_value_updater<float>(&entry.prize_k));
    entry.prizes = holder->value("prizes", "", properties::make_value_updater<std::string>(&entry.prizes));
    prize_entry_holders_.push_back(std::move(holder));
  }
}

}  // namespace orvan::velmora
