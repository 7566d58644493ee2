/*
 * Sends a location's bugs onto its field: waves of groups read from property nodes, and thieves
 * that follow a while after a product grows. next_wave copies the next wave with the current key
 * into current_; update then releases from that copy at most one bug a tick, picked at random, and
 * counts down the group's pause once it is empty. Changed data only sets data_changed_, and
 * refresh_ reads the nodes again on the next update, next_wave or read. Thefts wait in
 * pending_thefts_ and are handled before the wave in the same tick.
 */
#include "game/objects/bug_arriver.h"

#include <algorithm>
#include <utility>

#include "game/objects/bug.h"
#include "game/objects/bug_mover.h"
#include "game/objects/product.h"
#include "game/world/aura.h"
#include "game/world/balance_tables.h"
#include "game/world/game_utilities.h"
#include "game/world/way_map.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "libs/properties/value_text.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {

// Node names carry five digits; more entries than that cannot be named.
constexpr int max_entries = 99999;

// A negative count becomes 0, so the loop over it reads no nodes; 120000 becomes 99999.
int bounded_count(int count) { return std::clamp(count, 0, max_entries); }

// The size must not be 0, or the remainder is undefined; the callers test for an empty list first.
int random_index(std::size_t size) { return platform::rand() % static_cast<int>(size); }

std::vector<std::string> split_names(const std::string& text) {
  std::vector<std::string> names;
  split_list(names, text);
  return names;
}

const std::string& mole_kind() {
  static const std::string kind = "krot";
  return kind;
}

}  // namespace

// A wave name read for its markers, in the order the waves write them.
struct BugArriver::BugName {
  std::string kind;
  Aura aura;
  bool has_aura = false;
  bool steady = false;
  bool skipped = false;

  BugName(std::string name, bool casual) {
    // The aura comes off first because its text may hold a star: in "beetle@2*1.5#2" the star cut
    // below would otherwise leave "1.5#2" as the kind.
    has_aura = aura.parse(name);
    if (const auto bang = name.find('!'); bang != std::string::npos) {
      steady = true;
      name.erase(bang);
    }
    const std::string hardcore = difficult_name(Difficult::hardcore) + "-";
    // Tested before the star cut, which drops everything up to the last star and would take a
    // leading difficulty prefix with it.
    if (casual && name.compare(0, hardcore.size(), hardcore) == 0) skipped = true;
    if (const auto star = name.rfind('*'); star != std::string::npos) name.erase(0, star + 1);
    kind = std::move(name);
  }
};

BugArriver::BugArriver(BugArriverField& field, std::string location)
    : field_(field), location_(std::move(location)) {
  load();
}

BugArriver::~BugArriver() = default;

// Unlike a reread through refresh_, this also empties the running wave. key_ and next_index_ stay,
// so the next wave follows on from where the arriver was.
void BugArriver::load() {
  current_.groups.clear();
  groups_done_ = 0;
  current_index_ = 0;
  read_data_();
}

void BugArriver::refresh_() {
  if (data_changed_) read_data_();
}

