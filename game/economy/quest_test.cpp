/*
 * Drives the quest engine through its public calls and compares what it reports with exact
 * expected logs. A RecordingEvents takes the game's place and writes down each enabling,
 * disabling, action and condition that reaches it, so an empty log shows that the engine settled
 * the matter itself. The engine tests load a fixture or build quests in code, then check the log
 * along with status, detail and pending names. The collection tests cover renaming, removal and
 * the answer of open_all_locations_done.
 */
#include "game/economy/quest.h"

#include <gtest/gtest.h>

#include "game/economy/quest_test_support.h"
#include "game/economy/quests.h"

namespace orvan::velmora {
namespace {

using quest_test::RecordingEvents;
using Log = std::vector<std::string>;

TEST(QuestEngine, EnablesQuestsInNameOrderWithTheirPendingSubQuests) {
  Quests quests;
  ASSERT_TRUE(quests.load(quest_test::fixture("town_quests_utf8.xml")));
  RecordingEvents events;

  quests.check_quests(events);
  // alpha has no conditions; its list names a sub-quest it lacks ("ghost");
  // beta stops at its first condition; zeta's quest_status is the engine's.
  EXPECT_EQ(events.log, (Log{"quest alpha", "enable alpha/talk", "enable alpha/fetch",
                             "condition have_mark mark=gate"}));
  const auto alpha = quests.find("alpha");
  EXPECT_TRUE(alpha->is_enabled());
  // Enabling uses up the pending names, the unknown ghost included, while the configured list
  // stays whole.
  EXPECT_TRUE(alpha->pending_sub_quests().empty());
  EXPECT_EQ(alpha->configured_sub_quests(), (Log{"talk", "ghost", "fetch"}));

  events.log.clear();
  events.holding = {"have_mark mark=gate", "day_delay delay=2 id=gate_wait"};
  // Must come before the next check_quests, because quest_status is decided from the status the
  // quests have at that moment.
  alpha->set_status(quest_status_done);
  quests.check_quests(events);
  EXPECT_EQ(events.log,
            (Log{"condition have_mark mark=gate", "condition day_delay delay=2 id=gate_wait",
                 "quest beta", "enable beta/b1", "quest zeta", "enable zeta/z1"}));

  // Enabled quests are never looked at again, whatever their conditions say.
  events.log.clear();
  events.holding.clear();
  alpha->set_status(quest_status_none);
  quests.check_quests(events);
  EXPECT_TRUE(events.log.empty());
  EXPECT_TRUE(quests.find("zeta")->is_enabled());
}

TEST(QuestEngine, DecidesQuestStatusItself) {
  Quests quests;
  auto other = std::make_shared<Quest>(nullptr, "other");
  other->set_status(quest_status_done);
  // Both quests are built without a collection; add() links them to this one, which quest_status
  // needs to find another quest by name.
  quests.add(other);
  auto quest = std::make_shared<Quest>(nullptr, "asker");
  quests.add(quest);

  struct Case {
    QuestElement condition;
    bool handled;
    bool result;
  };
  // Status words are compared exactly, so Done does not match done. A quest that does not exist
  // gives false even for status none, and so does a condition lacking name or status, but all of
  // these still count as handled.
  const Case cases[] = {
      {QuestElement("quest_status", {{"name", "other"}, {"status", "done"}}), true, true},
      {QuestElement("quest_status", {{"name", "other"}, {"status", "none"}}), true, false},
      {QuestElement("quest_status", {{"name", "asker"}, {"status", "none"}}), true, true},
      {QuestElement("quest_status", {{"name", "missing"}, {"status", "none"}}), true, false},
      {QuestElement("quest_status", {{"name", "other"}}), true, false},
      {QuestElement("quest_status", {{"status", "done"}}), true, false},
      {QuestElement("quest_status", {{"name", "other"}, {"status", "Done"}}), true, false},
      {QuestElement("have_mark", {{"mark", "x"}}), false, false},
  };
  for (const Case& c : cases) {
    // Starts from the opposite of the expected answer, so a check that forgets to set result is
    // caught: where true is expected it begins as false.
    bool result = !c.result;
    EXPECT_EQ(quest->check_own_condition(c.condition, result), c.handled)
        << quest_test::describe(c.condition);
    if (c.handled) {
      EXPECT_EQ(result, c.result) << quest_test::describe(c.condition);
    }
  }

  // An undecidable quest_status keeps the quest disabled and reaches no one.
  quest->add_condition(QuestElement("quest_status", {{"name", "missing"}, {"status", "none"}}));
  RecordingEvents events;
  quest->check_enable(events);
  EXPECT_FALSE(quest->is_enabled());
  EXPECT_TRUE(events.log.empty());
}

TEST(QuestEngine, RunsItsOwnActionsOnTheRunningSubQuest) {
  // The statuses are raw numbers: 0 is quest_status_none and 1 is quest_status_done.
  struct Case {
    QuestElement action;
    std::int32_t status_before;
    bool handled;
    Log log;
    std::int32_t status_after;
    std::wstring detail;
    bool b_opened;
  };
  using E = QuestElement;
  // Each action runs on sub-quest a of quest q. Without a name attribute the sub-quest actions do
  // nothing, while an empty name in disable_sub_quest means the running one. next_sub_quest with
  // the unknown zz enables nothing yet still disables a. Setting done also disables a, setting
  // none does not, and an unknown word such as finished leaves the status at 1. add_items is not
  // the engine's own, so it comes back unhandled and unlogged.
  const Case cases[] = {
      {E("enable_sub_quest", {{"name", "b"}}), 0, true, {"enable q/b"}, 0, L"", false},
      {E("enable_sub_quest", {{"name", "zz"}}), 0, true, {}, 0, L"", false},
      {E("enable_sub_quest"), 0, true, {}, 0, L"", false},
      {E("disable_sub_quest", {{"name", ""}}), 0, true, {"disable q/a"}, 0, L"", false},
      {E("disable_sub_quest", {{"name", "b"}}), 0, true, {"disable q/b"}, 0, L"", false},
      {E("disable_sub_quest", {{"name", "zz"}}), 0, true, {}, 0, L"", false},
      {E("disable_sub_quest"), 0, true, {}, 0, L"", false},
      {E("next_sub_quest", {{"name", "b"}}), 0, true, {"enable q/b", "disable q/a"}, 0, L"", false},
      {E("next_sub_quest", {{"name", "zz"}}), 0, true, {"disable q/a"}, 0, L"", false},
      {E("next_sub_quest"), 0, true, {}, 0, L"", false},
      {E("open_next_sub_quest", {{"name", "b"}}),
       0,
       true,
       {"enable q/b", "disable q/a"},
       0,
       L"",
       true},
      {E("open_next_sub_quest", {{"name", "zz"}}), 0, true, {"disable q/a"}, 0, L"", false},
      {E("open_next_sub_quest"), 0, true, {}, 0, L"", false},
      {E("set_detail", {{"text", "Find \xe9t"}}), 0, true, {}, 0, L"Find \u00e9t", false},
      {E("set_detail"), 0, true, {}, 0, L"", false},
      {E("set_quest_status", {{"status", "done"}}), 0, true, {"disable q/a"}, 1, L"", false},
      {E("set_quest_status", {{"status", "none"}}), 1, true, {}, 0, L"", false},
      {E("set_quest_status", {{"status", "finished"}}), 1, true, {}, 1, L"", false},
      {E("set_quest_status"), 0, true, {}, 0, L"", false},
      {E("add_items", {{"name", "money"}}), 0, false, {}, 0, L"", false},
  };
  for (const Case& c : cases) {
    // A fresh quest for each row, since an action may change the status, the detail or b's opened
    // flag and so spoil the next row.
    Quest quest(nullptr, "q");
    quest.add_sub_quest(std::make_shared<SubQuest>(nullptr, "a"));
    quest.add_sub_quest(std::make_shared<SubQuest>(nullptr, "b"));
    quest.set_status(c.status_before);
    RecordingEvents events;
    const std::string what = quest_test::describe(c.action);
    EXPECT_EQ(quest.find_sub_quest("a")->execute_own_action(events, c.action), c.handled) << what;
    EXPECT_EQ(events.log, c.log) << what;
    EXPECT_EQ(quest.status(), c.status_after) << what;
    EXPECT_EQ(quest.detail(), c.detail) << what;
    EXPECT_EQ(quest.find_sub_quest("b")->is_opened(), c.b_opened) << what;
  }
}

TEST(QuestEngine, RunActionsGoesOnAfterDisablingTheRunningSubQuest) {
  Quest quest(nullptr, "q");
  auto a = std::make_shared<SubQuest>(nullptr, "a");
  // The order matters: done disables a first, yet the two later actions must still run. add_items
  // goes out through execute_action, while enable_sub_quest is handled inside and shows only as
  // its event.
  a->add_action(QuestElement("set_quest_status", {{"status", "done"}}));
  a->add_action(QuestElement("add_items", {{"name", "seed"}, {"count", "2"}}));
  a->add_action(QuestElement("enable_sub_quest", {{"name", "b"}}));
  quest.add_sub_quest(a);
  quest.add_sub_quest(std::make_shared<SubQuest>(nullptr, "b"));

  RecordingEvents events;
  a->run_actions(events);
  EXPECT_EQ(events.log, (Log{"disable q/a", "action add_items count=2 name=seed", "enable q/b"}));
  EXPECT_EQ(quest.status(), quest_status_done);
}

TEST(QuestEngine, ConfiguredNamesKeepTheirLastPlace) {
  Quest quest;
  // Adding a name again moves it to the end: a, then a b, then b a.
  for (const char* name : {"a", "b", "a"}) quest.add_enabled_sub_quest(name);
  EXPECT_EQ(quest.configured_sub_quests(), (Log{"b", "a"}));
  EXPECT_EQ(quest.pending_sub_quests(), (Log{"b", "a"}));
}

TEST(QuestEngine, MergeTakesStateAndKeepsPendingOnlyForTheSameList) {
  Quest old;
  old.add_enabled_sub_quest("a");
  old.add_enabled_sub_quest("b");
  old.set_status(quest_status_done);
  old.set_detail(L"old detail");
  RecordingEvents events;
  // With no conditions the quest is enabled at once, and its pending names are used up although no
  // sub-quests exist for them.
  old.check_enable(events);  // enabled, pending consumed
  ASSERT_TRUE(old.is_enabled());

  struct Case {
    Log configured;
    Log pending_after;
  };
  // The old quest has the list a b and nothing pending. An equal list takes over that empty
  // pending list. The list b a has the same names in another order and counts as different, so its
  // own names stay pending, as does the shorter a.
  const Case cases[] = {{{"a", "b"}, {}}, {{"b", "a"}, {"b", "a"}}, {{"a"}, {"a"}}};
  for (const Case& c : cases) {
    Quest fresh;
    for (const auto& name : c.configured) fresh.add_enabled_sub_quest(name);
    fresh.merge_state_from(old);
    EXPECT_EQ(fresh.pending_sub_quests(), c.pending_after);
    EXPECT_TRUE(fresh.is_enabled());
    EXPECT_EQ(fresh.status(), quest_status_done);
    // Unlike the status and the enabled flag, the old detail is not carried over.
    EXPECT_EQ(fresh.detail(), L"");
  }
}

TEST(QuestCollection, OpenAllLocationsDone) {
  struct Case {
    const char* name;
    std::int32_t status;
    bool with_list;
    bool done;
  };
  // Just one row is not done: the right name, status 0 and a configured list. Changing any one of
  // the three makes the answer true.
  const Case cases[] = {{"other", 0, true, true},
                        {"open_all_locations", 0, true, false},
                        {"open_all_locations", 1, true, true},
                        {"open_all_locations", 0, false, true}};
  for (const Case& c : cases) {
    Quests quests;
    auto quest = std::make_shared<Quest>(nullptr, c.name);
    quest->set_status(c.status);
    if (c.with_list) quest->add_enabled_sub_quest("s");
    quests.add(quest);
    EXPECT_EQ(quests.open_all_locations_done(), c.done) << c.name << ' ' << c.status;
  }
  EXPECT_TRUE(Quests().open_all_locations_done());
}

TEST(QuestCollection, RenameMovesTheQuestUnderItsNewName) {
  Quests quests;
  quests.add(std::make_shared<Quest>(nullptr, "a"));
  quests.add(std::make_shared<Quest>(nullptr, "b"));
  // Held here so that the test can compare pointers and go on using the quest after the collection
  // has dropped it.
  const auto a = quests.find("a");

  // Neither call may change anything: the first keeps the name, the second finds no quest to move.
  quests.rename("a", "a");
  quests.rename("missing", "c");
  EXPECT_EQ(quest_test::describe(quests).find("quest c"), std::string::npos);

  quests.rename("a", "b");  // replaces the quest that had the name
  EXPECT_EQ(quests.find("b"), a);
  EXPECT_EQ(a->name(), "b");
  EXPECT_EQ(quests.find("a"), nullptr);
  EXPECT_EQ(quests.quests().size(), 1u);

  a->add_sub_quest(std::make_shared<SubQuest>(nullptr, "s"));
  // A sub-quest's rename has to change both the key it is found under and its own name.
  a->rename_sub_quest("s", "t");
  ASSERT_NE(a->find_sub_quest("t"), nullptr);
  EXPECT_EQ(a->find_sub_quest("t")->name(), "t");
  EXPECT_EQ(a->find_sub_quest("s"), nullptr);
  quests.remove("b");
  EXPECT_TRUE(quests.empty());
}

}  // namespace
}  // namespace orvan::velmora
