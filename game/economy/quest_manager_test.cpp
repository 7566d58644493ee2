/*
 * Checks the manager against a town built from the test world's quests. Marks put into the world
 * make conditions hold: "gate" enables the quest gamma, "map" activates a further answer of
 * alpha/ask. The tests follow the holders through enabling and disabling, then the snapshot's idea
 * of a change, then the handlers. The last group writes a manager to bytes and reads it into a
 * second town, also from older, shortened and damaged records.
 */
#include "game/economy/quest_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "game/economy/town_test_support.h"

namespace orvan::velmora {
namespace {

using town_test::bytes_of;
using town_test::describe_holders;
using town_test::read_bytes;

// world is declared before town, so it is constructed first and destroyed last. manager refers
// into town and must follow it in the declarations.
class QuestManagerTest : public testing::Test {
 protected:
  SubQuest& sub(const std::string& quest, const std::string& name) {
    // Neither lookup is checked, so the names must exist in the world's quests.
    return *town.quests().find(quest)->find_sub_quest(name);
  }

  town_test::TownWorld world;
  Town town{nullptr, "vale"};
  QuestManager& manager = town.quest_manager();
};

TEST_F(QuestManagerTest, CheckingFillsTheHoldersOfEnabledQuests) {
  manager.check_quests();
  EXPECT_EQ(manager.enabled_quests(), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(manager.active_holders(), std::set<std::string>{"mayor"});
  EXPECT_EQ(describe_holders(town), "mayor: alpha/ask alpha/chat beta/b1\n");
  EXPECT_TRUE(manager.changed());

  // The mark lets gamma be enabled. The second check must append it without listing alpha and beta
  // again.
  world.marks.insert("gate");
  manager.check_quests();
  EXPECT_EQ(manager.enabled_quests(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(manager.active_holders(), (std::set<std::string>{"mayor", "smith"}));

  // Starts with a sub-quest of another holder to show that the result replaces the set instead of
  // adding to it.
  SubQuests offered{&sub("alpha", "ask")};
  EXPECT_TRUE(manager.sub_quests_of("smith", offered));
  EXPECT_EQ(offered, SubQuests{&sub("gamma", "g1")});
  // A holder that offers nothing returns false and must not clear the set passed in.
  EXPECT_FALSE(manager.sub_quests_of("nobody", offered));
  EXPECT_EQ(offered, SubQuests{&sub("gamma", "g1")}) << "left as it was";
}

// A giver's sub-quests come by quest, then name, whatever their addresses:
// here the addresses run against the names.
TEST(QuestManagerOrderTest, AGiversSubQuestsComeByQuestThenNameNotByAddress) {
  Quest quest_a(nullptr, "a");
  Quest quest_b(nullptr, "b");
  std::vector<std::unique_ptr<SubQuest>> made;
  std::vector<SubQuest*> by_address;
  for (int i = 0; i < 6; ++i) {
    made.push_back(std::make_unique<SubQuest>());
    by_address.push_back(made.back().get());
  }
  // Sorted from the highest address down, so a/x1 gets the highest and b/x3 the lowest.
  // std::greater<> gives a proper order even for pointers to unrelated objects, where a plain
  // comparison would not.
  std::sort(by_address.begin(), by_address.end(), std::greater<>());
  const char* names[] = {"x1", "x2", "x3"};
  for (std::size_t i = 0; i < by_address.size(); ++i) {
    by_address[i]->set_quest(i < 3 ? &quest_a : &quest_b);
    by_address[i]->set_name(names[i % 3]);
    by_address[i]->set_holder("mayor");
  }
  // Works without a town, because enabling a sub-quest touches just the manager's own sets.
  QuestManager manager(nullptr);
  // Walking backwards inserts b/x3 first, so the expected order agrees neither with the addresses
  // nor with the order of insertion.
  for (auto it = by_address.rbegin(); it != by_address.rend(); ++it) manager.on_sub_quest_enabled(**it);
  std::string order;
  for (const SubQuest* sub_quest : manager.holders().at("mayor"))
    order += sub_quest->quest()->name() + "/" + sub_quest->name() + " ";
  EXPECT_EQ(order, "a/x1 a/x2 a/x3 b/x1 b/x2 b/x3 ");
}

TEST_F(QuestManagerTest, AHolderStaysWhileOneOfItsSubQuestsIsActive) {
  manager.check_quests();
  // Lowers the changed flag that the check has raised; without this the last expectation would
  // fail.
  manager.remember_state();
  // The holder list expected after each step. The mayor goes with the last sub-quest, and the
  // repeated fifth step shows that disabling one again is harmless.
  const struct {
    const char* quest;
    const char* sub;
    const char* holders;
  } steps[] = {
      {"gamma", "g1", "mayor: alpha/ask alpha/chat beta/b1\n"},  // never active
      {"alpha", "ask", "mayor: alpha/chat beta/b1\n"},
      {"beta", "b1", "mayor: alpha/chat\n"},
      {"alpha", "chat", ""},
      {"alpha", "chat", ""},
  };
  for (const auto& step : steps) {
    manager.on_sub_quest_disabled(sub(step.quest, step.sub));
    EXPECT_EQ(describe_holders(town), step.holders) << step.quest << "/" << step.sub;
    // The set of active holders must lose the mayor in the same step as the holder map does.
    EXPECT_EQ(manager.active_holders().count("mayor"), std::string(step.holders).empty() ? 0u : 1u);
  }
  EXPECT_FALSE(manager.changed()) << "disabling is no change of its own";
}

TEST_F(QuestManagerTest, OpenedSubQuestsAreSeenPerHolder) {
  manager.check_quests();
  EXPECT_FALSE(manager.has_opened_sub_quest("mayor"));
  sub("beta", "b1").set_opened(true);
  EXPECT_TRUE(manager.has_opened_sub_quest("mayor"));
  EXPECT_FALSE(manager.has_opened_sub_quest("smith"));
}

TEST_F(QuestManagerTest, TheSnapshotNoticesNewlyActiveAnswersOnly) {
  manager.check_quests();
  manager.remember_state();
  EXPECT_FALSE(manager.changed());
  // alpha/chat causes this: its dialogue has no single question to compare, so differs() reports
  // it each time.
  EXPECT_TRUE(manager.state_changed()) << "a dialogue of two phrases always counts as changed";

  // Takes chat out of the holders, and with that out of the next snapshot; what remains can be
  // compared.
  manager.on_sub_quest_disabled(sub("alpha", "chat"));
  manager.remember_state();
  EXPECT_FALSE(manager.state_changed());
  EXPECT_EQ(manager.snapshot().at("alpha").at("ask").answers, (std::vector<bool>{false, true}));

  world.marks.insert("map");
  EXPECT_TRUE(manager.state_changed()) << "an answer became active";
  // Remembers the first answer as active, so that erasing the mark below is a step from active to
  // inactive.
  manager.remember_state();
  EXPECT_FALSE(manager.state_changed());
  world.marks.erase("map");
  EXPECT_FALSE(manager.state_changed()) << "an answer that stops being active is no change";

  town.quests().find("beta")->remove_sub_quest("b1");
  EXPECT_TRUE(manager.state_changed()) << "a remembered sub-quest is gone";
}

TEST_F(QuestManagerTest, EnablingAfterTheSnapshotIsAChange) {
  manager.check_quests();
  // Without this, chat alone would make state_changed() true and the test would prove nothing
  // about enabling.
  manager.on_sub_quest_disabled(sub("alpha", "chat"));
  manager.remember_state();
  // gamma is not in the snapshot; the change shows through the flag its enabling raises.
  world.marks.insert("gate");
  manager.check_quests();
  EXPECT_TRUE(manager.state_changed());
}

TEST_F(QuestManagerTest, ActionsAndConditionsGoToTheInstalledHandlers) {
  manager.execute_action(QuestElement("set_mark"));
  EXPECT_EQ(world.actions, std::vector<std::string>{"set_mark"});
  world.marks.insert("m");
  EXPECT_TRUE(manager.check_condition(QuestElement("have_mark", {{"mark", "m"}})));

  // Assigning nullptr empties the std::function. The handlers are static, so this holds for all
  // managers until others are installed.
  QuestManager::set_action_handler(nullptr);
  QuestManager::set_condition_handler(nullptr);
  manager.execute_action(QuestElement("set_mark"));
  // Still the one action from before: without a handler the second call is dropped.
  EXPECT_EQ(world.actions.size(), 1u);
  EXPECT_FALSE(manager.check_condition(QuestElement("have_mark", {{"mark", "m"}})));
}

// A town with the same quests file, its manager read from `bytes`.
struct ReadTown {
  explicit ReadTown(const std::string& bytes)
      : sound(read_bytes(bytes, [&](io::IStream& in) { town.quest_manager().read(in); })) {}
  // Must stay above sound: members are initialized in the order of declaration, and the
  // initializer of sound reads into this town.
  Town town{nullptr, "vale"};
  bool sound;
};

TEST_F(QuestManagerTest, TheRecordRebuildsHoldersByNameInTheReadingTown) {
  world.marks.insert("gate");
  manager.check_quests();
  manager.on_sub_quest_disabled(sub("alpha", "chat"));
  manager.remember_state();
  // Records day 5 under "wait", the value looked for after reading.
  manager.day_delays().holds("wait", 2, 5);
  manager.stored_state().stored = true;
  manager.stored_state().pests_key = "spring";
  manager.stored_state().kind_count = {1, 2, 3, 4, 5};
  manager.stored_state().well_level = 2;
  manager.stored_state().extra_names = {"x"};
  world.marks.insert("map");  // makes the snapshot out of date, and stays so
  const std::string bytes = bytes_of([&](io::OStream& out) { manager.write(out); });

  ReadTown back(bytes);
  ASSERT_TRUE(back.sound);
  QuestManager& read = back.town.quest_manager();
  // alpha/chat was disabled before writing, so it must not come back although the reading town has
  // it in its quests.
  EXPECT_EQ(describe_holders(back.town), "mayor: alpha/ask beta/b1\nsmith: gamma/g1\n");
  EXPECT_EQ(read.active_holders(), manager.active_holders());
  EXPECT_EQ(read.enabled_quests(), manager.enabled_quests());
  EXPECT_EQ(read.day_delays().recorded(), (std::map<std::string, std::int32_t>{{"wait", 5}}));
  EXPECT_EQ(read.changed(), manager.changed());
  // The answers as remembered, not as they stand now that "map" is set. Hence state_changed() is
  // true below although the changed flag is down.
  EXPECT_EQ(read.snapshot().at("alpha").at("ask").answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(read.stored_state(), manager.stored_state());
  EXPECT_TRUE(read.state_changed());
  // Writing the copy again must give the same bytes, which also covers fields that the checks
  // above do not name.
  EXPECT_EQ(bytes_of([&](io::OStream& out) { read.write(out); }), bytes);
}

TEST_F(QuestManagerTest, AnOlderRecordEndsAfterTheSnapshot) {
  manager.check_quests();
  const std::string state = bytes_of([&](io::OStream& out) { manager.stored_state().write(out); });
  std::string bytes = bytes_of([&](io::OStream& out) { manager.write(out); });
  // Sets the version to 0 and cuts off the stored state, which write() puts last. The substring
  // starts after the 4 version bytes and is shorter by the length of that state.
  bytes = std::string(4, '\0') + bytes.substr(4, bytes.size() - 4 - state.size());

  Town reading{nullptr, "vale"};
  // A value the record cannot supply: if it is still there afterwards, reading has left the stored
  // state alone.
  reading.quest_manager().stored_state().money = 77;
  ASSERT_TRUE(read_bytes(bytes, [&](io::IStream& in) { reading.quest_manager().read(in); }));
  EXPECT_EQ(describe_holders(reading), describe_holders(town));
  EXPECT_EQ(reading.quest_manager().stored_state().money, 77) << "kept";
}

TEST_F(QuestManagerTest, AnOlderStoredStateHasNoLaterSwitches) {
  QuestManager::StoredState state;
  state.buy_water_enabled = state.manual_work_enabled = true;
  state.money = 9;
  // Ahead of the two switches stand 4 bytes of version, 1 for stored, 16 for the four barrel and
  // box numbers and 2 flags, 23 in total. The copy therefore resumes at byte 25.
  std::string bytes = bytes_of([&](io::OStream& out) { state.write(out); });
  // Version 0 lacks the two switches that follow the first two.
  bytes = std::string(4, '\0') + bytes.substr(4, 1 + 16 + 2) + bytes.substr(4 + 1 + 16 + 2 + 2);
  QuestManager::StoredState back;
  ASSERT_TRUE(read_bytes(bytes, [&](io::IStream& in) { back.read(in); }));
  EXPECT_FALSE(back.buy_water_enabled);
  EXPECT_FALSE(back.manual_work_enabled);
  EXPECT_EQ(back.money, 9);
}

TEST_F(QuestManagerTest, ACutRecordFailsAndLeavesOnlyTheTownsOwnSubQuests) {
  world.marks.insert("gate");
  manager.check_quests();
  manager.remember_state();
  const std::string bytes = bytes_of([&](io::OStream& out) { manager.write(out); });
  // Tries each length short of the full record. Even the last byte is needed, so none of them may
  // read as sound.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    ReadTown back(bytes.substr(0, size));
    EXPECT_FALSE(back.sound) << size;
    const std::string holders = describe_holders(back.town);
    EXPECT_EQ(holders.find("foreign"), std::string::npos) << size;
    // Active holders are read before their sub-quests, so a cut can leave names without any.
    // read() must drop those even when it fails.
    for (const std::string& holder : back.town.quest_manager().active_holders())
      EXPECT_EQ(back.town.quest_manager().holders().count(holder), 1u) << size << " " << holder;
  }
}

TEST_F(QuestManagerTest, BadCountsAndVersionsFailTheRecord) {
  // Nothing was checked or enabled, so this record has no holders and the count at byte 8 is zero.
  const std::string good = bytes_of([&](io::OStream& out) { manager.write(out); });
  const struct {
    const char* what;
    // Bytes 0 to 3 hold the manager's version and 4 to 7 the zero after it; the holder count
    // starts at 8.
    std::size_t at;
    std::int32_t value;
  } cases[] = {
      {"newer version", 0, 2},
      {"negative version", 0, -1},
      {"holder count past the end", 8, 1000},
      {"negative holder count", 8, -5},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    // Overwrites four bytes in place, in the machine's own byte order, and leaves the length of
    // the record as it was.
    bytes.replace(c.at, 4, reinterpret_cast<const char*>(&c.value), 4);
    EXPECT_FALSE(ReadTown(bytes).sound) << c.what;
  }
}

}  // namespace
}  // namespace orvan::velmora
