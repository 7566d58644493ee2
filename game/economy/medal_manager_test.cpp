/*
 * Drives the medal managers through the event hub of a real Game and checks the counters in a test
 * profile and the names queued for award. The fixture installs the property registry, the profile
 * source and the water reader, then puts its own set of managers in place of the game's. Most
 * tests call tick first, since many handlers ignore events until set-up is done. A day ends with
 * two events in a fixed order, and awards() then empties the queue and raises the levels, which
 * moves each medal on to its next threshold.
 */
#include "game/economy/medal_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/product.h"
#include "game/world/game.h"
#include "libs/io/istream.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {
namespace {

// Plants and bouquets are only passed through by the hub; the managers never
// look into them, so addresses of plain storage stand in for them.
alignas(16) unsigned char stand_ins[64];
// Spaced by the alignment a plant needs: a manager may bind a reference to one.
Vegetation* plant(int index) { return reinterpret_cast<Vegetation*>(stand_ins + 16 * index); }
const FarmBouquetData& bouquet() { return *reinterpret_cast<const FarmBouquetData*>(stand_ins); }

class MedalManagerTest : public testing::Test {
 protected:
  MedalManagerTest() {
    registry_[properties::common_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    registry_[properties::lang_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    // Must be in place before the first event sets a manager up, because that is when the
    // thresholds are read from the properties.
    properties::set_property_manager_registry(&registry_);
    fill_missing_medals(profile);
    // Answers for this fixture's game alone; a manager of another game would find no medal.
    MedalManager::set_profile_medals([this](Game& played) {
      return &played == &game ? &profile : nullptr;
    });
    // A plant without an entry in the map reads as 0 water, so its death counts as drying out and
    // breaks the streak.
    DontDieVegetationMedalManager::set_water_left([this](const Vegetation& vegetation) {
      auto found = water.find(&vegetation);
      return found == water.end() ? 0.0f : found->second;
    });
    game.events().set_sound_player(nullptr);
    // The game's own managers leave the hub: each test counts with its own.
    const GameMedalManagers& own = game.medal_managers();
    // Both sets of managers would move the same profile medals, so with the game's own still
    // listening one kill would count twice.
    for (GameEventsListener* listener :
         std::initializer_list<GameEventsListener*>{
             own.gather_product.get(), own.dont_hit_vegetation.get(), own.dont_die_vegetation.get(),
             own.target_clicks.get(), own.bug_kill.get(), own.fast_reaction.get(), own.trade.get()})
      game.events().remove_listener(listener);
    managers = std::make_unique<GameMedalManagers>(&game);
  }
  ~MedalManagerTest() override {
    // The managers leave the hub while the game still exists. The two callbacks and the registry
    // pointer are global and refer to members of this fixture, so they are cleared before those
    // members go.
    managers.reset();
    MedalManager::set_profile_medals(nullptr);
    DontDieVegetationMedalManager::set_water_left(nullptr);
    properties::set_property_manager_registry(nullptr);
  }

  void set_property(const std::string& group, const std::string& name, const std::string& value) {
    test::set_common_property(group, name, value);
  }

  template <class T>
  T& medal() {
    // The cast to a reference throws if the medal stored under this name is of another kind, so
    // such a mix-up fails the test at once.
    return dynamic_cast<T&>(*find_medal(profile, T::kind_name));
  }
  CountingMedal& counting(const std::string& name) {
    return dynamic_cast<CountingMedal&>(*find_medal(profile, name));
  }

  // The farm's first tick sets the six event-driven managers up.
  void tick() { game.events().raise_update(0.02f); }
  // The day-end screen, then the player goes on to the next day.
  void end_day() {
    // The award checks run on the first event and the per-day counters are cleared on the second.
    // In the reverse order a day's clicks would be wiped before they were judged.
    game.events().raise_day_end();
    game.events().raise_farm_day_finished();
  }
  void kills(int count) {
    for (int i = 0; i < count; ++i) game.events().raise_bug_killed(nullptr);
  }
  // Takes the queued awards, as the screens do, raising the levels.
  std::vector<std::string> awards() {
    std::vector<std::string> names;
    while (game.has_queued_medal()) {
      names.push_back(game.pop_queued_medal());
      // Raising the level here makes the next award depend on the next level's threshold, and
      // closes a medal that has reached its highest.
      find_medal(profile, names.back())->level_up();
    }
    return names;
  }
  // The queued awards of one medal; the others are taken as well.
  std::vector<std::string> awards_of(const std::string& name) {
    std::vector<std::string> names;
    for (const std::string& award : awards())
      if (award == name) names.push_back(award);
    return names;
  }
  // One click on the field: 'h' did something, 'm' did nothing.
  void click(char outcome) {
    TargetClicksMedalManager& clicks = *managers->target_clicks;
    clicks.begin_click();
    if (outcome == 'h') clicks.mark_hit();
    clicks.end_click();
  }

  // The managers are declared after the game and the game after the data its managers use, so
  // destruction in reverse order also takes the users first.
  properties::PropertyManagerRegistry registry_;
  MedalList profile;
  std::map<const Vegetation*, float> water;
  Game game;
  std::unique_ptr<GameMedalManagers> managers;
};

using Names = std::vector<std::string>;

TEST_F(MedalManagerTest, BugKillsAddUpOverDaysAndRestartAtTheAward) {
  kills(5);  // before set-up: ignored
  EXPECT_EQ(medal<BugKillMedal>().count(), 0);
  tick();
  // One short of the default threshold of 10. The nine carry over the day end, and the three that
  // follow make 12.
  kills(9);
  end_day();
  EXPECT_EQ(awards(), Names{});
  EXPECT_EQ(medal<BugKillMedal>().count(), 9);
  kills(3);
  EXPECT_EQ(game.has_queued_medal(), false);  // only the day end checks
  game.events().raise_day_end();
  EXPECT_EQ(medal<BugKillMedal>().count(), 0);  // the two beyond the threshold are gone
  EXPECT_EQ(awards(), Names{"bug_kill"});
  game.events().raise_farm_day_finished();
  EXPECT_EQ(medal<BugKillMedal>().level(), 1);
}

// Level 1 gets its own value before set-up and level 0 is edited after it, so both the first read
// and the updater are covered. Levels without a property keep the default.
TEST_F(MedalManagerTest, ThresholdsComeFromTheLevelsPropertiesAndFollowEdits) {
  set_property("root/trophy_room_screen/medals/bug_kill/level_1", "bugs_kill", "2");
  tick();
  const auto& levels = managers->bug_kill->levels();
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0]->threshold, 10);
  EXPECT_EQ(levels[1]->threshold, 2);
  EXPECT_EQ(levels[2]->threshold, 10);
  // This medal has a highest level of 1, hence a single entry.
  EXPECT_EQ(managers->target_clicks->levels().size(), 1u);
  EXPECT_EQ(managers->target_clicks->levels()[0]->threshold, 20);

