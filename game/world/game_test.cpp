/*
 * Drives whole games through their public calls and checks what follows in money, levels,
 * inventories, farms, towns, marks and the day count. The fixture builds an item world first, and
 * each test then makes its Game inside that world, so properties a new game reads have to be set
 * before the Game line. The plant and town makers, the screen flag and the ridge edit location
 * live outside the Game object, so the tests that change them put them back at their end. The
 * second fixture removes the farm maker to run the same game with real Farm objects instead of
 * fake ones.
 */
#include "game/world/game.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/objects/item_test_support.h"
#include "game/objects/product.h"
#include "game/objects/quest_item.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/objects/weapon.h"
#include "game/world/farm.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/ridge.h"
#include "platform/testing/captured_warnings.h"

namespace orvan::velmora {
namespace {

// The owned items' data serve the game's tests too.
const std::string game_item_data = std::string(TESTDATA_DIR) + "/../../objects/testdata";

class GameTest : public ::testing::Test {
 protected:
  test::ItemWorld world{game_item_data};
};

TEST_F(GameTest, ANewGameStartsOnTheWorldMapWithItsFirstPossessions) {
  // The mode name matters: tests about experience thresholds, bug items or bonuses name the mode
  // too, while those that need none of this data use a plain Game.
  Game game("adventure");
  const CommonParam& common = CommonParam::instance();
  EXPECT_EQ(game.name(), "adventure");
  EXPECT_EQ(game.money(), common.gold_at_start());
  EXPECT_EQ(game.total_earned(), common.gold_at_start());
  EXPECT_EQ(game.day(), 0);
  EXPECT_EQ(game.level(), 0);
  EXPECT_EQ(game.difficulty(), Difficult::casual);
  EXPECT_EQ(game.weapon_name(), "simple_sword");
  EXPECT_EQ(game.inventory().count_of(*game.weapon()), 1);
  EXPECT_TRUE(game.is_farm_enabled("location_1"));
  EXPECT_TRUE(game.is_town_enabled("location_1"));
  EXPECT_FALSE(game.is_town_enabled("location_2"));
  EXPECT_TRUE(game.has_new_location());
  // An empty location name stands for the world map, where there is no current farm, yet the farm
  // of a named location can still be asked for.
  EXPECT_EQ(game.current_location(), "");
  EXPECT_EQ(game.current_farm_services(), nullptr) << "the world map has no farm";
  FarmServices* farm = game.farm_services("location_1");
  ASSERT_NE(farm, nullptr);
  // The Water here is a temporary the inventory has never seen, so the count has to match by what
  // the item is and not by its address.
  EXPECT_EQ(farm->inventory().count_of(Water()), common.water_at_start());
  EXPECT_EQ(game.marks(),
            (std::set<std::string>{"shop_well_1", "shop_well_2", "shop_well_3", "treemark_1"}));
  EXPECT_EQ(game.experience_levels(), (std::vector<std::int32_t>{10, 20, 35}));
  EXPECT_TRUE(game.combos().empty());
  EXPECT_TRUE(game.item_creator().has("well_1"));
  EXPECT_FALSE(game.skill_events().events().empty());
  EXPECT_EQ(game.holder()->game(), &game);
  EXPECT_EQ(game.hint_queue().queues().at("town_location_1"), std::list<std::string>{"town_talker"});
  // The seven medal managers hear events before the skill events.
  const std::vector<GameEventsListener*> listeners = game.events().listeners();
  // Asserted and not just expected, because the checks below index the list up to 7. A new
  // listener, or a changed order of registration, has to be reflected here.
  ASSERT_EQ(listeners.size(), 8u);
  EXPECT_EQ(listeners[0], game.medal_managers().gather_product.get());
  EXPECT_EQ(listeners[3], &game.target_clicks_manager());
  EXPECT_EQ(listeners[6], game.medal_managers().trade.get());
  EXPECT_EQ(listeners[7], &game.skill_events());
}

TEST_F(GameTest, TheCatalogueOfANewGameHoldsThePlantsOfTheList) {
  // Set before the game is made, as the catalogue is filled from this list. The space after the
  // semicolon must not become part of the second name, or has("tulip") would fail.
  world.set_property("root/vegetations", "vegetations", "romashka; tulip");
  Game::set_plant_maker([](const std::string& name) -> InventoryItemPtr {
    auto plant = std::make_shared<QuestItem>();  // any item kind stands in
    plant->set_name(name);
    return plant;
  });
  Game game("adventure");
  // The maker is static and would serve the games of later tests as well, so it is cleared as soon
  // as this game has been built.
  Game::set_plant_maker(nullptr);
  EXPECT_TRUE(game.item_creator().has("romashka"));
  EXPECT_TRUE(game.item_creator().has("tulip"));
  EXPECT_TRUE(game.item_creator().has("fork"));
}

TEST_F(GameTest, LocationFiveKeepsAPurseOfItsOwn) {
  Game game;
  struct Step {
    const char* location;
    enum { set, add } what;
    std::int32_t value;
    std::int32_t money, earned;
  };
  // Each row is the location, the action, its value, then the money and total earned expected
  // afterwards. The rows build on each other. Location_1 reaches 150 with 50 earned; location_5
  // then starts from nothing, gets 30, and paying 45 stops at 0 with its 30 earned kept. Paying
  // 200 in location_2 empties the shared purse of 150, and the 7 added on the world map bring the
  // shared total earned to 57. Setting money changes no earned total.
  const Step steps[] = {
      {"location_1", Step::set, 100, 100, 0},  {"location_1", Step::add, 50, 150, 50},
      {"location_5", Step::add, 30, 30, 30},   {"location_5", Step::add, -45, 0, 30},
      {"location_2", Step::add, -200, 0, 50},  {"", Step::add, 7, 7, 57},
      {"location_5", Step::set, 12, 12, 30},
  };
  for (const Step& s : steps) {
    game.set_location(s.location);
    if (s.what == Step::set) {
      game.set_money(s.value);
    } else {
      game.add_money(s.value);
    }
    EXPECT_EQ(game.money(), s.money) << s.location << " " << s.value;
    EXPECT_EQ(game.total_earned(), s.earned) << s.location << " " << s.value;
  }
  // Back on a location with the shared purse: the 7 from the world map is still there, untouched
  // by the 12 set in location_5.
  game.set_location("location_1");
  EXPECT_EQ(game.money(), 7);
}

TEST_F(GameTest, ExperienceRaisesLevelsAndCreditsPoints) {
  Game game("adventure");
  struct Step {
    std::int32_t add, level, points;
  };
  // Thresholds 10, 20, 35, then steps of 15.
  const Step steps[] = {{9, 0, 0}, {1, 1, 1}, {25, 3, 3}, {15, 4, 4}};
  // The gains add up to 9, 10, 35 and 50. Reaching a threshold exactly is enough, as 10 gives
  // level 1. The gain of 25 crosses both 20 and 35 in one call and has to credit two points, and
  // 50 is the first level beyond the list, 35 plus 15.
  for (const Step& s : steps) {
    game.add_experience(s.add);
    EXPECT_EQ(game.level(), s.level) << game.experience();
    EXPECT_EQ(game.points(), s.points) << game.experience();
  }
  // Spending more than there is changes nothing: a request for 5 leaves the 4 points whole instead
  // of taking what it can.
  game.spend_points(5);
  EXPECT_EQ(game.points(), 4) << "fewer than asked for";
  game.spend_points(3);
  EXPECT_EQ(game.points(), 1);
}

TEST_F(GameTest, TheDifficultyMovesItsMark) {
  Game game;
  game.set_difficulty(Difficult::hardcore);
  EXPECT_TRUE(game.has_mark("hardcore"));
  // Setting a difficulty has to drop the mark of the previous one, or a game would carry two
  // difficulty marks at once.
  game.set_difficulty(Difficult::casual);
  EXPECT_TRUE(game.has_mark("casual"));
  EXPECT_FALSE(game.has_mark("hardcore"));
  EXPECT_EQ(game.difficulty(), Difficult::casual);
}

TEST_F(GameTest, CollectedBugItemsCountDownUntilTheirCountersGo) {
  Game game("adventure");
  game.enable_bug_item("bone", 3);
  EXPECT_TRUE(game.item_creator().has("bone"));
  EXPECT_TRUE(game.is_bug_item_enabled("bone"));
  EXPECT_EQ(game.bug_item_total("bone"), 3);
  // The count left is read before each add, so it goes 3, 2, 1. The third bone brings it to zero,
  // which removes the total as well and ends the collecting.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(game.bug_item_left("bone"), 3 - i);
    game.add_item(game.item_creator().create("bone"));
  }
  EXPECT_FALSE(game.is_bug_item_enabled("bone"));
  EXPECT_EQ(game.bug_item_total("bone"), 0);
  // A separate item with only its name set finds the three collected ones, so the kind and the
  // name are enough for the count.
  QuestItem bone;
  bone.set_name("bone");
  EXPECT_EQ(game.inventory().count_of(bone), 3) << "quest items live in the game's inventory";

