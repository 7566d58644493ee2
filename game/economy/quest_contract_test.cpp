/*
 * Pins down the rules of the quest tables and of the small readers beside them. The table tests
 * look operations up by name, then fill elements from the table entries and run them through a
 * real Quest and SubQuest, which checks the handler column against what the engine accepts. The
 * other tests feed hand-made input to the attribute checks, the list and count readers, the day
 * delays and the day lengths, mostly as rows of input and expected result.
 */
#include "game/economy/quest_contract.h"

#include <gtest/gtest.h>

#include <set>

#include "game/economy/quest.h"
#include "libs/config/xml_document.h"

namespace orvan::velmora {
namespace {

// The lookup must return the address of the very entry being walked, so a name listed twice in one
// table fails here: both entries cannot be the one found. It also needs each table to be the same
// object on every call.
TEST(QuestContractTest, NamesAreKnownOnceAndOnlyInTheirTable) {
  std::set<std::string_view> seen;
  for (const QuestOperation& action : quest_actions()) {
    EXPECT_TRUE(seen.insert(action.name).second) << action.name;
    EXPECT_EQ(find_quest_action(action.name), &action);
  }
  for (const QuestOperation& condition : quest_conditions())
    EXPECT_EQ(find_quest_condition(condition.name), &condition);

  struct Case {
    const char* name;
    bool action;
    bool condition;
  };
  // Names match exactly: "Remove_items" differs only in case and is in neither table, and the
  // empty name finds nothing.
  for (const Case& c :
       {Case{"remove_items", true, false}, Case{"day_delay", false, true},
        Case{"quest_status", false, true}, Case{"set_quest_status", true, false},
        Case{"add_dragon_medal3", true, false}, Case{"add_dragon_medal4", false, false},
        Case{"Remove_items", false, false}, Case{"", false, false}}) {
    EXPECT_EQ(find_quest_action(c.name) != nullptr, c.action) << c.name;
    EXPECT_EQ(find_quest_condition(c.name) != nullptr, c.condition) << c.name;
  }
  EXPECT_EQ(find_quest_action("next_sub_quest")->handler, QuestHandler::engine);
  EXPECT_EQ(find_quest_action("add_items")->handler, QuestHandler::manager);
}

// An element with every attribute its table entry names.
QuestElement filled(const QuestOperation& operation) {
  QuestElement element(std::string(operation.name));
  // Status needs a word; "1" serves the rest because it reads as text, as a one-name list or as a
  // count.
  for (const QuestAttribute& attribute : operation.attributes)
    element.set_attribute(std::string(attribute.name), attribute.name == "status" ? "done" : "1");
  return element;
}

// The engine carries out exactly the operations the table gives it; the
// rest go on to the game.
TEST(QuestContractTest, TheEngineHandlesWhatTheTableGivesIt) {
  Quest quest(nullptr, "q");
  quest.add_sub_quest(std::make_shared<SubQuest>(nullptr, "s"));
  SubQuest& sub_quest = *quest.find_sub_quest("s");
  QuestsEvents events;
  for (const QuestOperation& action : quest_actions()) {
    // Only the return value counts here, whether the engine took the action. All actions run on
    // one sub-quest, so each meets the state left by those before it.
    EXPECT_EQ(sub_quest.execute_own_action(events, filled(action)),
              action.handler == QuestHandler::engine)
        << action.name;
  }
  for (const QuestOperation& condition : quest_conditions()) {
    bool holds = false;
    EXPECT_EQ(quest.check_own_condition(filled(condition), holds),
              condition.handler == QuestHandler::engine)
        << condition.name;
  }
}

TEST(QuestContractTest, RequiredAndUnknownAttributes) {
  struct Case {
    QuestElement element;
    std::vector<std::string> missing;
    std::vector<std::string> unknown;
  };
  // The misspelt "cout" shows what the unknown list catches: "count" is optional, so nothing is
  // missing, and its default of 1 would apply instead of 5.
  const Case cases[] = {
      {QuestElement("set_ridges", {{"installed", "2"}}), {"not_installed"}, {}},
      {QuestElement("set_ridges", {{"installed", "2"}, {"not_installed", "1"}}), {}, {}},
      {QuestElement("add_quest_location", {{"quest_name", "q"}}), {"person", "location"}, {}},
      {QuestElement("add_quest", {{"quest_name", "q"}}), {}, {}},
      {QuestElement("add_items", {{"name", "money"}, {"cout", "5"}}), {}, {"cout"}},
      {QuestElement("disable_sub_quest"), {}, {}},
      {QuestElement("store_state", {{"name", "x"}}), {}, {"name"}},
  };
  for (const Case& c : cases) {
    const QuestOperation* operation = find_quest_action(c.element.name());
    ASSERT_NE(operation, nullptr) << c.element.name();
    EXPECT_EQ(missing_quest_attributes(*operation, c.element), c.missing) << c.element.name();
    EXPECT_EQ(unknown_quest_attributes(*operation, c.element), c.unknown) << c.element.name();
  }
  const QuestOperation& delay = *find_quest_condition("day_delay");
  EXPECT_EQ(missing_quest_attributes(delay, QuestElement("day_delay", {{"delay", "0"}})),
            std::vector<std::string>{"id"});
  EXPECT_EQ(delay.find_attribute("delay")->argument, QuestArgument::count);
}

TEST(QuestContractTest, ListsSkipTheBlanksAfterEachSeparator) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  // Only blanks after a separator go: "a ;b" keeps the one before it and gives "a ". A closing ';'
  // adds no name, but two in a row give an empty name between them, so users of a list can meet
  // "".
  for (const Case& c :
       {Case{"first; second;third", {"first", "second", "third"}}, Case{"one", {"one"}},
        Case{"", {}}, Case{"a;", {"a"}}, Case{"a;\t\n b", {"a", "b"}}, Case{"a ;b", {"a ", "b"}},
        Case{"a;;b", {"a", "", "b"}}}) {
    EXPECT_EQ(quest_names(QuestElement("enable_farm", {{"name", c.text}}), "name"), c.names)
        << c.text;
  }
  EXPECT_TRUE(quest_names(QuestElement("enable_farm"), "name").empty());
}

TEST(QuestContractTest, RemoveItemsTakesMoneyAndItemsNeverBelowZero) {
  const auto counts =
      quest_item_counts(QuestElement("remove_items", {{"name", "money; daisy"}, {"count", "5"}}));
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_TRUE(counts[0].is_money());
  EXPECT_EQ(counts[0].count, 5);
  EXPECT_EQ(counts[1].name, "daisy");
  EXPECT_FALSE(counts[1].is_money());
  EXPECT_EQ(counts[1].count, 5);

  struct Case {
    std::int32_t held;
    std::int32_t count;
    std::int32_t left;
  };
  // Taking 5 from 3 leaves 0, not -2. A negative count takes nothing: 4 with -3 stays 4 and does
  // not become 7.
  for (const Case& c : {Case{12, 5, 7}, Case{5, 5, 0}, Case{3, 5, 0}, Case{0, 5, 0}, Case{4, 0, 4},
                        Case{4, -3, 4}}) {
    EXPECT_EQ(left_after_taking(c.held, c.count), c.left) << c.held << " " << c.count;
  }
  const auto one = quest_item_counts(QuestElement("add_items", {{"name", "tulip"}}));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].count, 1);
}

