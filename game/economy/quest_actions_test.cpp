/*
 * Runs quest actions on a test world and compares the world's state before and after. observe
 * writes game and farm into a map of strings, and changes keeps the entries whose text differs, so
 * a case passes only when the listed entries changed and no other observed one did. The large
 * table covers single actions on the state that prepare builds. The later tests cover sequences,
 * where one action undoes or restores the work of another, and effects that observe does not
 * record, such as the stored state, the helper's field and the message boxes.
 */
#include "game/economy/quest_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <map>
#include <string>
#include <vector>

#include "game/economy/quest_contract.h"
#include "game/economy/quest_world_test_support.h"
#include "game/objects/owl.h"
#include "game/objects/helper.h"

namespace orvan::velmora {
namespace {

using quest_test::QuestWorld;
using State = std::map<std::string, std::string>;

// The comma goes in only once something has been written, so an empty list gives an empty text,
// which the disable_farm and reset_mark cases expect. For example, gate and old give "gate,old".
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ",") + part;
  return out;
}

// Everything the actions may change, as text.
State observe(QuestWorld& w) {
  Game& game = *w.game;
  Farm& farm = *w.farm;
  State s;
  s["money"] = std::to_string(game.money());
  // Marks are joined in the order the game iterates them, and expected texts such as "gate,old"
  // depend on that order.
  s["marks"] = join({game.marks().begin(), game.marks().end()});
  std::vector<std::string> farms, towns;
  // Farms and towns are asked for by name, so a case can only show changes to location_1 up to
  // location_5.
  for (int i = 1; i <= 5; ++i) {
    const std::string location = "location_" + std::to_string(i);
    if (game.is_farm_enabled(location)) farms.push_back(location);
    if (game.is_town_enabled(location)) towns.push_back(location);
  }
  s["farms"] = join(farms);
  s["towns"] = join(towns);
  // Only these items are counted. A case about another item needs its name added here, or the
  // change will not show.
  for (const char* item : {"water", "well_1", "greenhouse", "rose", "daisy", "acorn"})
    s[std::string("item:") + item] = std::to_string(w.count(item));
  s["bug_item:acorn"] = std::to_string(game.bug_item_left("acorn")) + "/" +
                        std::to_string(game.bug_item_total("acorn"));
  // Written as installed/maximum, "1/3" at the start. The set_max_barrels case moves only the
  // second number, giving "1/2", while set_barrels also lifts the maximum to 2147483647, the
  // largest 32-bit int. A maximum of 0 boxes takes the installed one away as well, giving "0/0".
  s["barrels"] = std::to_string(farm.water_storage().installed_count()) + "/" +
                 std::to_string(farm.water_storage().max_levels());
  s["boxes"] = std::to_string(farm.product_storage().installed_count()) + "/" +
               std::to_string(farm.product_storage().max_levels());
  // Three digits in the order buy well, buy water, manual work, with 1 for on. The cases start
  // from "111", so "101" means that only buying water was switched off.
  s["switches"] = std::to_string(farm.is_buy_well_enabled()) +
                  std::to_string(farm.is_buy_water_enabled()) +
                  std::to_string(farm.is_manual_work_enabled());
  // Installed ridges over all ridges: 4 installed and 1 not installed read "4/5".
  s["ridges"] = std::to_string(farm.installed_ridge_count()) + "/" +
                std::to_string(farm.ridge_total());
  s["plants"] = w.plants();
  s["buy_vegetation"] = join({farm.buy_vegetation_set().begin(), farm.buy_vegetation_set().end()});
  s["shown"] = std::string(w.shows("well_1") ? "well_1 " : "") + (w.shows("pail_1") ? "pail_1" : "");
  s["helper"] = game.helper() ? "yes" : "no";
  s["weapon"] = game.weapon_name();
  // A farm without a bug arriver gives "?", so observe does not follow a null pointer.
  s["pests_key"] = farm.bug_arriver() ? farm.bug_arriver()->key() : "?";
  s["medal_queued"] = game.has_queued_medal() ? "yes" : "no";
  // One entry reads key|person|title|location, then |item for a task or |itemxcount for a task
  // with a count, and ends with a semicolon. The wide title is narrowed character by character,
  // which keeps plain ASCII titles intact.
  std::string log;
  for (const auto& [key, entry] : game.quest_log().entries()) {
    log += key + "|" + entry.person + "|" + std::string(entry.title.begin(), entry.title.end()) +
           "|" + entry.location;
    for (const QuestLogTask& task : entry.tasks)
      log += "|" + task.item + (task.with_count ? "x" + std::to_string(task.count) : "");
    log += ";";
  }
  s["log"] = log;
  return s;
}