  set_property("root/trophy_room_screen/medals/bug_kill/level_0", "bugs_kill", "3");
  EXPECT_EQ(levels[0]->threshold, 3);
  kills(3);
  end_day();
  EXPECT_EQ(awards(), Names{"bug_kill"});
  // The award just taken raised the medal to level 1, whose threshold is 2, so two kills are
  // enough.
  kills(2);
  end_day();
  EXPECT_EQ(awards(), Names{"bug_kill"});
}

TEST_F(MedalManagerTest, AnAttackBreaksTheDontHitStreakAndItsDayIsNotCounted) {
  tick();
  for (int day = 1; day <= 4; ++day) end_day();
  EXPECT_EQ(medal<DontHitVegetationMedal>().count(), 4);
  game.events().raise_vegetation_attacked(plant(0), 3.0f);
  EXPECT_EQ(medal<DontHitVegetationMedal>().count(), 0);
  end_day();
  EXPECT_EQ(medal<DontHitVegetationMedal>().count(), 0);
  end_day();
  EXPECT_EQ(medal<DontHitVegetationMedal>().count(), 1);
  // The clean day before this loop counted 1, so these eight bring the streak to 9, and one more
  // day reaches the threshold of 10.
  for (int day = 2; day <= 9; ++day) end_day();
  // The attack does not touch the don't-die streak, which reaches 10 during these same days and
  // queues its own award. Looking at one name keeps that award out of the comparison.
  EXPECT_EQ(awards_of("dont_hit_vegetation"), Names{});
  end_day();
  EXPECT_EQ(awards_of("dont_hit_vegetation"), Names{"dont_hit_vegetation"});
  EXPECT_EQ(medal<DontHitVegetationMedal>().count(), 0);
}

TEST_F(MedalManagerTest, OnlyAPlantThatDriedOutBreaksTheDontDieStreak) {
  tick();
  struct Case {
    float water_left;
    bool breaks;
  };
  // Any water above 0 keeps the streak. The counter reads 3 and 6 after the first two cases and is
  // 8 when the third breaks it, so it stays below 10 and no award resets it by itself.
  const Case cases[] = {{5.0f, false}, {0.01f, false}, {0.0f, true}, {-2.0f, true}};
  for (const Case& c : cases) {
    end_day();
    end_day();
    water[plant(1)] = c.water_left;
    const std::int32_t before = medal<DontDieVegetationMedal>().count();
    game.events().raise_vegetation_died(plant(1));
    end_day();
    EXPECT_EQ(medal<DontDieVegetationMedal>().count(), c.breaks ? 0 : before + 1) << c.water_left;
    EXPECT_EQ(managers->dont_die_vegetation->failed_today(), false);
  }
  // An attack is not a death.
  const std::int32_t before = medal<DontDieVegetationMedal>().count();
  game.events().raise_vegetation_attacked(plant(1), 1.0f);
  end_day();
  EXPECT_EQ(medal<DontDieVegetationMedal>().count(), before + 1);
}

TEST_F(MedalManagerTest, ADayOfTargetClicksCountsOnlyWhenEveryClickHit) {
  struct Case {
    std::string clicks;
    bool awarded;
  };
  // The check below looks at the whole queue, and both streak medals count a day per case. Seven
  // cases keep them under their threshold of 10; a tenth day would queue their awards too. In the
  // case with a miss in the middle, the twenty later hits are ignored.
  const Case cases[] = {
      {std::string(25, 'h'), true},
      {std::string(20, 'h'), true},
      {std::string(19, 'h'), false},
      {std::string(24, 'h') + "m", false},
      {"m" + std::string(25, 'h'), false},
      {std::string(10, 'h') + "m" + std::string(20, 'h'), false},
      {"", false},
  };
  tick();
  for (const Case& c : cases) {
    for (char outcome : c.clicks) click(outcome);
    // The two events are raised separately so that the queue can be examined before the new day
    // clears the clicks.
    game.events().raise_day_end();
    const Names expected = c.awarded ? Names{"target_clicks"} : Names{};
    EXPECT_EQ(game.has_queued_medal(), c.awarded) << c.clicks;
    while (game.has_queued_medal()) game.pop_queued_medal();  // keep the level at 0
    game.events().raise_farm_day_finished();
    EXPECT_EQ(medal<TargetClicksMedal>().hits(), 0);
    EXPECT_FALSE(medal<TargetClicksMedal>().missed());
  }
}

// Without a tick, neither the hit nor the miss may reach the medal; a miss that did would spoil
// the whole day.
TEST_F(MedalManagerTest, TargetClicksBeforeSetUpAreNotCounted) {
  click('h');
  click('m');
  EXPECT_EQ(medal<TargetClicksMedal>().hits(), 0);
  EXPECT_FALSE(medal<TargetClicksMedal>().missed());
  // The day's end sets it up as well.
  game.events().raise_farm_day_finished();
  EXPECT_TRUE(managers->target_clicks->is_ready());
  click('h');
  EXPECT_EQ(medal<TargetClicksMedal>().hits(), 1);
}

TEST_F(MedalManagerTest, GatheredProductsCountWhenTheirNameEndsInTheNextLevel) {
  struct Case {
    int level;
    std::string name;
    bool counts;
  };
  // Ordered by level, because the loop below can raise the medal but not lower it.
  const Case cases[] = {
      {0, "apple_1", true}, {0, "apple_2", false}, {0, "apple", false},  {0, "", false},
      {1, "apple_2", true}, {1, "apple_1", false}, {1, "rose_12", true}, {2, "tulip3", true},
      {2, "tulip_2", false},
  };
  tick();
  for (const Case& c : cases) {
    auto& gather = medal<GatherProductMedal>();
    while (gather.level() < c.level) gather.level_up();
    gather.reset_count();
    Product product;
    product.set_name(c.name);
    game.events().raise_product_gathered(plant(0), &product);
    // A null product must add nothing, so the expected count stays at 1 or 0.
    game.events().raise_product_gathered(plant(0), nullptr);
    EXPECT_EQ(gather.count(), c.counts ? 1 : 0) << c.level << " " << c.name;
  }
}

TEST_F(MedalManagerTest, FastReactionsBelowTheThresholdAreLostAtTheDayEnd) {
  tick();
  for (int i = 0; i < 9; ++i) game.events().raise_fast_pour();
  EXPECT_EQ(medal<FastReactionMedal>().count(), 9);
  end_day();
  EXPECT_EQ(medal<FastReactionMedal>().count(), 0);
  EXPECT_EQ(awards(), Names{});
  // Pours and gathers share one counter: five of each make the 10 that the award takes.
  for (int i = 0; i < 5; ++i) {
    game.events().raise_fast_pour();
    game.events().raise_fast_gather();
  }
  end_day();
  EXPECT_EQ(awards(), Names{"fast_reaction"});
  EXPECT_EQ(medal<FastReactionMedal>().count(), 0);
}

TEST_F(MedalManagerTest, SalesOfOneDayReachTheTradeThresholdTogether) {
  // No start event: the first sale sets the manager up.
  game.events().raise_goods_sold(6);
  EXPECT_TRUE(managers->trade->is_ready());
  EXPECT_EQ(medal<TradeMedal>().count(), 6);
  game.events().raise_farm_day_finished();
  EXPECT_EQ(medal<TradeMedal>().count(), 0);  // money counts per day
  // Had the first 6 survived the new day, this sale would make 12 and queue an award. Starting
  // from 0 it stays at 6, and the next 5 make 11.
  game.events().raise_goods_sold(6);
  EXPECT_EQ(awards(), Names{});
  game.events().raise_goods_sold(5);
  EXPECT_EQ(awards(), Names{"trade_medal"});  // at once, not at the day end
  EXPECT_EQ(medal<TradeMedal>().count(), 0);
}

TEST_F(MedalManagerTest, BouquetsCountOnceWhateverTheNumberOfFarms) {
  // GameMedalManagers has no bouquet manager, so the test makes one for each farm, and the first
  // made is the first on the hub.
  auto first_farm = std::make_unique<BouqetMedalManager>(&game);
  auto second_farm = std::make_unique<BouqetMedalManager>(&game);
  game.events().raise_start();
  EXPECT_TRUE(first_farm->is_ready());
  EXPECT_TRUE(first_farm->is_counting());
  EXPECT_FALSE(second_farm->is_counting());
  for (int i = 0; i < 6; ++i) game.events().raise_bouquet_made(bouquet());
  end_day();  // bouquets add up over days
  EXPECT_EQ(medal<BouqetMedal>().count(), 6);
  // Destroying the first manager takes it off the hub. The second goes on from the 6 in the shared
  // medal: three more make 9, and the tenth bouquet queues the award.
  first_farm.reset();
  EXPECT_TRUE(second_farm->is_counting());
  for (int i = 0; i < 3; ++i) game.events().raise_bouquet_made(bouquet());
  EXPECT_EQ(awards(), Names{});
  game.events().raise_bouquet_made(bouquet());
  EXPECT_EQ(awards(), Names{"bouqet_medal"});
  EXPECT_EQ(medal<BouqetMedal>().count(), 0);
}

TEST_F(MedalManagerTest, AMedalAtItsHighestLevelIsLeftAlone) {
  // These medals are closed from the start, so the events below, several of them well past a
  // threshold, must neither move a counter nor queue a name.
  for (const char* name : {"bug_kill", "target_clicks", "fast_reaction", "trade_medal",
                                  "dont_hit_vegetation", "gather_product"}) {
    MedalPtr found = find_medal(profile, name);
    while (found->can_level_up()) found->level_up();
  }
  tick();
  kills(30);
  for (int i = 0; i < 12; ++i) {
    click('h');
    game.events().raise_fast_pour();
  }
  game.events().raise_goods_sold(100);
  Product product;
  // At level 3 the next digit would be 4, so the name matches and just the closed medal keeps the
  // product from counting.
  product.set_name("apple_4");
  game.events().raise_product_gathered(plant(0), &product);
  end_day();
  EXPECT_EQ(awards(), Names{});
  EXPECT_EQ(medal<BugKillMedal>().count(), 0);
  EXPECT_EQ(medal<TargetClicksMedal>().hits(), 0);
  EXPECT_EQ(medal<FastReactionMedal>().count(), 0);
  EXPECT_EQ(medal<TradeMedal>().count(), 0);
  EXPECT_EQ(medal<DontHitVegetationMedal>().count(), 0);
  EXPECT_EQ(medal<GatherProductMedal>().count(), 0);
}

TEST_F(MedalManagerTest, AProfileWithoutTheRightMedalLeavesItsManagerIdle) {
  // The bug-kill medal is missing and a stored medal of another kind holds
  // the target-clicks name.
  profile.erase(profile.begin() + 5);
  // Confirms that the position erased above was the bug-kill medal; a change in the order of the
  // kinds would stop the test here.
  ASSERT_EQ(find_medal(profile, "bug_kill"), nullptr);
  auto impostor = std::make_shared<BugKillMedal>();
  // find_medal returns the first match, so from the front this medal hides the real target-clicks
  // medal once it carries that name.
  profile.insert(profile.begin(), impostor);
  // Reading overwrites the name, as a damaged profile may do.
  std::string bytes("\0\0\0\0\0\0\0\0\x0d\0\0\0target_clicks\0\0\0\0\1\0\0\0\0", 34);
  std::stringbuf buffer(bytes);
  io::IStream in(&buffer);
  impostor->read(in);
  ASSERT_FALSE(in.fail());
  ASSERT_EQ(find_medal(profile, "target_clicks"), impostor);

  tick();
  EXPECT_TRUE(managers->bug_kill->is_ready());
  EXPECT_EQ(managers->bug_kill->medal(), nullptr);
  kills(20);
  // The manager does find a medal by name, but the cast to its own kind gives null, so 25 hits,
  // enough for an award otherwise, go nowhere.
  for (int i = 0; i < 25; ++i) click('h');
  end_day();
  EXPECT_EQ(awards(), Names{});
  EXPECT_EQ(impostor->count(), 0);
}

TEST_F(MedalManagerTest, ManagersJoinTheHubInTheGamesOrderAndLeaveIt) {
  std::vector<GameEventsListener*> expected = {
      managers->gather_product.get(), managers->dont_hit_vegetation.get(),
      managers->dont_die_vegetation.get(), managers->target_clicks.get(),
      managers->bug_kill.get(), managers->fast_reaction.get(), managers->trade.get()};
  std::vector<GameEventsListener*> listeners = game.events().listeners();
  ASSERT_GE(listeners.size(), expected.size());
  // Compares the tail of the list, since the game may have listeners of its own ahead of these.
  EXPECT_EQ(std::vector<GameEventsListener*>(listeners.end() - expected.size(), listeners.end()),
            expected);
  const std::size_t others = listeners.size() - expected.size();
  managers.reset();
  EXPECT_EQ(game.events().listeners().size(), others);
}

TEST_F(MedalManagerTest, WithoutAProfileTheManagersStayIdle) {
  MedalManager::set_profile_medals(nullptr);
  // The source is asked at set-up, not at construction, so this set finds no medal on the tick
  // below. It still reports ready, because the search is not repeated.
  GameMedalManagers fresh(&game);
  managers.reset();
  tick();
  // Past the default threshold of 10, so an award would show up if any medal were bound.
  kills(12);
  end_day();
  EXPECT_TRUE(fresh.bug_kill->is_ready());
  EXPECT_EQ(fresh.bug_kill->medal(), nullptr);
  EXPECT_EQ(awards(), Names{});
}

}  // namespace
}  // namespace orvan::velmora
