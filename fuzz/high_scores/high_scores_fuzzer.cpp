// Reads the input as a high-score table file. A table never shows more than
// its rows, takes a new entry at a rank it can hold, and writes and reads
// back the same rows. As in the game, a table the reader refuses starts
// empty, and what is written is a whole file, trailer included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/quiet_log.h"
#include "game/world/high_scores.h"
#include "game/world/record_file.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace {

using orvan::velmora::ScoreEntry;
using orvan::velmora::ScoreTable;

std::string rows(const ScoreTable& table) {
  std::string out;
  for (const ScoreEntry& e : table.entries())
    out += e.name + ":" + std::to_string(e.days) + ":" + std::to_string(e.money) +
           (e.provisional ? "p;" : ";");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quiet_log();

  ScoreTable table;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!orvan::velmora::read_record_bytes(bytes, [&](orvan::io::IStream& in) { table.read(in); }))
    table = ScoreTable();
  if (table.size() > ScoreTable::default_max_entries) std::abort();

  ScoreEntry entry;
  entry.name = "new";
  entry.days = size > 0 ? data[0] : 0;
  entry.money = static_cast<std::int32_t>(size);
  const int rank = table.add(entry);
  if (rank < -1 || rank >= static_cast<int>(table.size())) std::abort();
  if (rank >= 0 && table.entry(static_cast<std::size_t>(rank)).name != "new") std::abort();
  if (table.size() > ScoreTable::default_max_entries) std::abort();

  const std::string written =
      orvan::velmora::record_file_bytes([&](orvan::io::OStream& out) { table.write(out); });
  ScoreTable again;
  if (!orvan::velmora::read_record_bytes(written,
                                         [&](orvan::io::IStream& in) { again.read(in); }) ||
      rows(again) != rows(table))
    std::abort();
  return 0;
}
