/*
 * Stores the save slot summaries as a version, a count and one record per slot, each with a
 * version of its own. Reading also takes records without a file sum and a count announced by -2.
 * The first damaged record ends the list, and those before it are kept.
 */
#include "game/world/saved_slots.h"

#include <algorithm>

#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

// 1: the save file's sum follows its time.
constexpr std::int32_t slot_record_version = 1;

}  // namespace

void SaveSlotInfo::write(io::OStream& out) const {
  out << slot_record_version << difficulty << day << time_low << time_high << file_sum;
}

// The level is checked as a number before it becomes a Difficult. A failure can leave other fields
// already changed, so SavedSlots::read() drops such a slot.
void SaveSlotInfo::read(io::IStream& in) {
  std::int32_t version = 0;
  std::int32_t level = 0;
  in >> version >> level >> day >> time_low >> time_high;
  if (in.fail()) return;
  has_sum = version > 0;
  file_sum = 0;
  if (has_sum) in >> file_sum;
  if (in.fail()) return;
  // Only values the game writes: a record that says otherwise is damage.
  if (version < 0 || version > slot_record_version || day < 0 ||
      (level != static_cast<std::int32_t>(Difficult::casual) &&
       level != static_cast<std::int32_t>(Difficult::hardcore)))
    return in.setstate(std::ios_base::failbit);
  difficulty = static_cast<Difficult>(level);
}

SavedSlots::SavedSlots() : slots_(initial_count) {}

// Grows only: a smaller count leaves the list as it is.
void SavedSlots::ensure_count(int count) {
  if (slot_count() < count) slots_.resize(static_cast<std::size_t>(count));
}

bool SavedSlots::has_saved_slot() const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [](const SaveSlotInfo& s) { return !s.is_empty(); });
}

void SavedSlots::write(io::OStream& out) const {
  out << std::int32_t{0} << static_cast<std::int32_t>(slots_.size());
  for (const SaveSlotInfo& slot : slots_) slot.write(out);
}

void SavedSlots::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version;
  slots_.clear();
  std::int32_t count = 0;
  in >> count;
  // After -2 the real count follows. Any other negative count gives an empty list, since the loop
  // never runs.
  if (count == -2) in >> count;
  // Records are appended as they come: a false count costs nothing.
  for (std::int32_t i = 0; i < count && !in.fail(); ++i) {
    SaveSlotInfo slot;
    slot.read(in);
    if (!in.fail()) slots_.push_back(slot);
  }
}

}  // namespace orvan::velmora
