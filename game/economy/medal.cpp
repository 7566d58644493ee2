/*
 * Stores the player's medals, saves and loads them as a list of shared objects, and supplies the
 * ones a profile lacks. Each concrete medal has a factory, by which the loading code can make it
 * from its key, and an entry in kinds(), from which missing medals are made. Every kind writes its
 * own version, then the Medal part, then its own fields, and its read() mirrors that order. The
 * list functions are handed over as a set of operations while the program starts, so the profile
 * code can use them through that set.
 */
#include "game/economy/medal.h"

#include <algorithm>
#include <functional>

#include "game/world/user.h"
#include "libs/io/container_io.h"
#include "libs/io/factory.h"
#include "libs/io/refs_io.h"
#include "libs/io/stream_primitives.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t kind_version = 0;
constexpr std::int32_t medal_version = 0;
constexpr std::int32_t list_version = 0;
// No medal reference is shorter than its object's key.
constexpr std::int64_t smallest_medal_record = 4;
// Room reserved when the stream cannot tell how much is left.
constexpr std::uint32_t unknown_size_reserve = 16;

// Objects at file scope, so they come into being without a call from elsewhere. A new kind needs a
// factory here as well as an entry in kinds(): without the first a saved medal of it cannot be
// made on loading, without the second no profile is given one.
Factory<FastReactionMedal> fast_reaction_factory{FastReactionMedal::factory_name};
Factory<DontHitVegetationMedal> dont_hit_factory{DontHitVegetationMedal::factory_name};
Factory<DontDieVegetationMedal> dont_die_factory{DontDieVegetationMedal::factory_name};
Factory<BugKillMedal> bug_kill_factory{BugKillMedal::factory_name};
Factory<TargetClicksMedal> target_clicks_factory{TargetClicksMedal::factory_name};
Factory<GameCompleteMedal> game_complete_factory{GameCompleteMedal::factory_name};
Factory<GameWinMedal> game_win_factory{GameWinMedal::factory_name};
Factory<BouqetMedal> bouqet_factory{BouqetMedal::factory_name};
Factory<TradeMedal> trade_factory{TradeMedal::factory_name};
Factory<GatherProductMedal> gather_product_factory{GatherProductMedal::factory_name};
Factory<DragonMedal> dragon_factory{DragonMedal::factory_name};

// Pairs the name to look for in a list with the way to make a medal that is not found.
struct Kind {
  const char* name;
  std::function<MedalPtr()> make;
};

template <class T>
Kind kind() {
  return {T::kind_name, [] { return std::make_shared<T>(); }};
}

// The order in which a new profile receives its medals.
const std::vector<Kind>& kinds() {
  // Built at the first call, so code that runs during start-up gets a complete table too.
  static const std::vector<Kind> table = {
      kind<FastReactionMedal>(), kind<DontHitVegetationMedal>(), kind<TargetClicksMedal>(),
      kind<GameCompleteMedal>(), kind<DontDieVegetationMedal>(), kind<BugKillMedal>(),
      kind<GameWinMedal>(),      kind<BouqetMedal>(),            kind<TradeMedal>(),
      kind<GatherProductMedal>(), kind<DragonMedal>(),
  };
  return table;
}

}  // namespace

// --- Medal -----------------------------------------------------------------------------

void Medal::write(io::OStream& out) const {
  io::write_int32(out, medal_version);
  // The name is part of the record, so a loaded medal takes its name from the save and not from
  // its class.
  out << name_;
  io::write_int32(out, level_);
  io::write_bool(out, is_new_);
}

void Medal::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  io::read_string(in, name_);
  io::read_int32(in, level_);
  io::read_bool(in, is_new_);
}

std::string Medal::description_path() const {
  // The level picks the text: a medal named "a" at level 2 gives root/medals/@a_2.
  return "root/medals/@" + name_ + "_" + std::to_string(level_);
}

std::wstring Medal::description() const {
  const std::string path = description_path();
  if (tandel::Skin* skin = tandel::Skin::instance()) return skin->text(path);
  // A skin answers a missing text with its path; so does a run without one.
  return std::wstring(path.begin(), path.end());
}

void Medal::level_up() {
  ++level_;
  // Marks the medal as new at each level, not just the first.
  is_new_ = true;
}

// --- kinds -----------------------------------------------------------------------------

void CountingMedal::write(io::OStream& out) const {
  io::write_int32(out, kind_version);
  // The base part carries a version of its own, so two version numbers stand before the name.
  Medal::write(out);
  io::write_int32(out, counter_);
}

void CountingMedal::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  Medal::read(in);
  io::read_int32(in, counter_);
}

// The sum is made unsigned because signed overflow is undefined in C++. Adding 1 to 2147483647
// gives -2147483648, and a negative amount counts down.
void CountingMedal::add_to_count(std::int32_t amount) {
  // Wraps like the stored 32-bit counter rather than overflowing.
  counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter_) +
                                       static_cast<std::uint32_t>(amount));
}

