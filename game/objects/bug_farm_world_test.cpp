/*
 * Runs the farm-backed bug world against a small real farm with planted ridges. The first test
 * compares its answers with the farm's and the plant's own, the second checks that drops reach the
 * installed hooks, and the last lets a real bug walk to a plant and bite it.
 */
#include "game/objects/bug_farm_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/objects/bug.h"
#include "game/objects/vegetation_test_support.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

using Strings = std::vector<std::string>;

TEST(FarmBugWorldTest, AnswersFromTheFarmsRidgesAndPlants) {
  test::PlantWorld world;
  FarmBugWorld bugs(*world.farm);
  auto bare = world.add_ridge({100, 100});
  auto planted = world.add_ridge({400, 300});
  auto plant = world.plant("rose", planted);
  // The location's own ridges come first, in the farm's order.
  const std::vector<Ridge*> ridges = bugs.ridges();
  ASSERT_GE(ridges.size(), 2u);
  // Only the last two entries are compared, because the location may bring ridges of its own.
  EXPECT_EQ(ridges[ridges.size() - 2], bare.get());
  EXPECT_EQ(ridges.back(), planted.get());
  EXPECT_FALSE(bugs.has_plant(*bare));
  EXPECT_FALSE(bugs.can_attack(*bare));
  EXPECT_TRUE(bugs.plant_dead(*bare));
  EXPECT_TRUE(bugs.has_plant(*planted));
  EXPECT_EQ(bugs.can_attack(*planted), plant->can_attack());
  EXPECT_FALSE(bugs.bears(*planted, "apple"));
  EXPECT_EQ(&bugs.way_map(), &world.farm->way_map());
  EXPECT_FLOAT_EQ(bugs.bug_time_k(), world.farm->bug_time_k());
  const float before = plant->life();
  bugs.attack_plant(*planted, 0.5f);
  EXPECT_FLOAT_EQ(plant->life(), before - 0.5f);
  // No sound manager: nothing plays.
  EXPECT_EQ(bugs.play_sound("data/sounds/bug_attack", true), -1);
  // Equal addresses show that the second request reuses the set built by the first.
  EXPECT_EQ(&bugs.creature_images("move"), &bugs.creature_images("move"));
}

TEST(FarmBugWorldTest, DropsGoToTheFarmsHooks) {
  test::PlantWorld world;
  FarmBugWorld bugs(*world.farm);
  Strings calls;
  // Leaves no entry in calls, so the final comparison also proves that this early death was
  // ignored.
  bugs.on_bug_died({"key"}, {1, 2});  // no hook: nothing
  bugs.set_died_hook([&](const Strings& items, const math::Point2<int>& at) {
    calls.push_back("died " + items.front() + " " + std::to_string(at.x()));
  });
  bugs.set_prize_hook([&](float factor, const math::Point2<int>&, bool aura) {
    calls.push_back("prize " + std::to_string(static_cast<int>(factor)) + (aura ? " aura" : ""));
  });
  bugs.on_bug_died({"key"}, {7, 8});
  bugs.drop_items_for_bug(2.0f, {7, 8}, true);
  EXPECT_EQ(calls, (Strings{"died key 7", "prize 2 aura"}));
}

TEST(FarmBugWorldTest, ABugWalksTheFarmToItsPlantAndEatsIt) {
  platform::srand(1);
  test::PlantWorld world;
  FarmBugWorld bugs(*world.farm);
  auto ridge = world.add_ridge({400, 300});
  auto plant = world.plant("rose", ridge);
  ASSERT_TRUE(plant->can_attack());
  Bug bug("beetle", math::Vector2<float>(100.0f, 100.0f), bugs);
  bug.init();
  const float before = plant->life();
  // Stops at the first bite; 400 ticks of 0.05 s allow the walk at most 20 s.
  for (int i = 0; i < 400 && plant->life() == before; ++i) bug.tick(0.05f);
  EXPECT_LT(plant->life(), before);
  // One bite must not have killed the plant, as the mover would then have dropped its target.
  EXPECT_EQ(bug.mover().target(), ridge.get());
}

}  // namespace
}  // namespace orvan::velmora
