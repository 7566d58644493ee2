#pragma once
// The summaries of the save slots that the load and save screens show,
// stored as "slots.dat".

#include <cstdint>
#include <vector>

#include "game/world/balance_tables.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

struct SaveSlotInfo {
  Difficult difficulty = Difficult::casual;
  std::int32_t day = 0;
  // The save file's last-write time as a file time (100 ns steps since 1601).
  std::uint32_t time_low = 0;
  std::uint32_t time_high = 0;
  // The CRC-32 of the save file's bytes, which a time alone cannot tell
  // apart on a disk that keeps whole seconds; a record of an older list
  // has none.
  std::uint32_t file_sum = 0;
  bool has_sum = false;

  // Never saved.
  bool is_empty() const { return time_high == 0; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);
};

class SavedSlots {
 public:
  static constexpr int initial_count = 5;

  // Five empty slots.
  SavedSlots();

  int slot_count() const { return static_cast<int>(slots_.size()); }
  // The index must be below slot_count().
  SaveSlotInfo& slot(int index) { return slots_.at(index); }
  const SaveSlotInfo& slot(int index) const { return slots_.at(index); }
  bool has_saved_slot() const;
  // Adds empty slots up to `count`.
  void ensure_count(int count);

  void write(io::OStream& out) const;
  // Keeps the records read before a failure; a short list stays short.
  void read(io::IStream& in);

 private:
  std::vector<SaveSlotInfo> slots_;
};

}  // namespace orvan::velmora
