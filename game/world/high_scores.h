#pragma once
// High-score tables: one per game mode and difficulty ("adventure_casual"),
// kept in "<key>.hs" in the profiles folder and shared by all profiles. A
// table without a readable file starts from the default entries of the
// game's data. Fewer days rank first, then more money.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Game;

struct ScoreEntry {
  std::string name;
  std::int32_t days = -1;
  std::int32_t money = 0;
  // Replaced by a later entry of the same name; the game itself enters none.
  bool provisional = false;
};

// Where the tables' files are: the application installs its data paths.
// Without them a table has no file and starts empty.
struct ScoreFiles {
  // The ".hs" file of a key.
  std::function<std::string(const std::string& key)> table_path;
  // The XML file of the default tables.
  std::function<std::string()> default_scores_path;
};
void set_score_files(ScoreFiles files);

class ScoreTable {
 public:
  static constexpr std::int32_t default_max_entries = 10;

  // Reads the key's file; a missing or damaged one (a damaged file is kept
  // aside first) gives the default table, which is written at once.
  void load(const std::string& key);
  // Inserts the entry in rank order and saves; answers its rank (0 best),
  // -1 when it did not make the table.
  int add(const ScoreEntry& entry);
  // Replaces the file through a temporary file; nothing without a path.
  bool save() const;

  std::size_t size() const { return entries_.size(); }
  const ScoreEntry& entry(std::size_t index) const { return entries_.at(index); }
  const std::vector<ScoreEntry>& entries() const { return entries_; }
  const std::string& path() const { return path_; }

  // The file's content after the stream header.
  void write(io::OStream& out) const;
  // Stops at the first failure, keeping at most the table's maximum.
  void read(io::IStream& in);

 private:
  int insert_(const ScoreEntry& entry);
  void load_defaults_(const std::string& key);

  std::vector<ScoreEntry> entries_;
  std::int32_t max_entries_ = default_max_entries;
  std::string path_;
};

// The table of a key, made and loaded on the first request and kept for
// the run.
ScoreTable& score_table(const std::string& key);
// Forgets every table (tests).
void reset_score_tables();

// The game's name, "_" and its difficulty's name.
std::string score_key(const Game& game);

}  // namespace orvan::velmora
