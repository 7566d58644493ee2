/*
 * Checks the ranking, the file format and the fallback to defaults of the score tables against
 * real files in a temporary folder. The fixture points the tables at that folder and at a small
 * document of default rows. Each test prepares a file or leaves it out, requests the table by key,
 * which triggers the load, and compares rows, ranks and file bytes. Expected bytes are put
 * together by hand here rather than by the table's own writer, so a change of layout shows up.
 */
#include "game/world/high_scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/world/game.h"
#include "game/world/record_trailer.h"
#include "libs/core/log_capture_test_support.h"
#include "libs/io/object_stream_test_support.h"
#include "platform/testing/temp_folder.h"

namespace orvan::velmora {
namespace {

using io::test::Bytes;
using Rows = std::vector<std::pair<int, int>>;  // (days, money), best first

// The byte-order mark is what makes the reader take the file as UTF-8.
const char* const defaults_xml =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<root>\n"
    "  <scores>\n"
    "    <adventure_casual>\n"
    "      <row name=\"Rosa\" days=\"18\" money=\"2400\"/>\n"
    "      <row name=\"Tom\" days=\"21\"/>\n"
    "      <row name=\"J\xc3\xa9r\xc3\xb4me\" days=\"12\" money=\"100\"/>\n"
    "      <row name=\"Lily\" days=\"18\" money=\"2400\"/>\n"
    "    </adventure_casual>\n"
    "  </scores>\n"
    "</root>\n";

// Binary mode keeps the bytes as they are on every platform. A file that cannot be opened reads as
// an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes are in the file before a table is loaded from it.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

Rows rows_of(const ScoreTable& table) {
  Rows rows;
  for (const ScoreEntry& entry : table.entries()) rows.emplace_back(entry.days, entry.money);
  return rows;
}

std::vector<std::string> names_of(const ScoreTable& table) {
  std::vector<std::string> names;
  for (const ScoreEntry& entry : table.entries()) names.push_back(entry.name);
  return names;
}

// The stored form of a table, built from the file layout.
std::string stored(const std::vector<ScoreEntry>& entries, bool announced_count = false) {
  Bytes bytes;
  bytes.header();
  // An extra word ahead of the real count; AFileIsReadAsStored expects the same rows with and
  // without it.
  if (announced_count) bytes.u32(0xFFFFFFFE);
  bytes.u32(static_cast<std::uint32_t>(entries.size()));
  for (const ScoreEntry& e : entries) {
    bytes.u32(0).u32(static_cast<std::uint32_t>(e.name.size())).text(e.name);
    bytes.u32(static_cast<std::uint32_t>(e.days)).u32(static_cast<std::uint32_t>(e.money));
    // Built with an explicit length, because a zero byte passed as a C string would end up as no
    // byte at all.
    bytes.text(std::string(1, e.provisional ? '\1' : '\0'));
  }
  return bytes;
}

// What the game writes: the stored form with the file's trailer.
std::string written(const std::vector<ScoreEntry>& entries) {
  std::string bytes = stored(entries);
  add_record_trailer(bytes);
  return bytes;
}

class HighScoresTest : public testing::Test {
 protected:
  // Tables and paths outlive a single test, so both are set afresh before each one.
  HighScoresTest() {
    reset_score_tables();
    write_file(folder / "default_scores_en.xml", defaults_xml);
    ScoreFiles files;
    files.table_path = [this](const std::string& key) { return folder / (key + ".hs"); };
    files.default_scores_path = [this] { return folder / "default_scores_en.xml"; };
    set_score_files(std::move(files));
  }
  // The installed functions capture this fixture and use its folder, so they are taken out before
  // the folder goes.
  ~HighScoresTest() override {
    reset_score_tables();
    set_score_files({});
  }

  // A table of the given rows, made through a file of them.
  ScoreTable& table_of(const Rows& rows, const std::string& key = "test_rows") {
    std::vector<ScoreEntry> entries;
    for (const auto& [days, money] : rows)
      entries.push_back({"p" + std::to_string(entries.size()), days, money, false});
    // The file has to be there before the request, since a key is loaded only once; for a key
    // already requested these rows would be ignored. The names p0, p1 and so on follow the given
    // order.
    write_file(folder / (key + ".hs"), stored(entries));
    return score_table(key);
  }

