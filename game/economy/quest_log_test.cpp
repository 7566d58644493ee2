/*
 * Checks the quest log in memory and as a stored record. The first tests run the log's operations
 * directly and look at the resulting entry and at the updated flag, which they lower beforehand
 * where an earlier call has raised it. The DoneQuests fixture pairs a log with a set of quests to
 * show which entries a town drops. The record tests write to a byte string and read it into
 * another log, including older versions and records cut short.
 */
#include "game/economy/quest_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/economy/quests.h"
#include "game/economy/town_test_support.h"

namespace orvan::velmora {
namespace {

using town_test::bytes_of;
using town_test::read_bytes;

TEST(QuestLogTest, AddingAQuestReplacesTheEntryAndItsTasks) {
  QuestLog log;
  log.add_task_count("t/q", "daisy", 5);
  // Lowered because add_task_count has raised it; the check below then tests add_quest alone.
  log.set_updated(false);
  log.add_quest("t/q", "mayor", L"Title", "q", "t");
  EXPECT_TRUE(log.is_updated());
  EXPECT_EQ(*log.find("t/q"), (QuestLogEntry{"mayor", {}, L"Title", "q", "t"}));
}

TEST(QuestLogTest, EachOperationMakesAMissingEntryAndSetsTheFlagOrNot) {
  // set_title is the one case that leaves the flag down. The key "k" has no entry beforehand, so
  // the fields an operation does not set must come out empty.
  const struct {
    const char* what;
    std::function<void(QuestLog&)> run;
    bool updated;
    QuestLogEntry entry;
  } cases[] = {
      {"set_title", [](QuestLog& l) { l.set_title("k", L"T"); }, false, {"", {}, L"T", "", ""}},
      {"add_task", [](QuestLog& l) { l.add_task("k", "rose"); }, true,
       {"", {{"rose", false, 0}}, L"", "", ""}},
      {"add_task_count", [](QuestLog& l) { l.add_task_count("k", "rose", 3); }, true,
       {"", {{"rose", true, 3}}, L"", "", ""}},
      {"remove_all_tasks", [](QuestLog& l) { l.remove_all_tasks("k"); }, true, {}},
      {"set_person", [](QuestLog& l) { l.set_person("k", "tom"); }, true,
       {"tom", {}, L"", "", ""}},
  };
  for (const auto& c : cases) {
    QuestLog log;
    c.run(log);
    EXPECT_EQ(log.is_updated(), c.updated) << c.what;
    // Stops the test here on a missing entry, since the next line dereferences the result.
    ASSERT_NE(log.find("k"), nullptr) << c.what;
    EXPECT_EQ(*log.find("k"), c.entry) << c.what;
  }
}

TEST(QuestLogTest, TasksKeepTheirOrderAndClearingDropsEverything) {
  QuestLog log;
  log.add_task("k", "a");
  log.add_task_count("k", "b", 2);
  EXPECT_EQ(log.find("k")->tasks, (std::vector<QuestLogTask>{{"a", false, 0}, {"b", true, 2}}));
  log.remove_all_tasks("k");
  EXPECT_TRUE(log.find("k")->tasks.empty());

  log.set_updated(false);
  // Neither removing an entry nor asking for a missing one raises the flag, whereas clear() below
  // does.
  log.remove("k");
  log.remove("missing");
  EXPECT_TRUE(log.entries().empty());
  EXPECT_FALSE(log.is_updated());
  log.add_task("k", "a");
  log.set_updated(false);
  log.clear();
  EXPECT_TRUE(log.entries().empty());
  EXPECT_TRUE(log.is_updated());
}

// Supplies quests of a chosen status next to a log. The two are linked by quest name and location
// alone, so a test can file entries for quests that do not exist.
class DoneQuests : public testing::Test {
 protected:
  void add(const std::string& name, std::int32_t status) {
    auto quest = std::make_shared<Quest>(&quests, name);
    quest->set_status(status);
    quests.add(quest);
  }
  Quests quests;
  QuestLog log;
};

TEST_F(DoneQuests, OneFinishedEntryOfTheTownGoesPerCallSmallerKeyFirst) {
  add("a", quest_status_done);
  add("b", quest_status_done);
  add("c", quest_status_none);
  log.add_quest("t/b", "", L"", "b", "t");
  log.add_quest("t/a", "", L"", "a", "t");
  log.add_quest("t/c", "", L"", "c", "t");
  log.add_quest("u/a", "", L"", "a", "u");  // another town
  log.add_quest("t/z", "", L"", "z", "t");  // a quest this town does not have
  log.set_updated(false);

  // The first call drops "t/a" and the second "t/b", although "t/b" was added first. The third
  // finds nothing: "c" is not done, "z" is unknown and "u/a" belongs to town "u".
  const std::vector<std::vector<std::string>> left = {
      {"t/b", "t/c", "t/z", "u/a"},
      {"t/c", "t/z", "u/a"},
      {"t/c", "t/z", "u/a"},
  };
  for (const auto& expected : left) {
    log.remove_done_quest(quests, "t");
    std::vector<std::string> keys;
    for (const auto& [key, entry] : log.entries()) keys.push_back(key);
    EXPECT_EQ(keys, expected);
  }
  // The flag was lowered before the calls, so dropping finished quests does not report an update.
  EXPECT_FALSE(log.is_updated());
}

// "odd key" sorts before "t/b" and does not match its own fields. The entry's location and quest
// name decide the match, so the first call drops it and the second drops "t/b".
TEST_F(DoneQuests, AnEntryFiledUnderAnotherKeyDoesNotHoldTheOthersBack) {
  add("a", quest_status_done);
  add("b", quest_status_done);
  log.add_quest("odd key", "", L"", "a", "t");
  log.add_quest("t/b", "", L"", "b", "t");
  log.remove_done_quest(quests, "t");
  log.remove_done_quest(quests, "t");
  EXPECT_TRUE(log.entries().empty());
}

TEST(QuestLogRecord, WritesAndReadsBack) {
  QuestLog log;
  log.add_quest("t/q", "mayor", L"Ягоды", "q", "t");
  log.add_task("t/q", "a");
  log.add_task_count("t/q", "b", -3);
  // Makes an entry whose fields are all empty, which must survive the round trip too.
  log.set_title("x", L"");
  const std::string bytes = bytes_of([&](io::OStream& out) { log.write(out); });

  QuestLog back;
  // This entry must be gone after reading. The flag is lowered next, so that the true value at the
  // end can come from the record alone.
  back.add_task("stale", "s");
  back.set_updated(false);
  ASSERT_TRUE(read_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_EQ(back.entries(), log.entries());
  EXPECT_TRUE(back.is_updated());
}

// An entry record of the given version: version 0 has neither quest name
// nor location, version 1 no location.
void write_entry(io::OStream& out, std::int32_t version) {
  // After the person comes a task count of 1; the next four values read back as the task {"rose",
  // true, 4}.
  out << version << std::string("mayor") << std::int32_t{1};
  out << std::int32_t{0} << std::int32_t{4} << std::string("rose") << true;
  out << std::wstring(L"Roses");
  if (version >= 1) out << std::string("q");
  if (version >= 2) out << std::string("t");
}

TEST(QuestLogRecord, OlderRecordsRead) {
  const struct {
    std::int32_t log_version;
    std::int32_t entry_version;
    QuestLogEntry entry;
    bool updated;
  } cases[] = {
      {0, 0, {"mayor", {{"rose", true, 4}}, L"Roses", "", ""}, false},
      {1, 1, {"mayor", {{"rose", true, 4}}, L"Roses", "q", ""}, true},
      {1, 2, {"mayor", {{"rose", true, 4}}, L"Roses", "q", "t"}, true},
  };
  for (const auto& c : cases) {
    const std::string bytes = bytes_of([&](io::OStream& out) {
      out << c.log_version << std::int32_t{1} << std::string("t/q");
      write_entry(out, c.entry_version);
      // A version 0 log ends after its entries, without the flag.
      if (c.log_version >= 1) out << true;
    });
    QuestLog log;
    // Raised so that the version 0 case shows reading lowers the flag when the record holds none.
    log.set_updated(true);
    ASSERT_TRUE(read_bytes(bytes, [&](io::IStream& in) { log.read(in); })) << c.entry_version;
    ASSERT_NE(log.find("t/q"), nullptr);
    EXPECT_EQ(*log.find("t/q"), c.entry) << c.entry_version;
    EXPECT_EQ(log.is_updated(), c.updated) << c.log_version;
  }
}

// Version 1 entries read back with an empty location. The key "t/q" and the finished quest "q" do
// not make up for that, because the location field is compared with "t".
TEST(QuestLogRecord, EntriesWithoutALocationAreNeverRemovedAsDone) {
  const std::string bytes = bytes_of([&](io::OStream& out) {
    out << std::int32_t{1} << std::int32_t{1} << std::string("t/q");
    write_entry(out, 1);
    out << false;
  });
  QuestLog log;
  ASSERT_TRUE(read_bytes(bytes, [&](io::IStream& in) { log.read(in); }));
  Quests quests;
  auto quest = std::make_shared<Quest>(&quests, "q");
  quest->set_status(quest_status_done);
  quests.add(quest);
  log.remove_done_quest(quests, "t");
  EXPECT_EQ(log.entries().size(), 1u);
}

TEST(QuestLogRecord, ACutRecordKeepsTheEntriesReadBeforeTheCut) {
  QuestLog log;
  log.add_quest("a/1", "p", L"one", "1", "a");
  log.add_quest("b/2", "p", L"two", "2", "b");
  const std::string bytes = bytes_of([&](io::OStream& out) { log.write(out); });
  const std::string first_entry_end =
      bytes_of([&](io::OStream& out) {
        // Repeats the head of the full record, including its count of 2, so the length of this
        // string is the offset at which the first entry ends.
        out << std::int32_t{1} << std::int32_t{2} << std::string("a/1");
        log.find("a/1")->write(out);
      });
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    QuestLog back;
    EXPECT_FALSE(read_bytes(bytes.substr(0, size), [&](io::IStream& in) { back.read(in); }));
    // The last byte is the flag. A cut that loses just this byte still leaves both entries; a
    // shorter one leaves the first entry if its end was reached, otherwise none.
    const std::size_t whole = size >= bytes.size() - 1 ? 2 : size >= first_entry_end.size() ? 1 : 0;
    EXPECT_EQ(back.entries().size(), whole) << size;
    EXPECT_FALSE(back.is_updated());
  }
}

}  // namespace
}  // namespace orvan::velmora