// What changed, with the new values.
State changes(const State& before, const State& after) {
  // Both maps must come from observe, which writes the same keys on each call: at() throws for a
  // key that before lacks, and a key found only in before would not be reported.
  State changed;
  for (const auto& [key, value] : after)
    if (before.at(key) != value) changed[key] = value;
  return changed;
}

// One row of the action table. expected names only the entries that change, so an empty map means
// the action must leave the observed state alone. setup runs after prepare and before the first
// snapshot, so its own effects are not counted.
struct Case {
  std::string action;
  QuestElement::Attributes attributes;
  State expected;
  std::function<void(QuestWorld&)> setup = nullptr;
};

// The starting game of every case: 100 money, a daisy and two roses held,
// the farm with one barrel and one box of three, a rose and a daisy planted
// on the first two ridges.
void prepare(QuestWorld& w) {
  w.game->set_money(100);
  w.give("daisy", 1);
  // The plants are set on the ridges directly and do not count as held items: adding 2 roses to
  // the 2 given below is expected to make 4, with the planted one left out.
  auto ridge = w.farm->ridges().begin();
  (*ridge)->set_vegetation(w.game->item_creator().create("rose"));
  (*++ridge)->set_vegetation(w.game->item_creator().create("daisy"));
  w.give("rose", 2);
  w.farm->water_storage().set_barrels(1);
  w.farm->product_storage().set_boxes(1);
  // The mark, the farm and the town give the reset and disable cases something to take away.
  w.game->set_mark("old");
  w.game->enable_farm("location_1");
  w.game->enable_town("location_1");
}