  game.enable_bug_item("bone", 2);
  // A reset does more than clear the counters: the three bones collected earlier leave the
  // inventory too.
  game.reset_bug_item("bone");
  EXPECT_EQ(game.inventory().count_of(bone), 0);
  EXPECT_EQ(game.bug_item_left("bone"), 0);
  EXPECT_EQ(game.bug_item_total("bone"), 0);
}

TEST_F(GameTest, MedalsQueueOldestFirst) {
  Game game;
  EXPECT_FALSE(game.has_queued_medal());
  // Popping an empty queue is allowed and gives an empty name, so a caller can do it without
  // asking first.
  EXPECT_EQ(game.pop_queued_medal(), "");
  game.queue_medal("bug_kill");
  game.queue_medal("trade_medal");
  EXPECT_TRUE(game.has_queued_medal());
  EXPECT_EQ(game.pop_queued_medal(), "bug_kill");
  EXPECT_EQ(game.pop_queued_medal(), "trade_medal");
  EXPECT_FALSE(game.has_queued_medal());
}

TEST_F(GameTest, FarmsAreMadeOncePerLocationAndHoldTheFarmItems) {
  Game game;
  game.set_location("location_2");
  FarmServices* first = game.current_farm_services();
  ASSERT_NE(first, nullptr);
  // A second request has to return the same object, since other code may hold the pointer and the
  // farm's inventory would be lost with a new one.
  EXPECT_EQ(game.farm_services("location_2"), first);
  EXPECT_TRUE(game.has_farm("location_2"));
  // Asking has_farm does not make a farm; location_3 has none because nobody requested it.
  EXPECT_FALSE(game.has_farm("location_3"));
  Water water;
  Weapon sword;
  // The item decides where it is kept: water belongs to the farm of the current location, a weapon
  // to the game itself.
  EXPECT_EQ(&game.inventory_for(water), &first->inventory());
  EXPECT_EQ(&game.inventory_for(sword), &game.inventory());
  game.set_location("");
  EXPECT_EQ(&game.inventory_for(water), &game.inventory()) << "no farm on the world map";
}

TEST_F(GameTest, RefreshSweepsUsedItemsOfTheGameAndTheCurrentFarm) {
  Game game;
  game.set_location("location_1");
  // The test keeps its own shared pointers, so both items outlive the sweep and can still be used
  // below to look for themselves.
  auto water = std::make_shared<Water>();
  auto bone = std::make_shared<QuestItem>();
  bone->set_name("bone");
  // With location_1 current, the water goes to that farm and the bone to the game, so a single
  // refresh has to sweep two inventories.
  game.add_item(water);
  game.add_item(bone);
  water->mark_used();
  bone->mark_used();
  game.refresh_inventories();
  EXPECT_EQ(game.current_farm_services()->inventory().count_of(*water), 0);
  EXPECT_EQ(game.inventory().count_of(*bone), 0);
  // Taking returns the number really taken, 0 of the 3 asked for, and does not fail when there are
  // none.
  EXPECT_EQ(game.take_items(*water, 3), 0);
}

TEST_F(GameTest, TheComboTableFollowsItsProperties) {
  // Each step group holds its hits under comobos_count, while combos_count of the parent group
  // says how many step groups are used. The first group has the larger hit count on purpose, to
  // show that the table is sorted by hits and not by group number.
  world.set_property("root/combo_set/combo.00001", "comobos_count", "10");
  world.set_property("root/combo_set/combo.00001", "damage", "2.5");
  world.set_property("root/combo_set/combo.00002", "comobos_count", "4");
  world.set_property("root/combo_set/combo.00002", "damage", "1.5");
  world.set_property("root/combo_set", "combos_count", "3");
  Game game;
  game.bind_combos();
  // Reads the combos anew at each call. After the one bind_combos, changes of the properties have
  // to show up here without binding again.
  auto table = [&] {
    std::vector<std::pair<int, float>> out;
    for (const Combo& c : game.combos()) out.emplace_back(c.hits, c.damage);
    return out;
  };
  // The third step has no group: its defaults sort first.
  EXPECT_EQ(table(), (std::vector<std::pair<int, float>>{{0, 1.0f}, {4, 1.5f}, {10, 2.5f}}));
  // A count of 1 keeps combo.00001 alone, the step of 10 hits, although it was last in the sorted
  // table.
  world.set_property("root/combo_set", "combos_count", "1");
  EXPECT_EQ(table(), (std::vector<std::pair<int, float>>{{10, 2.5f}}));
  world.set_property("root/combo_set", "combos_count", "0");
  EXPECT_TRUE(game.combos().empty());
}

// An item that counts its day ends.
class DayCounter : public Water {
 public:
  void on_day_end(Game&) override { ++days; }
  bool kept_on_farm() const override { return false; }
  std::string group() const override { return "counter"; }
  int days = 0;
};

TEST_F(GameTest, FinishingADayCountsItAndEndsTheFarmsAndTheItemsDay) {
  Game game;
  game.set_location("location_1");
  auto counter = std::make_shared<DayCounter>();
  game.add_item(counter);
  game.finish_day();
  game.finish_day();
  // Two calls give exactly 2 in all three places, so neither the farm nor the item may be told
  // twice about the same day.
  EXPECT_EQ(game.day(), 2);
  EXPECT_EQ(test::fake_farm(game).days_finished, 2);
  EXPECT_EQ(counter->days, 2);
}

TEST_F(GameTest, TownsAreMadeOnRequestAndTheirQuestsCheckedTogether) {
  // Stands in for a town's services with a switch that the test turns by hand.
  struct FakeTown : TownServices {
    bool done = false;
    bool all_quests_done() const override { return done; }
  };
  // Shares ownership of the towns with the game, so the test can flip them later, and its size
  // tells how often the maker was called.
  std::vector<std::shared_ptr<FakeTown>> made;
  Game::set_town_maker([&](Game&, const std::string&) {
    made.push_back(std::make_shared<FakeTown>());
    return TownEntry{nullptr, made.back()};
  });
  Game game;
  EXPECT_TRUE(game.all_town_quests_done()) << "no town yet";
  game.town("location_1");
  game.town("location_2");
  // A repeated request for location_1 must reuse the first town; made would otherwise hold three.
  game.town("location_1");
  ASSERT_EQ(made.size(), 2u);
  made[0]->done = true;
  // One finished town of two is not enough. With no town at all the answer was true, as there was
  // nothing left to finish.
  EXPECT_FALSE(game.all_town_quests_done());
  made[1]->done = true;
  EXPECT_TRUE(game.all_town_quests_done());
  // The maker refers to the local vector, so it has to be removed before this function returns; a
  // later game would otherwise call into a vector that is gone.
  Game::set_town_maker(nullptr);
}

TEST_F(GameTest, DisablingTheVisitedFarmEndsTheTownVisit) {
  Game game;
  game.enable_farm("location_2");
  game.enable_town("location_2");
  game.set_location("location_2");
  // The town entered is that of the current location, so the location has to be set first.
  game.enter_current_town();
  EXPECT_TRUE(game.is_town_visit());
  // Disabling a farm elsewhere leaves the visit alone; only the one for location_2, where the
  // player is, ends it.
  game.disable_farm("location_3");
  EXPECT_TRUE(game.is_town_visit());
  game.disable_farm("location_2");
  EXPECT_FALSE(game.is_town_visit());
  EXPECT_FALSE(game.is_farm_enabled("location_2"));
  // Farm and town have separate switches: the town stays enabled when the farm of the same
  // location is disabled.
  EXPECT_TRUE(game.is_town_enabled("location_2"));
  game.disable_town("location_2");
  EXPECT_FALSE(game.is_town_enabled("location_2"));
}

TEST_F(GameTest, TheGameKeepsItsWeatherItsBonusesAndMakesPlantItems) {
  world.set_property("root/vegetations", "vegetations", "romashka");
  Game game("adventure");
  // The game makes its own weather the one the free function weather_table returns, so other code
  // can reach it without the Game.
  EXPECT_EQ(weather_table(), &game.weather());
  EXPECT_NE(game.bonuses().find("pour_all"), nullptr);
  // No plant maker is set in this test, so the catalogue has to produce a real Vegetation with its
  // products attached.
  InventoryItemPtr plant = game.item_creator().create("romashka");
  auto* vegetation = dynamic_cast<Vegetation*>(plant.get());
  ASSERT_NE(vegetation, nullptr);
  EXPECT_EQ(plant->name(), "romashka");
  EXPECT_NE(dynamic_cast<ProductOnVegetation*>(vegetation->products()), nullptr);
}

// Without a farm maker the game makes real fields (here without location
// documents, so each warns and keeps its defaults).
class OwnFieldsTest : public GameTest {
 protected:
  // The base fixture is complete before this body runs, so clearing the maker here is the last
  // word; games made in the tests then build real farms.
  OwnFieldsTest() { Game::set_farm_maker(nullptr); }
  platform::test_support::CapturedWarnings warnings;
};

TEST_F(OwnFieldsTest, TheGameMakesAFieldPerLocationThatServesIt) {
  Game game;
  game.set_location("location_2");
  std::shared_ptr<Farm> farm = game.current_farm();
  ASSERT_NE(farm, nullptr);
  // The field and its services are one object, seen through two types, so what is changed through
  // one shows in the other.
  EXPECT_EQ(game.current_farm_services(), static_cast<FarmServices*>(farm.get()));
  EXPECT_EQ(game.farm("location_2"), farm);
  EXPECT_EQ(farm->game(), &game);
  EXPECT_EQ(farm->location_name(), "location_2");
  EXPECT_EQ(&game.inventory_for(Water()), &farm->inventory());
  EXPECT_TRUE(warnings.Contains("location_2"));
}

TEST_F(OwnFieldsTest, DaysOnTheFifthLocationMoveTheStoryOnOnceTheQuestIsFinished) {
  Game game;
  game.set_location("location_5");
  // Collects which of the three story marks the game has, so that each step below can compare the
  // whole set and notice a mark that comes too early.
  auto story = [&] {
    std::set<std::string> marks;
    for (const char* mark : {"end_day1", "end_day2", "end_day3"})
      if (game.has_mark(mark)) marks.insert(mark);
    return marks;
  };
  game.finish_day();
  EXPECT_TRUE(story().empty()) << "the quest is not finished";
  game.set_mark("finish_quest");
  // One mark is added per finished day, in order. The fourth entry repeats the third: a further
  // day adds no new mark.
  const std::set<std::string> expected[] = {{"end_day1"},
                                            {"end_day1", "end_day2"},
                                            {"end_day1", "end_day2", "end_day3"},
                                            {"end_day1", "end_day2", "end_day3"}};
  for (const auto& marks : expected) {
    game.finish_day();
    EXPECT_EQ(story(), marks) << game.day();
  }
  // One day before the quest mark and four after it make 5, so days count on the farm even when
  // the story stands still.
  EXPECT_EQ(game.current_farm()->days_finished(), 5);

  // The same quest mark with a day finished in location_1 must not move the story, which ties it
  // to the fifth location.
  Game elsewhere;
  elsewhere.set_location("location_1");
  elsewhere.set_mark("finish_quest");
  elsewhere.finish_day();
  EXPECT_FALSE(elsewhere.has_mark("end_day1"));
}

TEST_F(GameTest, RidgesMayBeEditedOnTheCurrentLocationOnly) {
  Game game;
  // The ridge is tested with the screen active; the flag is not part of the Game, so it is
  // switched off again at the end.
  set_game_screen_active(true);
  RidgeRectangleHolder ridge("root/test_ridge", math::Point2<int>(0, 0),
                             math::Dimensions2<int>(10, 10), "location_2");
  game.set_location("location_2");
  EXPECT_TRUE(ridge.is_shown());
  game.set_location("location_1");
  EXPECT_FALSE(ridge.is_shown());
  set_game_screen_active(false);
  // Also kept outside the Game, so it is emptied here to keep a later test from starting with this
  // one's location.
  set_ridge_edit_location("");
}

}  // namespace
}  // namespace orvan::velmora
