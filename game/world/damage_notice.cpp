/*
 * Derives notices from the names of kept files and stores them between runs. Writer and reader
 * share the version number, the field order and the list of kept kinds, so these must change
 * together. Refused input is reported through the stream's failbit, which the caller has to check.
 */
#include "game/world/damage_notice.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {
namespace {

constexpr std::int32_t notices_version = 0;
// More than the game can have: a slot list holds a handful.
constexpr std::int32_t highest_slot = 1000;

// The kinds kept for the next run; a folder that cannot be written is
// looked at again at every start.
bool is_kept_kind(const std::string& kind) {
  // Used for both filtering on write and checking on read: taking a kind out makes files that
  // already contain it fail to read. "folder" is absent, so such notices last for one run only.
  constexpr std::array<std::string_view, 19> kinds = {
      "game",           "slot",           "slots",         "profile",       "profiles",
      "settings",       "settings_moved", "read_settings", "write",         "write_game",
      "write_profile",  "write_players",  "write_slots",   "write_scores",  "write_notices",
      "write_settings", "close_game",     "close_profile", "close_settings"};
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

DamageNotice damaged_game_notice(const std::string& kept) {
  DamageNotice notice{"game", std::filesystem::path(kept).filename().string(), {}, 0};
  constexpr std::string_view head = "slot_";
  const std::string& name = notice.file;
  if (!name.starts_with(head)) return notice;
  std::int32_t number = 0;
  std::size_t at = head.size();
  // Stopping once the number reaches highest_slot keeps a long row of digits from overflowing:
  // after 999 one more digit gives at least 9990 and ends the loop.
  for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && number < highest_slot; ++at)
    number = number * 10 + (name[at] - '0');
  // Only the five characters after the digits are compared, so endings such as ".damaged" may
  // follow. "slot_2.game.damaged" gives number 2 and slot 3; "slot_.game" has no digit and stays
  // "game".
  if (at == head.size() || name.compare(at, 5, ".game") != 0 || number >= highest_slot)
    return notice;
  notice.kind = "slot";
  notice.slot = number + 1;
  return notice;
}

void write_damage_notices(io::OStream& out, const std::vector<DamageNotice>& notices) {
  out << notices_version;
  // What is told of this run only (the display's fallbacks) is not kept.
  std::vector<DamageNotice> kept;
  std::copy_if(notices.begin(), notices.end(), std::back_inserter(kept),
               [](const DamageNotice& notice) { return is_kept_kind(notice.kind); });
  io::write_container(out, kept, [](io::OStream& s, const DamageNotice& notice) {
    s << notice.kind << notice.file << notice.reason << notice.slot;
  });
}

void read_damage_notices(io::IStream& in, std::vector<DamageNotice>& notices) {
  std::int32_t version = -1;
  in >> version;
  if (in.fail()) return;
  if (version != notices_version) return in.setstate(std::ios_base::failbit);
  io::read_sequence(in, notices, [](io::IStream& s, DamageNotice& notice) {
    s >> notice.kind >> notice.file >> notice.reason >> notice.slot;
    if (s.fail()) return;
    // A slot must be 1 to 1000 for kind "slot" and exactly 0 for the others, matching what
    // damaged_game_notice produces.
    const bool slot_fits = notice.kind == "slot" ? notice.slot > 0 && notice.slot <= highest_slot
                                                 : notice.slot == 0;
    if (!is_kept_kind(notice.kind) || !slot_fits) s.setstate(std::ios_base::failbit);
  });
}

}  // namespace orvan::velmora