// The comparison works both ways: an expected change that does not happen fails, and so does an
// observed change that the case does not list.
TEST(QuestActionsTest, EachActionChangesExactlyWhatItNames) {
  // Builds the log text that observe gives for quest q in location_1. The title is the path of the
  // quest's header text in angle brackets, and tail carries the tasks, such as "|daisyx5".
  const auto log_entry = [](const std::string& tail) {
    return "location_1/q|mayor|<root/quests/location_1/quests/q/@header>|location_1" + tail + ";";
  };
  // Several cases pin down edge values. remove_items takes the count from each listed name and
  // stops at zero: 100 money less 5 is 95, and 2 roses less 5 is 0. set_money without a count
  // changes nothing, but a count that is no number sets 0, and -50 also ends at 0.
  // enable_buy_water with "yes" switches the offer off, so that word does not read as true. In a
  // list, an unknown name is passed over and the rest still applies, as with "rose; nothing".
  const std::vector<Case> cases = {
      {"enable_bug_item", {{"item", "acorn"}, {"count", "4"}}, {{"bug_item:acorn", "4/4"}}},
      {"reset_bug_item", {{"item", "acorn"}}, {}},
      {"add_items", {{"name", "money"}}, {{"money", "101"}}},
      {"add_items", {{"name", "rose"}, {"count", "2"}}, {{"item:rose", "4"}}},
      {"add_items", {{"name", "nothing"}, {"count", "2"}}, {}},
      {"remove_items",
       {{"name", "money; rose"}, {"count", "5"}},
       {{"money", "95"}, {"item:rose", "0"}}},
      {"remove_items", {{"name", "money"}, {"count", "500"}}, {{"money", "0"}}},
      {"set_money", {{"count", "7"}}, {{"money", "7"}}},
      {"set_money", {}, {}},
      {"set_money", {{"count", "lots"}}, {{"money", "0"}}},
      {"set_money", {{"count", "-50"}}, {{"money", "0"}}},
      {"set_pests_key", {{"key", "moles"}}, {{"pests_key", "moles"}}},
      {"enable_farm",
       {{"name", "location_2; location_3"}},
       {{"farms", "location_1,location_2,location_3"}}},
      {"enable_town", {{"name", "location_2"}}, {{"towns", "location_1,location_2"}}},
      {"disable_farm", {{"name", "location_1"}}, {{"farms", ""}}},
      {"disable_town", {{"name", "location_1"}}, {{"towns", ""}}},
      {"set_mark", {{"mark", "gate"}}, {{"marks", "gate,old"}}},
      {"reset_mark", {{"mark", "old"}}, {{"marks", ""}}},
      {"set_mark_if_mark", {{"condition_mark", "old"}, {"mark", "new"}}, {{"marks", "new,old"}}},
      {"set_mark_if_mark", {{"condition_mark", "none"}, {"mark", "new"}}, {}},
      {"add_weapon", {{"name", "iron_sword"}}, {{"weapon", "iron_sword"}}},
      {"add_weapon", {{"name", "no_such_sword"}}, {}},
      {"enable_helper", {}, {{"helper", "yes"}}},
      {"disable_helper", {}, {}},
      {"clear_bouquets", {}, {}},
      {"remove_all_vegetations", {}, {{"plants", "- - - "}}},
      {"remove_vegetation", {{"name", "daisy"}}, {{"plants", "rose - - "}}},
      {"add_vegetation",
       {{"name", "rose; nothing"}},
       {{"plants", "rose daisy rose "}, {"item:rose", "3"}}},
      {"enable_buy_vegetation", {{"name", "tulip; aster"}}, {{"buy_vegetation", "tulip,aster"}}},
      {"disable_buy_vegetation", {{"name", "tulip"}}, {}},
      {"add_well", {}, {{"item:well_1", "1"}, {"shown", "well_1 pail_1"}}},
      {"remove_well", {}, {}},
      {"enable_buy_well", {{"enable", "false"}}, {{"switches", "011"}}},
      {"enable_buy_water", {{"enable", "yes"}}, {{"switches", "101"}}},
      {"enable_manual_work", {{"enable", "false"}}, {{"switches", "110"}}},
      {"set_max_barrels", {{"count", "2"}}, {{"barrels", "1/2"}}},
      {"set_barrels", {{"count", "2"}}, {{"barrels", "2/2147483647"}, {"item:water", "6"}}},
      {"set_max_boxes", {{"count", "0"}}, {{"boxes", "0/0"}}},
      {"set_boxes", {{"count", "3"}}, {{"boxes", "3/2147483647"}}},
      {"set_ridges",
       {{"installed", "4"}, {"not_installed", "1"}},
       {{"ridges", "4/5"}, {"plants", "rose daisy - - "}}},
      {"set_ridges", {{"installed", "4"}}, {}},
      {"add_quest", {{"quest_name", "q"}, {"person", "mayor"}}, {{"log", log_entry("")}}},
      {"add_quest", {{"quest_name", "q"}}, {}},
      {"add_task_count",
       {{"quest_name", "q"}, {"item", "daisy"}, {"count", "5"}},
       {{"log", log_entry("|daisyx5")}},
       [](QuestWorld& w) { w.run("add_quest", {{"quest_name", "q"}, {"person", "mayor"}}); }},
      {"add_task",
       {{"quest_name", "q"}, {"item", "daisy"}, {"location", "location_1"}},
       {{"log", log_entry("|daisy")}},
       [](QuestWorld& w) { w.run("add_quest", {{"quest_name", "q"}, {"person", "mayor"}}); }},
      {"add_task_location", {{"quest_name", "q"}, {"item", "daisy"}}, {}},
      {"remove_all_task",
       {{"quest_name", "q"}},
       {{"log", log_entry("")}},
       [](QuestWorld& w) {
         w.run("add_quest", {{"quest_name", "q"}, {"person", "mayor"}});
         // The task has to be in the log before the first snapshot, otherwise its removal would
         // not show as a change.
         w.run("add_task", {{"quest_name", "q"}, {"item", "daisy"}});
       }},
      {"remove_quest",
       {{"quest_name", "q"}},
       {{"log", ""}},
       [](QuestWorld& w) { w.run("add_quest", {{"quest_name", "q"}, {"person", "mayor"}}); }},
      {"change_quest_person",
       {{"quest_name", "q"}, {"person", "baker"}},
       {{"log", "location_1/q|baker|<root/quests/location_1/quests/q/@header>|location_1;"}},
       [](QuestWorld& w) { w.run("add_quest", {{"quest_name", "q"}, {"person", "mayor"}}); }},
      {"update_quest_title",
       {{"quest_name", "q"}, {"title_from", "s"}},
       {{"log",
         "location_1/q|mayor|<root/quests/location_1/quests/q/sub_quests/s/@header>|location_1;"}},
       [](QuestWorld& w) { w.run("add_quest", {{"quest_name", "q"}, {"person", "mayor"}}); }},
  };
  // A new world for each case keeps one action's effects out of the next comparison.
  for (const Case& c : cases) {
    QuestWorld w;
    prepare(w);
    if (c.setup) c.setup(w);
    const State before = observe(w);
    w.run(c.action, c.attributes);
    EXPECT_EQ(changes(before, observe(w)), c.expected) << c.action;
    // An unknown action would show a box, so this also proves that the name in the case is one the
    // manager handles.
    EXPECT_TRUE(w.boxes.empty()) << c.action;
  }
}