void BugArriver::read_data_() {
  waves_.clear();
  arrive_positions_.clear();
  stolen_products_.clear();
  holders_.clear();
  // The holders stay in holders_ so that their updaters live on after the read. The returned
  // reference points at the shared object, not at the vector's slot, so it stays good while the
  // vector grows.
  const auto holder = [this](const std::string& group) -> tandel::TandelPropertyHolder& {
    holders_.push_back(std::make_shared<tandel::TandelPropertyHolder>(group, true));
    return *holders_.back();
  };
  const auto changed = [this] {
    return properties::make_value_updater<std::string>(nullptr, [this] { data_changed_ = true; });
  };

  const std::string root = "root/locations/" + location_ + "/bug_arriver";
  tandel::TandelPropertyHolder& arriver = holder(root);
  const int waves_count = bounded_count(arriver.value_int("waves_count", 1, changed()));
  wave_loop_ = arriver.value_int("wave_loop", 1, changed());
  for (int w = 1; w <= waves_count; ++w) {
    const std::string wave_path = root + "/waves/wave." + properties::to_padded_string(w);
    tandel::TandelPropertyHolder& wave_holder = holder(wave_path);
    Wave wave;
    // Each value is read with an updater of its own, so a change to any one of them is enough to
    // set data_changed_.
    wave.key = wave_holder.value("key", "", changed());
    const int groups_count = bounded_count(wave_holder.value_int("groups_count", 1, changed()));
    for (int g = 1; g <= groups_count; ++g) {
      tandel::TandelPropertyHolder& group_holder =
          holder(wave_path + "/group." + properties::to_padded_string(g));
      Group group;
      group.bugs = split_names(group_holder.value("bugs", "", changed()));
      group.delay = group_holder.value_float("delay", 1.0f, changed());
      wave.groups.push_back(std::move(group));
    }
    waves_.push_back(std::move(wave));
  }

  tandel::TandelPropertyHolder& positions = holder(root + "/arrive_positions");
  for (int i = 1; i <= 4; ++i)
    arrive_positions_.push_back(
        positions.value_position("pos_" + std::to_string(i), {0, 0}, changed()));

  tandel::TandelPropertyHolder& stolen = holder(root + "/stole_products");
  const int stolen_count = bounded_count(stolen.value_int("count", 0, changed()));
  for (int i = 1; i <= stolen_count; ++i) {
    tandel::TandelPropertyHolder& entry =
        holder(root + "/stole_products/bug." + properties::to_padded_string(i));
    StolenProduct product;
    product.bug_name = entry.value("bug_name", "", changed());
    product.product_name = entry.value("product_name", "", changed());
    product.min_arrive_time = entry.value_int("min_arrive_time", 5, changed());
    product.max_arrive_time = entry.value_int("max_arrive_time", 10, changed());
    stolen_products_.push_back(std::move(product));
  }
  // Registering applies each updater once: that is no change.
  data_changed_ = false;
}

void BugArriver::next_wave() {
  refresh_();
  if (waves_.empty()) return;
  const int count = static_cast<int>(waves_.size());
  const int last = count - 1;
  // A loop point outside the waves lands on the nearest wave.
  const auto clamp_index = [last](int index) { return std::clamp(index, 0, last); };
  // The index is one past the end after the last wave, or out of range after a saved record or a
  // data change. With 3 waves and a loop point of 1 it goes from 3 to 1, so wave 0 plays only on
  // the first round.
  if (next_index_ > last || next_index_ < 0) next_index_ = clamp_index(wave_loop_);
  // Every wave the loop can reach is seen within `count` steps.
  bool found = false;
  for (int step = 0; step < count; ++step) {
    if (waves_[static_cast<std::size_t>(next_index_)].key == key_) {
      found = true;
      break;
    }
    next_index_ += 1;
    // A search under a key wraps to 0, so it also finds waves ahead of the loop point. With keys
    // "a", "", "" and key "a", a search from 1 tries 1 and 2, then finds 0 on its third and last
    // step.
    if (next_index_ > last) next_index_ = key_.empty() ? clamp_index(wave_loop_ - 1) : 0;
  }
  if (!found) {
    current_.groups.clear();
    return;
  }
  current_index_ = next_index_;
  // This may leave the index equal to the wave count; the next call wraps it.
  next_index_ += 1;
  const Wave& wave = waves_[static_cast<std::size_t>(current_index_)];
  current_.key = wave.key;
  // A copy, since update eats the groups up and a reread replaces waves_ while this wave is still
  // playing.
  current_.groups = wave.groups;
  groups_done_ = 0;
}

void BugArriver::previous_wave() {
  // After wave 2 has started the index is 3, and stepping back by 2 makes next_wave search from
  // wave 1. At 0 or 1 there is no step back.
  if (next_index_ > 1) next_index_ -= 2;
  next_wave();
}

void BugArriver::skip_group_wait() {
  // Works for a group with bugs too: the weather factor later multiplies this 0, so no pause
  // follows its last bug.
  if (!current_.groups.empty()) current_.groups.front().delay = 0;
}

int BugArriver::wait() const {
  if (current_.groups.size() <= 1) return 0;
  return static_cast<int>(current_.groups.front().delay);
}