void PlainMedal::write(io::OStream& out) const {
  io::write_int32(out, kind_version);
  Medal::write(out);
}

void PlainMedal::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  Medal::read(in);
}

void TargetClicksMedal::write(io::OStream& out) const {
  io::write_int32(out, kind_version);
  Medal::write(out);
  io::write_int32(out, hits_);
  io::write_bool(out, missed_);
}

void TargetClicksMedal::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  Medal::read(in);
  io::read_int32(in, hits_);
  io::read_bool(in, missed_);
}

// --- the list --------------------------------------------------------------------------

MedalPtr find_medal(const MedalList& medals, const std::string& name) {
  for (const MedalPtr& medal : medals) {
    // Empty pointers in the list are passed over; with two medals of one name the first is
    // returned.
    if (medal && medal->name() == name) return medal;
  }
  return nullptr;
}

// Adds to the end and leaves present medals in their places with their levels, so it can be called
// on a new profile as well as on a loaded one. A made medal must bear its kind's name, or the next
// call would not find it and would add another.
void fill_missing_medals(MedalList& medals) {
  for (const Kind& k : kinds()) {
    if (!find_medal(medals, k.name)) medals.push_back(k.make());
  }
}

const std::vector<std::string>& medal_kind_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Kind& k : kinds()) out.emplace_back(k.name);
    return out;
  }();
  // The list is made once and returned by reference; its order is that of kinds().
  return names;
}

io::OStream& write_medals(io::OStream& out, const MedalList& medals) {
  io::write_int32(out, list_version);
  if (!io::container_detail::write_count(out, medals.size())) return out;
  for (const MedalPtr& medal : medals) {
    io::write_shared(out, medal);
    // Stops at the first failure, leaving the failed state on the stream for the caller to see.
    if (out.fail()) break;
  }
  return out;
}

namespace {

void read_elements(io::IStream& in, MedalList& medals, std::uint32_t count) {
  const std::int64_t left = in.bytes_left();
  // The count comes from the stream and may be far too large, so the reserve is held to what the
  // remaining bytes could contain. With 100 bytes left and a count of 1000000, room for 25 is
  // reserved.
  const std::uint64_t room =
      left < 0 ? unknown_size_reserve : static_cast<std::uint64_t>(left / smallest_medal_record);
  medals.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, room)));
  // The count limits the records read, not the medals kept: skipped ones use up a turn, so the
  // list may end shorter than the count.
  for (std::uint32_t i = 0; i < count; ++i) {
    MedalPtr medal;
    io::read_shared(in, medal);
    if (in.fail()) break;
    // A medal of a class this program does not know reads as nothing.
    if (medal) medals.push_back(std::move(medal));
  }
}

}  // namespace

io::IStream& read_medals(io::IStream& in, MedalList& medals) {
  // Old medals go before anything is read, so a failed version or count leaves an empty list. A
  // failure further on leaves the medals read up to there.
  medals.clear();
  std::int32_t version = 0;
  io::read_int32(in, version);
  if (in.fail()) return in;
  std::uint32_t count = 0;
  if (!io::container_detail::read_count(in, count, true) || count == 0) return in;

  // A skipped medal is no failure of the list, even on a stream that
  // throws on losses: the loss is taken here and not reported.
  const io::Stream::State mask = in.exceptions();
  // True when a loss would throw and none was marked before this list. A loss from earlier reading
  // is not hidden, and a stream that does not throw keeps its loss mark.
  const bool quiet_loss = (mask & io::Stream::lossbit) != 0 &&
                          (in.rdstate() & io::Stream::lossbit) == 0;
  if (quiet_loss) in.exceptions(mask & ~io::Stream::lossbit);
  try {
    read_elements(in, medals, count);
  } catch (...) {
    // Restoring the mask over a failed state raises the stream's own failure.
    if (quiet_loss) in.exceptions(mask);
    throw;
  }
  if (quiet_loss) {
    // Clears the loss and keeps the other bits, such as the end of the stream. The mask comes back
    // last, because setting it while the loss is still marked would throw.
    const io::Stream::State kept = in.rdstate() & ~io::Stream::lossbit;
    in.clear();
    if (kept != io::Stream::goodbit) in.setstate(kept);
    in.exceptions(mask);
  }
  return in;
}

void install_medal_list_operations() {
  MedalListOperations operations;
  operations.write = [](io::OStream& out, const MedalList& medals) { write_medals(out, medals); };
  operations.read = [](io::IStream& in, MedalList& medals) { read_medals(in, medals); };
  operations.fill_missing = [](MedalList& medals) { fill_missing_medals(medals); };
  set_medal_list_operations(std::move(operations));
}

namespace {
// The initializer runs the installation when this object is set up; the comma expression makes the
// bool true whatever the call returns. Nothing reads the value, hence the attribute against the
// warning.
[[maybe_unused]] const bool medal_list_operations_installed = (install_medal_list_operations(), true);
}  // namespace

}  // namespace orvan::velmora