  platform::test_support::TempFolder folder{"high_scores"};
};

TEST_F(HighScoresTest, FewerDaysRankFirstThenMoreMoney) {
  const Rows base = {{10, 0}, {12, 500}, {12, 300}, {15, 0}};
  struct Case {
    int days, money, rank;
  };
  // Ties go behind the row they equal: (12, 300) lands at 3, after the held (12, 300), and (15, 0)
  // at 4, after the last row. With equal days money decides, so (12, 400) falls between 500 and
  // 300.
  const Case cases[] = {{12, 400, 2}, {12, 300, 3}, {12, 600, 1}, {9, 0, 0},
                        {10, 0, 1},   {15, 0, 4},   {16, 5, 4},   {10, 1, 0}};
  for (const Case& c : cases) {
    // Forgets the table of the previous case; without it the key would still answer with the row
    // added there.
    reset_score_tables();
    ScoreTable& table = table_of(base);
    ASSERT_EQ(rows_of(table), base);
    EXPECT_EQ(table.add({"new", c.days, c.money, false}), c.rank) << c.days << "," << c.money;
    EXPECT_EQ(table.entry(static_cast<std::size_t>(c.rank)).name, "new");
    EXPECT_EQ(table.size(), base.size() + 1);
  }
}

TEST_F(HighScoresTest, AnEmptyTableTakesItsFirstEntryAtRankZero) {
  // The key has neither a file nor a node in the defaults, so the table starts with no rows.
  ScoreTable& table = score_table("no_defaults_here");
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.add({"Ann", 30, 10, false}), 0);
  EXPECT_EQ(read_file(folder / "no_defaults_here.hs"), written({{"Ann", 30, 10, false}}));
}

TEST_F(HighScoresTest, AFullTableKeepsTenRows) {
  Rows ten;
  for (int i = 0; i < 10; ++i) ten.emplace_back(10 + 2 * i, 0);
  ScoreTable& table = table_of(ten);
  std::string before = read_file(table.path());
  EXPECT_EQ(table.add({"slow", 99, 0, false}), -1);
  EXPECT_EQ(rows_of(table), ten);
  // The prepared file had no trailer, and loading it did not rewrite it. The add saved it even
  // though the entry was turned away, so the same rows now carry one.
  add_record_trailer(before);
  EXPECT_EQ(read_file(table.path()), before);  // written again, the same rows

  // The rows have 10, 12, 14, 16, 18, 20 and more days; 19 goes before the 20 at index 5.
  EXPECT_EQ(table.add({"fifth", 19, 0, false}), 5);
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table.entry(5).name, "fifth");
  EXPECT_EQ(table.entries().back().days, 26);  // 28 was pushed out
  EXPECT_EQ(read_file(table.path()), written(table.entries()));
}

TEST_F(HighScoresTest, AProvisionalEntryIsReplacedByTheNextOfItsName) {
  write_file(folder / "mode_casual.hs",
             stored({{"Ann", 10, 0, true}, {"Bob", 12, 0, true}, {"Ann", 14, 0, false}}));
  ScoreTable& table = score_table("mode_casual");
  // Ann's provisional row of 10 days goes first, leaving Bob at 12 and Ann at 14, so 20 days ranks
  // at 2. Ann's 14 stays because it is not provisional, and Bob's row because the name differs.
  EXPECT_EQ(table.add({"Ann", 20, 0, false}), 2);
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"Bob", "Ann", "Ann"}));
  EXPECT_EQ(rows_of(table), (Rows{{12, 0}, {14, 0}, {20, 0}}));
}

TEST_F(HighScoresTest, AFileIsReadAsStored) {
  struct Case {
    std::string name;
    std::string bytes;
    Rows rows;
  };
  // Worst row first, so a load that sorted would be noticed.
  const std::vector<ScoreEntry> unsorted = {{"a", 30, 0, false}, {"b", 10, 5, true}};
  std::vector<ScoreEntry> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({"x", i, 0, false});
  Rows first_ten;
  for (int i = 0; i < 10; ++i) first_ten.emplace_back(i, 0);
  const Case cases[] = {
      {"not re-sorted", stored(unsorted), {{30, 0}, {10, 5}}},
      {"announced count", stored(unsorted, true), {{30, 0}, {10, 5}}},
      {"empty", stored({}), {}},
      {"longer than a table", stored(twelve), first_ten},
  };
  for (const Case& c : cases) {
    reset_score_tables();
    write_file(folder / "adventure_casual.hs", c.bytes);
    ScoreTable& table = score_table("adventure_casual");
    EXPECT_EQ(rows_of(table), c.rows) << c.name;
  }
}