// The cases come from the contract table, so a new manager action with a required attribute is
// tested here without a new row.
TEST(QuestActionsTest, WithoutTheirRequiredAttributesActionsDoNothing) {
  for (const QuestOperation& action : quest_actions()) {
    // Actions of the engine are not the manager's to run.
    if (action.handler != QuestHandler::manager) continue;
    const bool needs_any = std::any_of(action.attributes.begin(), action.attributes.end(),
                                       [](const QuestAttribute& a) { return a.required; });
    // Actions without a required attribute may act on a bare element, as enable_helper does, so
    // they cannot be held to this rule.
    if (!needs_any) continue;
    QuestWorld w;
    prepare(w);
    const State before = observe(w);
    w.run(std::string(action.name));
    EXPECT_EQ(changes(before, observe(w)), State{}) << action.name;
  }
}

TEST(QuestActionsTest, PowerUpsComeAndGoByTheirItems) {
  QuestWorld w;
  // The owl's item must be in the catalogue before add_owl can hand one out.
  w.game->item_creator().add_prototype(quest_test::TestPlant("owl"));
  w.run("add_owl");
  w.run("add_owl");
  w.run("add_horn");
  EXPECT_EQ(w.count("owl"), 2);
  w.run("store_state");
  const auto& state = w.manager().stored_state();
  // Index 3 holds the owl's count and index 1 the horn's, as the two owls and one horn added above
  // show.
  EXPECT_TRUE(state.kind_known[3]);
  EXPECT_EQ(state.kind_count[3], 2);
  EXPECT_TRUE(state.kind_known[1]) << "the catalogue holds the horn's item";
  EXPECT_EQ(state.kind_count[1], 1);
  // A third owl makes the held count differ from the stored 2, so restore_state has to take owls
  // off and not merely add them.
  w.run("add_owl");
  w.run("restore_state");
  EXPECT_EQ(w.count("owl"), 2) << "taken off, then added as often as stored";
  // Taken off with none held: its place is cleared and it starts over.
  w.game->take_items(quest_test::TestPlant("owl"), 5);
  w.game->refresh_inventories();
  // The owl is put on the farm by hand, so it is shown though no item is held, and level 2 gives
  // remove_owl something to reset.
  w.farm->add_obstacle("owl");
  w.farm->owl().set_level(2);
  ASSERT_TRUE(w.shows("owl"));
  w.farm->remove_owl();
  EXPECT_FALSE(w.shows("owl"));
  EXPECT_EQ(w.farm->owl().level(), 0);
  EXPECT_EQ(w.count("owl"), 0);
}

// Each undoing action must bring the observed state back to where it was, including counts, shown
// objects and offers.
TEST(QuestActionsTest, ActionsThatUndoOthers) {
  QuestWorld w;
  prepare(w);
  const State start = observe(w);
  w.run("enable_helper");
  w.run("disable_helper");
  w.run("add_well");
  EXPECT_TRUE(w.farm->has_well());
  w.run("add_well");
  EXPECT_EQ(w.count("well_1"), 1) << "one well per farm";
  w.run("remove_well");
  EXPECT_FALSE(w.farm->has_well());
  w.run("enable_bug_item", {{"item", "acorn"}, {"count", "2"}});
  w.run("reset_bug_item", {{"item", "acorn"}});
  w.run("enable_buy_vegetation", {{"name", "tulip"}});
  w.run("disable_buy_vegetation", {{"name", "tulip"}});
  // The pairs share one comparison at the end, so anything left over from one of them fails here.
  EXPECT_EQ(changes(start, observe(w)), State{});

  // Switching the well's offer off takes a placed well away.
  w.run("add_well");
  // The well must be on show first, or the checks below would pass without the offer having
  // removed anything.
  ASSERT_TRUE(w.shows("pail_1"));
  w.run("enable_buy_well", {{"enable", "false"}});
  EXPECT_EQ(w.count("well_1"), 0);
  EXPECT_FALSE(w.shows("well_1"));
  EXPECT_FALSE(w.shows("pail_1"));
  EXPECT_FALSE(w.farm->has_well());
  w.run("add_well");  // the quests may still give one
  EXPECT_TRUE(w.farm->has_well());
}

