/*
 * Checks the quest conditions through a test world whose money, items, marks, day and debug
 * switches are set directly. Most tests change one of these and ask again. The delay test also
 * writes the manager to bytes and reads it into a second world, because the recorded days must
 * outlast a saved game.
 */
#include "game/economy/quest_conditions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/economy/quest_world_test_support.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"

namespace orvan::velmora {
namespace {

using quest_test::QuestWorld;

// Holding exactly the count is enough. A count of "many" reads as 0, so it holds, while an unknown
// item fails even for 0.
TEST(QuestConditionsTest, HaveItemsCountsMoneyAndCatalogueItems) {
  // {name, count, holds} with 10 money and 2 roses held.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"money", "10", true},  {"money", "11", false}, {"money", "0", true},
      {"rose", "2", true},    {"rose", "3", false},   {"daisy", "1", false},
      {"nothing", "0", false}, {"rose", "many", true},
  };
  QuestWorld w;
  w.game->set_money(10);
  w.give("rose", 2);
  for (const auto& [name, count, holds] : cases)
    EXPECT_EQ(w.check("have_items", {{"name", name}, {"count", count}}), holds) << name << count;
  EXPECT_FALSE(w.check("have_items", {{"name", "money"}})) << "count is required";
  EXPECT_FALSE(w.check("have_items", {{"count", "0"}})) << "name is required";
}

// Neither the key nor quest debugging passes the condition alone. 99 is more money than the world
// has, so a true result can only come from the key.
TEST(QuestConditionsTest, TheHeldDebugKeyPassesHaveItemsOnlyWithQuestDebugging) {
  QuestWorld w;
  w.key_held = true;
  EXPECT_FALSE(w.check("have_items", {{"name", "money"}, {"count", "99"}}));
  w.debug_quests = true;
  EXPECT_TRUE(w.check("have_items", {{"name", "money"}, {"count", "99"}}));
  EXPECT_TRUE(w.check("have_items")) << "the key is asked before the attributes";
  w.key_held = false;
  EXPECT_FALSE(w.check("have_items", {{"name", "money"}, {"count", "99"}}));
}

TEST(QuestConditionsTest, DayDelayMeasuresFromTheFirstEvaluationAndSurvivesSaving) {
  QuestWorld w;
  // Days only move forward, so calls must name rising days.
  auto set_day = [&w](int day) {
    while (w.game->day() < day) w.game->finish_day();
  };
  const QuestElement::Attributes delay_2 = {{"delay", "2"}, {"id", "well"}};
  set_day(5);
  EXPECT_FALSE(w.check("day_delay", delay_2));
  set_day(6);
  EXPECT_FALSE(w.check("day_delay", delay_2));

  // The second world learns of day 5 only through these bytes.
  std::stringbuf bytes;
  io::OStream out(&bytes);
  w.manager().write(out);
  QuestWorld loaded;
  io::IStream in(&bytes);
  loaded.manager().read(in);
  EXPECT_EQ(loaded.manager().day_delays().recorded().at("well"), 5);
  while (loaded.game->day() < 7) loaded.game->finish_day();
  // Day 7 less the recorded day 5 reaches the delay of 2. Had the count restarted on loading, this
  // would fail.
  EXPECT_TRUE(loaded.check("day_delay", delay_2));

  EXPECT_TRUE(w.check("day_delay", {{"delay", "0"}, {"id", "now"}})) << "0 holds at once";
  EXPECT_FALSE(w.check("day_delay", {{"delay", "0"}}));
  EXPECT_EQ(w.manager().day_delays().recorded().count(""), 0u) << "nothing recorded";
}

TEST(QuestConditionsTest, HaveMarkAndHaveEmptyRidge) {
  QuestWorld w;
  w.game->set_mark("gate");
  EXPECT_TRUE(w.check("have_mark", {{"mark", "gate"}}));
  EXPECT_FALSE(w.check("have_mark", {{"mark", "door"}}));
  EXPECT_FALSE(w.check("have_mark"));

  EXPECT_TRUE(w.check("have_empty_ridge"));
  // The farm has three ridges, so three roses leave none free.
  for (int i = 0; i < 3; ++i) w.farm->add_vegetation(w.game->item_creator().create("rose"));
  EXPECT_FALSE(w.check("have_empty_ridge"));
  // A used plant is cleared for the condition.
  w.farm->ridges().back()->vegetation()->mark_used();
  EXPECT_TRUE(w.check("have_empty_ridge"));
  EXPECT_EQ(w.farm->ridges().back()->vegetation(), nullptr);
}

// Asking twice shows that the box is not limited to the first time.
TEST(QuestConditionsTest, AnUnknownConditionShowsTheBoxEachTimeAndDoesNotHold) {
  QuestWorld w;
  EXPECT_FALSE(w.check("moon_is_full"));
  EXPECT_FALSE(w.check("moon_is_full"));
  ASSERT_EQ(w.boxes.size(), 2u);
  EXPECT_EQ(w.boxes[1].caption, "Can't find quest condition");
  EXPECT_EQ(w.boxes[1].text, "moon_is_full");
}

}  // namespace
}  // namespace orvan::velmora