TEST_F(HighScoresTest, AMissingOrDamagedFileGivesTheDefaultTable) {
  const std::string path = folder / "adventure_casual.hs";
  const std::string whole = stored({{"a", 30, 0, false}, {"b", 40, 5, false}});
  struct Case {
    std::string name;
    bool exists;
    std::string bytes;
  };
  // Three bytes off the end cut into the second row after the first has been read whole, so the
  // defaults must replace a partly filled table. The third case promises 1000 rows and holds none.
  const Case cases[] = {
      {"missing", false, ""},
      {"cut short", true, whole.substr(0, whole.size() - 3)},
      {"count beyond the bytes", true, stored({}).substr(0, 21) + Bytes().u32(1000).str()},
      {"not an object stream", true, "garbage bytes"},
  };
  for (const Case& c : cases) {
    reset_score_tables();
    // Clears what the previous case left, so a kept copy found later can only come from this one.
    // Removing a file that is not there is no error.
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".damaged");
    if (c.exists) write_file(path, c.bytes);
    // In place before the request, because the load does the logging.
    testing_support::CaptureSink log;
    ScoreTable& table = score_table("adventure_casual");
    // A second request finds the table already held, so it must not log the damage again.
    score_table("adventure_casual");
    // A damaged file is logged once, with its name; a missing one is no loss.
    const auto told = std::count_if(log.entries.begin(), log.entries.end(), [](const auto& entry) {
      return entry.text.find("adventure_casual.hs") != std::string::npos;
    });
    EXPECT_EQ(told, c.exists ? 1 : 0) << c.name;
    // The row without money is skipped; the name's accents are Latin-1 now.
    EXPECT_EQ(names_of(table), (std::vector<std::string>{"J\xe9r\xf4me", "Rosa", "Lily"})) << c.name;
    // Ranking puts the 12 days first although they come later in the document. The two rows of 18
    // days and 2400 money are equal and keep the document's order, Rosa before Lily.
    EXPECT_EQ(rows_of(table), (Rows{{12, 100}, {18, 2400}, {18, 2400}})) << c.name;
    EXPECT_EQ(read_file(path), written(table.entries())) << c.name;
    // The damaged bytes are kept beside the new file.
    EXPECT_EQ(std::filesystem::exists(path + ".damaged"), c.exists) << c.name;
    if (c.exists) {
      EXPECT_EQ(read_file(path + ".damaged"), c.bytes) << c.name;
    }
  }
}

TEST_F(HighScoresTest, AKeyWithoutDefaultsStartsEmpty) {
  ScoreTable& table = score_table("adventure_hardcore");
  EXPECT_EQ(table.size(), 0u);
  // The empty table is written out too, so the file exists after the first request.
  EXPECT_EQ(read_file(folder / "adventure_hardcore.hs"), written({}));
}

TEST_F(HighScoresTest, AKeyIsLoadedOnce) {
  ScoreTable& first = score_table("adventure_casual");
  // Changes the file behind the loaded table; a second load would show this single row instead of
  // the three defaults.
  write_file(folder / "adventure_casual.hs", stored({{"other", 1, 1, false}}));
  ScoreTable& second = score_table("adventure_casual");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.size(), 3u);
}

TEST_F(HighScoresTest, WithoutFilesATableLivesInMemoryOnly) {
  // Undoes the fixture's setup: with no path there is nothing to read or save, and with no
  // defaults the table starts empty, so Ann takes rank 0.
  set_score_files({});
  ScoreTable& table = score_table("adventure_casual");
  EXPECT_TRUE(table.path().empty());
  EXPECT_EQ(table.add({"Ann", 5, 0, false}), 0);
  EXPECT_FALSE(table.save());
  EXPECT_FALSE(std::filesystem::exists(folder / "adventure_casual.hs"));
}

TEST_F(HighScoresTest, AGamesKeyIsItsModeAndDifficulty) {
  Game game;
  // A newly made game contributes nothing before the separator, so the key starts with the
  // underscore.
  EXPECT_EQ(score_key(game), "_casual");
}

}  // namespace
}  // namespace orvan::velmora