TEST(QuestContractTest, DayDelayCountsFromItsFirstEvaluation) {
  QuestDayDelays delays;
  EXPECT_TRUE(delays.holds("now", 0, 7));
  EXPECT_FALSE(delays.holds("later", 2, 3));
  EXPECT_FALSE(delays.holds("later", 2, 4));
  // The first day that holds: 5 - 3 reaches the delay of 2, while day 4 gave only 1.
  EXPECT_TRUE(delays.holds("later", 2, 5));
  // The first day stays recorded: a later evaluation does not move it.
  EXPECT_TRUE(delays.holds("later", 2, 9));
  EXPECT_EQ(delays.recorded().at("later"), 3);
  EXPECT_FALSE(delays.holds("negative", 1, 0));
  // The call above recorded day 0, so this asks whether 0 - 0 >= -1.
  EXPECT_TRUE(delays.holds("negative", -1, 0));
}

TEST(QuestContractTest, DayLengthFromTheFarmElement) {
  struct Case {
    std::vector<std::pair<const char*, const wchar_t*>> attributes;
    DayLength expected;
    std::vector<float> days;  // current, then each following day
  };
  // Where both "time" and "min_time" are given the minimum wins, so time 50 with minimum 60 starts
  // at 60. In the second row 120 + 10 is held to 125. The empty row keeps 1, 2, 3, 4, and its next
  // day is 3 + 4 = 7 cut to the maximum 2, shorter than the current one.
  const Case cases[] = {
      {{{"time", L"120"}}, {120, 120, 120, 0}, {120, 120}},
      {{{"min_time", L"100"}, {"max_time", L"125"}, {"inc_time", L"10"}},
       {100, 125, 100, 10},
       {100, 110, 120, 125, 125}},
      {{{"min_time", L"90"}}, {90, 90, 90, 0}, {90, 90}},
      {{{"time", L"50"}, {"min_time", L"60"}, {"max_time", L"70"}, {"inc_time", L"5"}},
       {60, 70, 60, 5},
       {60, 65, 70, 70}},
      {{}, {1, 2, 3, 4}, {3, 2}},
  };
  for (const Case& c : cases) {
    tandel::xml::Node farm("farm");
    for (const auto& [name, value] : c.attributes)
      farm.attributes().insert(tandel::xml::Attribute(name, value));
    // Distinct non-zero values tell a field left alone from one set to 0, as growth is in the
    // "time" row.
    DayLength length{1, 2, 3, 4};
    read_day_length(farm, length);
    EXPECT_EQ(length.minimum, c.expected.minimum);
    EXPECT_EQ(length.maximum, c.expected.maximum);
    EXPECT_EQ(length.current, c.expected.current);
    EXPECT_EQ(length.growth, c.expected.growth);
    for (float day : c.days) {
      EXPECT_EQ(length.current, day);
      length.current = length.next();
    }
  }
}

}  // namespace
}  // namespace orvan::velmora
