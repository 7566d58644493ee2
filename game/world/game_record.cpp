/*
 * Writes a Game as one run of fields and reads it back, accepting records from version 0 up to the
 * current one. Fields are found by their position, so write_game and read_game must keep the same
 * order, and read_game branches on the version wherever a field was added or moved. It checks the
 * stream after each part and turns a failure into a SavedGameError. Once the helper is in, it
 * rebuilds what follows from the stored fields, such as the catalogue, missing item prototypes and
 * marks, and it sets the location last.
 */
#include "game/world/game_record.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>

#include "game/economy/town.h"
#include "game/objects/helper.h"
#include "game/objects/quest_item.h"
#include "game/objects/weapon.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/record_checks.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

// Held in a function-local static, so it exists on first use even if another unit sets it during
// start-up. Empty until then, which read_game takes as off.
std::function<bool()>& debug_quests_source() {
  static std::function<bool()> source;
  return source;
}

// Decides only which error is given: version 8 is reported as newer than this game reads, version
// 1001 as a bad version.
constexpr std::int32_t max_plausible_version = 1000;

// A failed read only marks the stream, so several reads can be chained and covered by one call
// here. The name of the part goes into the error, followed in brackets by the refused value when a
// range or name check left one.
void check(io::IStream& in, const char* what) {
  if (!in.fail()) return;
  const std::string refused = take_refused_value();
  throw SavedGameError(std::string("Saved game: cannot read ") + what +
                       (refused.empty() ? std::string() : " (" + refused + ")"));
}

// A count kept per name (items of a kind, bug items): never negative.
void check_counts(io::IStream& in, const char* field,
                  const std::map<std::string, std::int32_t>& counts) {
  // Stops at the first refused count. It does not throw itself: the caller must follow with
  // check(), which raises the error.
  for (const auto& [name, count] : counts)
    if (!check_range(in, "game", field, count, 0, max_item_count)) return;
}

// A count of farms or towns: each record takes more than one byte, so a
// count beyond the bytes left is damage.
std::int32_t read_record_count(io::IStream& in, const char* what) {
  std::int32_t count = 0;
  io::read_int32(in, count);
  check(in, what);
  // The sign is tested before the cast, which would turn -1 into a huge unsigned number. Refusing
  // the count here also keeps a damaged one from driving the loops that make farms and towns.
  if (count < 0 || in.refuse_excess(static_cast<std::uint64_t>(count)))
    throw SavedGameError(std::string("Saved game: bad count of ") + what + ": " +
                         std::to_string(count));
  return count;
}

}  // namespace

// The source is asked at each load, so a change affects games read afterwards and not those
// already loaded. An empty function turns debugging off.
void set_debug_quests_source(std::function<bool()> source) {
  debug_quests_source() = std::move(source);
}

// A field added, dropped or moved here needs a higher game_record_version and a matching version
// branch in read_game; without them, existing records would be read out of step from that field
// on.
void write_game(io::OStream& out, const Game& game) {
  io::write_int32(out, game_record_version);
  io::write_shared(out, game.holder_);
  out << game.name_;
  game.location_.write(out);

  // Entries without a farm of their own are not written, so the count must use the same test as
  // the writing loop. With three entries of which one has no farm, 2 is written and two records
  // follow.
  std::int32_t farm_count = 0;
  for (const auto& [name, entry] : game.farms_) farm_count += entry.farm ? 1 : 0;
  io::write_int32(out, farm_count);
  for (const auto& [name, entry] : game.farms_)
    if (entry.farm) entry.farm->write(out);

  std::int32_t town_count = 0;
  for (const auto& [name, entry] : game.towns_) town_count += entry.town ? 1 : 0;
  io::write_int32(out, town_count);
  for (const auto& [name, entry] : game.towns_)
    if (entry.town) entry.town->write(out);

  write_inventory(out, game.inventory_);
  io::write_shared(out, game.weapon_);
  out << game.money_ << game.total_earned_ << game.day_ << game.experience_ << game.level_
      << game.points_;
  out << game.enabled_farms_ << game.enabled_towns_ << game.bug_items_left_ << game.spare_names_;
  game.skills_.write(out);
  game.skill_events_.write(out);
  out << game.marks_;
  game.hint_queue_.write(out);
  out << game.intro_shown_ << game.bug_items_total_;
  io::write_enum(out, game.difficulty_);
  out << game.queued_medals_;
  // Without a helper this flag is all that is written, so the reader needs it to know whether a
  // helper record follows.
  out << (game.helper_ != nullptr);
  if (game.helper_) game.helper_->write(out);
  game.quest_log_.write(out);
  out << game.special_money_ << game.special_total_earned_;
}