void BugArriver::update(float dt) {
  refresh_();
  update_thefts_(dt);
  // Checked on each tick, because set_key only stores the key and leaves the running wave alone.
  if (current_.key != key_) current_.groups.clear();
  if (current_.groups.empty()) return;
  Group& group = current_.groups.front();
  // An empty group is in its pause. The tick that ends the pause returns as well, so the next
  // group's first bug comes one tick later.
  if (group.bugs.empty()) {
    group.delay -= dt;
    if (group.delay <= 0) {
      current_.groups.erase(current_.groups.begin());
      ++groups_done_;
    }
    return;
  }
  math::Point2<int> point;
  // With no free position the bug stays in its group and is tried again on the next tick.
  if (!choose_arrive_position_(point)) return;
  const auto at = group.bugs.begin() + random_index(group.bugs.size());
  // A copy, because the erase below destroys the string in the list.
  const std::string name = *at;
  group.bugs.erase(at);
  const bool last_bug = group.bugs.empty();
  // Applied once, as the last bug leaves: a delay of 4 with a factor of 0.5 gives a pause of 2
  // seconds. A group that had no bugs from the start waits its delay unscaled.
  if (last_bug) group.delay *= field_.bug_arrive_factor();
  spawn_bug_(name, point);
}

// Draws from a copy of the positions and drops each blocked one, so the loop ends after at most
// one try per position. The out point is written only on success.
bool BugArriver::choose_arrive_position_(math::Point2<int>& out) {
  std::vector<math::Point2<int>> left = arrive_positions_;
  const WayMap& grid = field_.way_map();
  while (!left.empty()) {
    const auto at = left.begin() + random_index(left.size());
    const WayMap::NodeIndex cell =
        grid.point_to_cell(static_cast<float>(at->x()), static_cast<float>(at->y()));
    if (grid.is_free(cell.column, cell.row)) {
      out = *at;
      return true;
    }
    left.erase(at);
  }
  return false;
}

std::shared_ptr<Bug> BugArriver::spawn_bug_(const std::string& name,
                                            const math::Point2<int>& point) {
  BugName parsed(name, field_.casual());
  if (parsed.skipped) return nullptr;
  std::shared_ptr<Bug> bug = field_.add_bug(parsed.kind, point);
  if (!bug) return nullptr;
  if (parsed.has_aura) bug->apply_aura(parsed.aura);
  bug->set_steady(parsed.steady);
  if (bug->kind() != mole_kind()) return bug;
  // The mover belongs to the bug, so a mole must be added before a place can be sought for it. If
  // no ridge is planted or no place is found, it is taken off the field again.
  if (field_.planted_ridge_count() > 0 && bug->mover().place_at_target()) {
    BugMover& mover = bug->mover();
    mover.set_leave_when_idle(true);
    mover.set_may_seek(false);
    mover.set_may_wander(false);
    mover.set_arriving(true);
    return bug;
  }
  field_.remove_bug(bug);
  return nullptr;
}

std::shared_ptr<Bug> BugArriver::spawn_at_random_position(const std::string& name) {
  math::Point2<int> point;
  if (!choose_arrive_position_(point)) return nullptr;
  return spawn_bug_(name, point);
}

void BugArriver::on_product_appeared(Vegetation* plant, Product* product) {
  if (!plant || !product) return;
  Ridge* ridge = field_.ridge_of(plant);
  if (!ridge) return;
  const std::string name = product->name();
  // The first complete entry for the product wins; entries lacking a bug or product name are
  // passed over.
  for (const StolenProduct& entry : stolen_products_) {
    if (entry.bug_name.empty() || entry.product_name.empty() || entry.product_name != name)
      continue;
    const float spread = static_cast<float>(entry.max_arrive_time - entry.min_arrive_time);
    // The timer runs from the minimum by a random share of the spread: 5 and 10 with a draw of 0.5
    // give 7.5 seconds. The ridge is only borrowed and must stay alive while the theft waits.
    pending_thefts_.push_back(
        PendingTheft{ridge, entry.bug_name, name,
                     random_unit() * spread + static_cast<float>(entry.min_arrive_time)});
    return;
  }
}

