/*
 * Keeps ranked score tables in memory and mirrors each one to its own file. A table comes into
 * being on the first request for its key: its file is read, or, failing that, default rows are
 * ranked in and written out at once. From then on each added entry goes through the same ranking
 * and is saved straight away. The installed paths and the loaded tables live in two process-wide
 * objects, so the paths must be set before the first request for a key.
 */
#include "game/world/high_scores.h"

#include <map>

#include "game/world/balance_tables.h"
#include "game/world/game.h"
#include "game/world/record_file.h"
#include "libs/config/xml_document.h"
#include "libs/core/log_channel.h"
#include "libs/core/text_conversion.h"
#include "libs/io/container_io.h"
#include "libs/io/file_system.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/damaged_file.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t high_scores_entry_version = 0;

// Built on first use, so code running during static initialization can already reach it.
ScoreFiles& score_files() {
  static ScoreFiles files;
  return files;
}

std::map<std::string, ScoreTable>& tables() {
  static std::map<std::string, ScoreTable> map;
  return map;
}

}  // namespace

// Affects later loads only: a table already loaded keeps the path it worked out then.
void set_score_files(ScoreFiles files) { score_files() = std::move(files); }

void ScoreTable::write(io::OStream& out) const {
  io::write_int32(out, static_cast<std::int32_t>(entries_.size()));
  for (const ScoreEntry& entry : entries_) {
    io::write_int32(out, high_scores_entry_version);
    out << entry.name;
    io::write_int32(out, entry.days);
    io::write_int32(out, entry.money);
    io::write_bool(out, entry.provisional);
    // The count is already out by now, so a failed write leaves fewer rows than announced.
    if (out.fail()) break;
  }
}

void ScoreTable::read(io::IStream& in) {
  entries_.clear();
  std::uint32_t count = 0;
  if (!io::container_detail::read_count(in, count, true)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    ScoreEntry entry;
    std::int32_t version = 0;
    io::read_int32(in, version);
    io::read_string(in, entry.name);
    io::read_int32(in, entry.days);
    io::read_int32(in, entry.money);
    io::read_bool(in, entry.provisional);
    // Checked before the row is kept, so a half-read entry never enters the table. Rows beyond the
    // maximum are still read, and a failure among them fails the stream too.
    if (in.fail()) break;
    // A longer stored table shows no more rows than any other.
    if (entries_.size() < static_cast<std::size_t>(max_entries_)) entries_.push_back(entry);
  }
}

void ScoreTable::load(const std::string& key) {
  const ScoreFiles& files = score_files();
  path_ = files.table_path ? files.table_path(key) : std::string();
  if (!path_.empty()) {
    const RecordRead result = read_record(path_, [this](io::IStream& in) { read(in); });
    if (result.ok) return;
    // The defaults are about to be written over a damaged file: keep its
    // bytes and say so, as for every other player file.
    if (!result.missing && path_exists(path_.c_str())) {
      default_error_channel.open_entry() << "Score table cannot be read: " << result.error << std::endl;
      properties::keep_damaged_copy(path_);
    }
  }
  // A read that failed midway may have left some rows behind; they must not mix with the defaults.
  entries_.clear();
  load_defaults_(key);
  save();
}

// Leaves the table empty when there is no path, no readable document or no node for the key;
// load() then saves that empty table.
void ScoreTable::load_defaults_(const std::string& key) {
  const ScoreFiles& files = score_files();
  if (!files.default_scores_path) return;
  tandel::xml::Document defaults;
  if (!defaults.load(files.default_scores_path())) return;
  tandel::xml::NodePtr node = defaults.find_node("root/scores/" + key);
  if (!node) return;
  for (const tandel::xml::NodePtr& row : node->children()) {
    const tandel::xml::Attribute* name = row->find_attribute("name");
    const tandel::xml::Attribute* days = row->find_attribute("days");
    const tandel::xml::Attribute* money = row->find_attribute("money");
    if (!name || !days || !money) continue;
    ScoreEntry entry;
    entry.name = to_narrow_string(name->value());
    entry.days = days->to_int();
    entry.money = money->to_int();
    // Ranked in one by one, so the document's order matters only between equal rows. Using insert_
    // rather than add leaves the saving to load(), once for all rows.
    insert_(entry);
  }
}

int ScoreTable::insert_(const ScoreEntry& entry) {
  // Removed before the rank is sought, so the returned rank does not count the row that went.
  std::erase_if(entries_, [&entry](const ScoreEntry& held) {
    return held.provisional && held.name == entry.name;
  });
  std::size_t rank = entries_.size();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const ScoreEntry& held = entries_[i];
    // Strict comparisons put a newcomer behind its equals: (12, 300) added to (12, 500), (12, 300)
    // gets rank 2.
    if (held.days > entry.days || (held.days == entry.days && held.money < entry.money)) {
      rank = i;
      break;
    }
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(rank), entry);
  const auto max = static_cast<std::size_t>(max_entries_);
  if (entries_.size() > max) entries_.resize(max);
  // In a full table of ten, an entry worse than all gets rank 10, is cut off by the resize and
  // answers -1.
  return rank < max ? static_cast<int>(rank) : -1;
}

int ScoreTable::add(const ScoreEntry& entry) {
  const int rank = insert_(entry);
  save();
  return rank;
}

bool ScoreTable::save() const {
  if (path_.empty()) return false;
  return write_record_file(path_, [this](io::OStream& out) { write(out); });
}

ScoreTable& score_table(const std::string& key) {
  auto found = tables().find(key);
  if (found != tables().end()) return found->second;
  // Map nodes do not move, so references handed out stay valid as other keys are added, until
  // reset_score_tables().
  ScoreTable& table = tables()[key];
  table.load(key);
  return table;
}

void reset_score_tables() { tables().clear(); }

std::string score_key(const Game& game) {
  return game.name() + "_" + difficult_name(game.difficulty());
}

}  // namespace orvan::velmora