void read_game(io::IStream& in, Game& game) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  // Checked before the comparisons, since a record cut off here could leave version at its initial
  // 0 and pass for the oldest kind.
  check(in, "the version");
  // Far beyond any version this game had, the number is damage, not a newer game.
  if (version < 0 || version > max_plausible_version)
    throw SavedGameError("Saved game: bad version " + std::to_string(version));
  if (version > game_record_version)
    throw SavedGameError("Saved game of version " + std::to_string(version) +
                         " is newer than this game reads (" +
                         std::to_string(game_record_version) + ")");

  std::shared_ptr<GameHolder> holder;
  io::read_shared(in, holder);
  check(in, "the game holder");
  // A read can succeed and still give a null pointer, for instance when the stored class is
  // unknown, so check() alone does not cover this.
  if (!holder) throw SavedGameError("Saved game: no game holder");
  game.holder_ = holder;
  // Objects read below may ask their holder for the game.
  holder->set_game(&game);
  in >> game.name_;
  check(in, "the name");

  // From version 5 on the location stands here, ahead of the farms; older records have it after
  // the towns.
  if (version > 4) {
    LocationVisit location;
    location.read(in);
    check_name(in, "game", "location", location.name, true);
    check(in, "the location");
    // Only the record: the location's prices and editing follow once the
    // whole game has been read, so a failed load changes nothing of them.
    game.location_.name = location.name;
    game.location_.farm_visit = location.farm_visit;
    game.location_.town_visit = location.town_visit;
  }

  game.farms_.clear();
  const std::int32_t farm_count = read_record_count(in, "farms");
  for (std::int32_t i = 0; i < farm_count; ++i) {
    auto farm = std::make_shared<Farm>(&game);
    farm->read(in);
    check(in, "a farm");
    // Both members of the entry point to the same farm. The key comes from the farm's own record,
    // so of two farms with one name only the later would stay.
    game.farms_[farm->location_name()] = FarmEntry{farm, farm};
  }

  game.towns_.clear();
  const std::int32_t town_count = read_record_count(in, "towns");
  for (std::int32_t i = 0; i < town_count; ++i) {
    auto town = std::make_shared<SimpleTown>(&game);
    town->read(in);
    check(in, "a town");
    game.towns_[town->name()] = TownEntry{town, town};
  }

  if (version < 5) {
    // The old place of the location: a loaded game of that age starts on
    // the world map.
    LocationVisit discarded;
    // The values are dropped, but the bytes must still be consumed or the inventory would be read
    // from the wrong place.
    discarded.read(in);
    check(in, "the location");
  }

  read_inventory(in, game.inventory_);
  check(in, "the inventory");
  io::read_shared(in, game.weapon_);
  check(in, "the weapon");
  in >> game.money_;
  if (version > 0) in >> game.total_earned_;
  check(in, "the purse");
  // Older games could set a purse below zero from quest data: such a purse
  // reads as empty rather than losing the game.
  game.money_ = std::max(game.money_, std::int32_t{0});
  game.total_earned_ = std::max(game.total_earned_, std::int32_t{0});
  // The total earned is never left below the money held. Version 0 has no total, so a purse of 300
  // gives a total of 300, while a stored total of 500 stays.
  if (game.total_earned_ < game.money_) game.total_earned_ = game.money_;

  in >> game.day_ >> game.experience_ >> game.level_ >> game.points_;
  // The range checks only mark the stream as failed; the check() after them throws. Experience may
  // go up to INT32_MAX, so there only a negative value is refused.
  check_range(in, "game", "day", game.day_, 0, max_item_count);
  check_range(in, "game", "experience", game.experience_, 0, INT32_MAX);
  check_range(in, "game", "level", game.level_, 0, max_item_count);
  check_range(in, "game", "skill points", game.points_, 0, max_item_count);
  check(in, "the day and experience");
  // Cleared so that the result does not depend on what the game held before or on whether reading
  // a container replaces or appends.
  game.enabled_farms_.clear();
  game.enabled_towns_.clear();
  game.bug_items_left_.clear();
  game.spare_names_.clear();
  in >> game.enabled_farms_ >> game.enabled_towns_ >> game.bug_items_left_ >> game.spare_names_;
  check_counts(in, "bug items left", game.bug_items_left_);
  check(in, "the open locations");
  game.skills_.read(in);
  check(in, "the skills");
  game.skill_events_.read(in);
  check(in, "the skill events");
  game.marks_.clear();
  in >> game.marks_;
  check(in, "the marks");
  game.hint_queue_.read(in);
  check(in, "the hint queue");
  in >> game.intro_shown_;
  check(in, "the intro flag");

  game.bug_items_total_.clear();
  // Versions 0 and 1 have no totals: the map stays empty and the count check passes.
  if (version > 1) in >> game.bug_items_total_;
  check_counts(in, "bug items", game.bug_items_total_);
  check(in, "the bug items");
  if (version > 2) {
    // Read as a plain number and compared with the known values before the cast, so no other
    // number becomes a Difficult. Records before version 3 skip this and keep the difficulty the
    // game was made with.
    std::int32_t difficulty = 0;
    io::read_int32(in, difficulty);
    check(in, "the difficulty");
    if (difficulty != static_cast<std::int32_t>(Difficult::casual) &&
        difficulty != static_cast<std::int32_t>(Difficult::hardcore))
      throw SavedGameError("Saved game: unknown difficulty " + std::to_string(difficulty));
    game.set_difficulty(static_cast<Difficult>(difficulty));
  }
  game.queued_medals_.clear();
  if (version > 3) in >> game.queued_medals_;
  check(in, "the queued medals");

  game.helper_.reset();
  bool has_helper = false;
  in >> has_helper;
  check(in, "the helper flag");
  if (has_helper) {
    auto helper = std::make_shared<Helper>();
    helper->read(in);
    check(in, "the helper");
    game.helper_ = helper;
    // Needs the farms and the visit flag read above. Outside a farm visit the helper is given no
    // field here.
    if (game.location_.farm_visit) {
      if (std::shared_ptr<Farm> farm = game.current_farm()) helper->set_farm(&farm->helper_field());
    }
  }

  game.holder_->set_game(&game);
  game.item_catalogue_.load(game.holder_);
  // Only the names are used. A bug item the creator does not know gets a bare prototype that
  // carries just its name, so that the item can be found there.
  for (const auto& [name, count] : game.bug_items_left_) {
    (void)count;
    if (!game.item_creator_.has(name)) {
      QuestItem prototype;
      prototype.set_name(name);
      game.item_creator_.add_prototype(prototype);
    }
  }

  // The switch decides, not the record: a stored "debug" mark is removed when debugging is off,
  // and a missing one is added when it is on.
  const bool debug = debug_quests_source() && debug_quests_source()();
  if (debug) {
    game.set_mark("debug");
  } else {
    game.reset_mark("debug");
  }
  // Outside the version branch, so records too old to store a difficulty also get the mark of the
  // one they start with.
  game.set_mark(difficult_name(game.difficulty_));
  game.refresh_inventories();

  if (version > 5) {
    // Nothing since the helper has read from the stream, so it still stands at the quest log.
    game.quest_log_.read(in);
    check(in, "the quest log");
  }
  if (version > 6) {
    in >> game.special_money_ >> game.special_total_earned_;
    check(in, "the special purse");
    game.special_money_ = std::max(game.special_money_, std::int32_t{0});
    game.special_total_earned_ = std::max(game.special_total_earned_, std::int32_t{0});
  } else {
    game.special_money_ = 0;
    game.special_total_earned_ = 0;
  }
  game.apply_marks_by_day();
  game.bind_combos();
  // A copy, not a reference: the name and the two visit flags must not depend on what
  // set_location() does to game.location_. The flags are put back afterwards.
  const LocationVisit location = game.location_;
  game.set_location(location.name);
  game.location_.farm_visit = location.farm_visit;
  game.location_.town_visit = location.town_visit;
}

}  // namespace orvan::velmora