void BugArriver::update_thefts_(float dt) {
  const WayMap& grid = field_.way_map();
  for (std::size_t i = 0; i < pending_thefts_.size();) {
    PendingTheft& theft = pending_thefts_[i];
    // Asked before the timer runs, so a product that is gone cancels the theft even on the tick it
    // falls due.
    if (!field_.bears(*theft.ridge, theft.product_name)) {
      pending_thefts_.erase(pending_thefts_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    theft.timer -= dt;
    if (theft.timer > 0) {
      ++i;
      continue;
    }
    math::Point2<int> point{0, 0};
    if (!arrive_positions_.empty())
      point = arrive_positions_[random_index(arrive_positions_.size())];
    const WayMap::NodeIndex cell =
        grid.point_to_cell(static_cast<float>(point.x()), static_cast<float>(point.y()));
    if (!grid.is_free(cell.column, cell.row)) {
      // The theft stays due, and the next tick draws a position anew.
      theft.timer = 0;
      ++i;
      continue;
    }
    const BugName parsed(theft.bug_name, field_.casual());
    // A thief this difficulty never plays would be retried on every tick.
    if (parsed.skipped) {
      pending_thefts_.erase(pending_thefts_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Copied before add_bug, which may grow pending_thefts_ and leave the theft reference
    // dangling.
    const std::string product = theft.product_name;
    std::shared_ptr<Bug> bug = field_.add_bug(parsed.kind, point);
    if (!bug) {
      ++i;
      continue;
    }
    if (parsed.has_aura) bug->apply_aura(parsed.aura);
    bug->set_stolen_product(product);
    // add_bug may have queued further thefts; find this one again by index.
    pending_thefts_.erase(pending_thefts_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::set<std::string> BugArriver::bug_kinds() const {
  std::set<std::string> kinds;
  for (const Wave& wave : waves_) {
    if (wave.key != key_) continue;
    for (const Group& group : wave.groups) {
      for (std::string name : group.bugs) {
        // For "hardcore-beetle@2" the dash cut leaves "beetle@2" and the next cut "beetle"; the
        // set then merges equal kinds.
        if (const auto dash = name.find('-'); dash != std::string::npos) name.erase(0, dash + 1);
        if (const auto cut = name.find_first_of("@#!*$"); cut != std::string::npos) name.erase(cut);
        kinds.insert(name);
      }
    }
  }
  return kinds;
}

namespace {

void write_group(io::OStream& out, const BugArriver::Group& group) {
  out << std::int32_t{0};
  io::write_container(out, group.bugs);
  out << group.delay;
}

void read_group(io::IStream& in, BugArriver::Group& group) {
  // Read only to move the stream past the number write_group puts first.
  std::int32_t version = 0;
  in >> version;
  io::read_sequence(in, group.bugs);
  in >> group.delay;
}

}  // namespace

void BugArriver::write(io::OStream& out) const {
  out << record_version << wave_record_version;
  io::write_container(out, current_.groups, write_group);
  out << current_.key << next_index_ << key_ << groups_done_ << current_index_;
}

void BugArriver::read(io::IStream& in) {
  // The waves were read from the data when the arriver was made; only an
  // edit since then reads them again.
  current_.groups.clear();
  groups_done_ = 0;
  current_index_ = 0;
  refresh_();
  std::int32_t version = 0;
  std::int32_t wave_version = 0;
  Wave wave;
  in >> version >> wave_version;
  io::read_sequence(in, wave.groups, read_group);
  // Records with a wave version below 2 hold one more number here; without reading it, each later
  // field would be taken from the wrong place.
  if (wave_version < 2) {
    std::int32_t ignored = 0;
    in >> ignored;
  }
  if (wave_version >= 1) in >> wave.key;
  std::int32_t next = 0;
  in >> next;
  std::string key;
  std::int32_t groups_done = 0;
  std::int32_t current_index = 0;
  if (version >= 2) in >> key >> groups_done >> current_index;
  // Everything was read into locals, so a record cut short changes neither the key nor the next
  // index.
  if (in.fail()) return;
  current_ = std::move(wave);
  next_index_ = next;
  key_ = std::move(key);
  groups_done_ = groups_done;
  current_index_ = current_index;
}

void write_bug_arriver(io::OStream& out, const BugArriver& arriver) { arriver.write(out); }
void read_bug_arriver(io::IStream& in, BugArriver& arriver) { arriver.read(in); }

}  // namespace orvan::velmora