TEST(QuestActionsTest, DisablingTheHelperTakesItsFootprintOffTheField) {
  QuestWorld w;
  w.run("enable_helper");
  Helper& helper = *w.game->helper();
  helper.enter_farm(w.farm->helper_field());
  ASSERT_NE(helper.farm(), nullptr);
  // This second owner keeps the helper alive after the game lets go of it, so its farm can still
  // be read below.
  const std::shared_ptr<Helper> keep = w.game->helper();
  w.run("disable_helper");
  EXPECT_EQ(w.game->helper(), nullptr);
  EXPECT_EQ(keep->farm(), nullptr) << "left the field before it was dropped";
}

// The medal is queued only while its level is below the number in the action's name:
// add_dragon_medal2 queues it at level 1 but not at level 2.
TEST(QuestActionsTest, TheDragonMedalIsQueuedBelowTheActionsLevel) {
  // {action, medal level, queued}
  const std::vector<std::tuple<std::string, int, bool>> cases = {
      {"add_dragon_medal1", 0, true},  {"add_dragon_medal1", 1, false},
      {"add_dragon_medal2", 1, true},  {"add_dragon_medal2", 2, false},
      {"add_dragon_medal3", 2, true},  {"add_dragon_medal3", 3, false},
  };
  for (const auto& [action, level, queued] : cases) {
    QuestWorld w;
    DragonMedal& medal = w.dragon_medal();
    for (int i = 0; i < level; ++i) medal.level_up();
    w.run(action);
    // Popping gives an empty name when nothing is queued, so one comparison covers both outcomes.
    EXPECT_EQ(w.game->pop_queued_medal(), queued ? "dragon_medal" : "") << action << level;
  }
  // This world never asks for a dragon medal, and the action must then queue nothing.
  QuestWorld without_medal;
  without_medal.run("add_dragon_medal1");
  EXPECT_FALSE(without_medal.game->has_queued_medal());
}

// With quest debugging on, a title is the entry's key, a colon and the usual text.
TEST(QuestActionsTest, DebugTitlesStartWithTheKey) {
  QuestWorld w;
  w.debug_quests = true;
  w.run("add_quest", {{"quest_name", "q"}, {"person", "mayor"}});
  EXPECT_EQ(w.game->quest_log().find("location_1/q")->title,
            L"location_1/q:<root/quests/location_1/quests/q/@header>");
  // The location attribute replaces the current location in both the key and the text path, so the
  // entry is looked up as far/q although the quest was added as location_1/q.
  w.run("update_quest_title", {{"quest_name", "q"}, {"title_from", "s"}, {"location", "far"}});
  EXPECT_EQ(w.game->quest_log().find("far/q")->title,
            L"far/q:<root/quests/far/quests/q/sub_quests/s/@header>");
}

TEST(QuestActionsTest, AnUnknownActionShowsTheBoxAndTheListGoesOn) {
  QuestWorld w;
  // Marks set on both sides of the unknown action show that it undoes nothing before it and does
  // not stop what follows.
  w.run("set_mark", {{"mark", "before"}});
  w.run("fly_to_the_moon", {{"mark", "x"}});
  w.run("set_mark", {{"mark", "after"}});
  // The size is asserted, not just expected, because the next lines index the first box.
  ASSERT_EQ(w.boxes.size(), 1u);
  EXPECT_EQ(w.boxes[0].caption, "Can't find quest action");
  EXPECT_EQ(w.boxes[0].text, "fly_to_the_moon");
  EXPECT_TRUE(w.game->has_mark("before"));
  EXPECT_TRUE(w.game->has_mark("after"));
}

TEST(QuestActionsTest, TheManagerHandlesEveryActionTheDataMayGiveIt) {
  std::vector<std::string> contract;
  for (const QuestOperation& action : quest_actions())
    if (action.handler == QuestHandler::manager) contract.emplace_back(action.name);
  // The contract groups its actions by kind while quest_action_names returns name order, so the
  // names are sorted before comparing. An action present on only one side fails the test.
  std::sort(contract.begin(), contract.end());
  EXPECT_EQ(quest_action_names(), contract);
}

}  // namespace
}  // namespace orvan::velmora
