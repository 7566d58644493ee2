/*
 * Checks the helper's choices and the tasks that follow from them on a test field, with a virtual
 * clock and a fixed random seed. Some tests call plan() directly to look at a single choice;
 * others advance the helper tick by tick until the field's log shows the result, or step a task
 * built by hand. Skill levels are turned into probabilities of 0 or 1 where a test needs a certain
 * outcome.
 */
#include "game/objects/helper_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/bug_mover.h"
#include "game/objects/helper.h"
#include "game/objects/helper_test_support.h"
#include "libs/io/istream.h"
#include "libs/io/object_stream_test_support.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

using io::test::MemoryBuf;

// Sets a bug's position through its mover's oldest record.
void move_bug(Bug& bug, float x, float y) {
  MemoryBuf buffer;
  {
    // The inner scope destroys the stream before the buffer's bytes are read. The leading 0 is the
    // record version, and the mover's own occupation is written back so that only the position
    // changes.
    io::OStream out(&buffer);
    out << std::int32_t{0} << x << y << bug.mover().occupation();
  }
  MemoryBuf input(buffer.bytes());
  io::IStream in(&input);
  bug.mover().read(in);
}

std::vector<int> kinds(const std::vector<HelperCandidate>& candidates) {
  std::vector<int> out;
  for (const HelperCandidate& candidate : candidates) out.push_back(candidate.kind);
  return out;
}

class HelperPlannerTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetVirtualClock(&clock);
    platform::srand(9);
  }
  void TearDown() override {
    // The helper goes first, so that none of its timers outlives the virtual clock.
    drop();
    platform::SetVirtualClock(nullptr);
  }
  // Every probability from the skill levels alone: p = level.
  void probabilities_by_level() {
    // Helper reads its parameters in its constructor, so this has to be called before make().
    field.set_helper_parameter("start_skill_prob", "0");
    field.set_helper_parameter("per_level_skill_prob", "1");
  }
  // A helper standing on the field at (100, 100), past its first boost.
  // Takes the helper off the field, footprint and all.
  void drop() {
    if (helper && helper->farm()) helper->leave_farm();
    helper.reset();
  }
  Helper& make() {
    drop();
    helper = std::make_unique<Helper>();
    helper->enter_farm(field);
    // enter_farm() has put the helper on a random cell, so the position is set by hand and the
    // footprint taken again there.
    helper->position() = {100, 100};
    helper->occupy_cell();
    // One millisecond more than boost_length_ms, so attack_power() is no longer doubled.
    clock.AdvanceMs(5000);
    return *helper;
  }
  template <class Task>
  Task* current() {
    // Null both when there is no task and when the task is of another type, so tests use it to
    // check the type as well.
    return dynamic_cast<Task*>(helper->planner().current().get());
  }
  // Advances until the log holds the line or the tick limit is reached.
  bool run_until(const std::string& line, int ticks = 2000) {
    // The default limit is 2000 ticks of 0.05 s, or 100 s of helper time; the virtual clock is not
    // advanced meanwhile.
    for (int i = 0; i < ticks; ++i) {
      helper->advance(0.05f);
      if (field.count(line) > 0) return true;
    }
    return false;
  }

  platform::VirtualClock clock{50000};
  test::HelperTestField field;
  std::unique_ptr<Helper> helper;
};

TEST_F(HelperPlannerTest, OrdersCandidatesByProbabilityThenDistance) {
  struct Case {
    int gather_column;  // of the bearing plant's ridge (row 5)
    int pour_column;    // of the thirsty plant's ridge (row 5)
    int pour_level;
    std::vector<int> order;
  };
  // A column is 20 px wide and the helper stands level with row 5, so columns 10, 25 and 30 lie
  // 100, 400 and 500 px away. In the last case one skill level outweighs the longer way.
  const std::vector<Case> cases = {
      {10, 25, 0, {helper_task_gather, helper_task_pour}},
      {25, 10, 0, {helper_task_pour, helper_task_gather}},
      {10, 30, 1, {helper_task_pour, helper_task_gather}},
  };
  for (const Case& c : cases) {
    test::HelperTestField local;
    local.add_ridge(c.gather_column, 5, {.products = 1});
    local.add_ridge(c.pour_column, 5, {.thirsty = true});
    local.levels["helper_pour"] = c.pour_level;
    Helper h;
    h.enter_farm(local);
    h.position() = {100, 100};
    h.planner().plan();
    // The list is sorted before the draws, so the order does not depend on which candidate was
    // taken.
    EXPECT_EQ(kinds(h.planner().last_candidates()), c.order) << c.gather_column;
    h.leave_farm();
  }
}

TEST_F(HelperPlannerTest, TakesACandidateOnlyWhenItsProbabilityBeatsTheDraw) {
  for (const int level : {0, 1}) {
    probabilities_by_level();
    field.levels["helper_attack"] = level;
    Helper& h = make();
    field.add_bug("beetle", 300, 300);
    for (int draw = 0; draw < 10; ++draw) {
      // Without this the stroll of the previous round would be kept and prolonged, and the rounds
      // would not start alike.
      h.planner().clear();
      h.planner().plan();
      EXPECT_EQ(h.planner().current_kind(), level == 1 ? helper_task_attack : helper_task_none);
      EXPECT_EQ(current<HelperTargetAttackBug>() != nullptr, level == 1);
      EXPECT_EQ(current<HelperTargetWalk>() != nullptr, level == 0);
    }
    // The sound belongs to a chosen task, so ten choices leave ten lines and a lost draw leaves
    // none.
    EXPECT_EQ(field.count("play data/sounds/helper_targets_bug"), level == 1 ? 10 : 0);
    field.log.clear();
    field.bug_list.clear();
    drop();
  }
}

// The farm owns its bugs: once it drops the bug the helper aims at, neither
// the task nor the planner's candidates keep it alive, and the task is done.
TEST_F(HelperPlannerTest, ABugTheFarmDropsIsNotKeptByTheHelper) {
  probabilities_by_level();
  field.levels["helper_attack"] = 1;
  Helper& h = make();
  // Only a weak pointer is kept, which leaves the field's list as the bug's owner; a strong one
  // here would hide a reference held by the helper.
  const std::weak_ptr<Bug> aimed = field.add_bug("beetle", 300, 300);
  h.planner().plan();
  auto* task = current<HelperTargetAttackBug>();
  ASSERT_NE(task, nullptr);
  // The candidates must still be there, or the check below would say nothing about the pointer
  // their make functions capture.
  ASSERT_FALSE(h.planner().last_candidates().empty());
  field.bug_list.clear();
  EXPECT_TRUE(aimed.expired()) << "its walk cells would stay blocked for good";
  EXPECT_TRUE(task->is_done());
  EXPECT_EQ(task->bug(), nullptr);
  // One step is enough: update() finds the task done and plans anew with no bug left.
  h.advance(0.05f);
  EXPECT_EQ(current<HelperTargetAttackBug>(), nullptr);
}

TEST_F(HelperPlannerTest, KeepsTheNearestCandidateOfEachKind) {
  probabilities_by_level();
  field.levels["helper_product"] = 1;
  // Two plants 100 px left and right of the helper: the first listed wins.
  Ridge& right = field.add_ridge(10, 5, {.products = 1});
  // Column 10 lies at x 200 and column 0 at x 0, both 100 px from the helper, and only a smaller
  // distance replaces the candidate found first.
  field.add_ridge(0, 5, {.products = 1});
  Helper& h = make();
  h.planner().plan();
  ASSERT_NE(current<HelperTargetGatherProductOnVegetation>(), nullptr);
  EXPECT_EQ(&current<HelperTargetGatherProductOnVegetation>()->ridge(), &right);
  EXPECT_FLOAT_EQ(h.planner().last_candidates()[0].distance, 100.0f);

  // A product on the ground nearer than every plant replaces them.
  auto apple = field.add_ground_product("apple", 140, 100);
  h.planner().clear();
  h.planner().plan();
  ASSERT_NE(current<HelperTargetGatherProduct>(), nullptr);
  EXPECT_EQ(current<HelperTargetGatherProduct>()->product().product, apple);

  // A full storage forms no gather candidate at all.
  field.stored = field.capacity;
  h.planner().clear();
  h.planner().plan();
  EXPECT_TRUE(h.planner().last_candidates().empty());
  EXPECT_NE(current<HelperTargetWalk>(), nullptr);
}

TEST_F(HelperPlannerTest, AWhistleHoldsTheHelperThenSuppressesTheInterruptedKind) {
  probabilities_by_level();
  field.levels["helper_product"] = 1;
  field.add_ridge(10, 5, {.products = 5});
  field.add_ridge(20, 5, {.thirsty = true});
  Helper& h = make();
  h.planner().plan();
  ASSERT_EQ(h.planner().current_kind(), helper_task_gather);
  h.whistle();
  EXPECT_EQ(h.planner().current(), nullptr);
  EXPECT_EQ(h.planner().suppressed_kind(), helper_task_gather);
  // One millisecond short of call_pause_ms, so plan() returns before it chooses anything.
  clock.AdvanceMs(749);
  h.planner().plan();
  EXPECT_EQ(h.planner().current(), nullptr);
  clock.AdvanceMs(1);
  // Gathering goes from 1 to 2 and is then set to 0, while pouring goes from 0 to 1 and wins its
  // draw.
  h.planner().plan();  // +1.0 for every kind but the suppressed one
  EXPECT_EQ(h.planner().current_kind(), helper_task_pour);
  EXPECT_FALSE(h.planner().called());
  clock.AdvanceMs(9249);  // 9999 ms after the whistle
  h.planner().clear();
  h.planner().plan();
  // The whistle's addition was spent on the earlier choice, so pouring is back at 0, and gathering
  // is still held at 0.
  EXPECT_EQ(h.planner().current_kind(), helper_task_none);
  // At exactly 10000 ms the suppression no longer holds, and gathering has its probability of 1
  // again.
  clock.AdvanceMs(1);
  h.planner().clear();
  h.planner().plan();
  EXPECT_EQ(h.planner().current_kind(), helper_task_gather);
  EXPECT_EQ(field.count("play data/sounds/whistle_to_helper"), 1);
}

TEST_F(HelperPlannerTest, WalksToAPlantAndGathersWhatFits) {
  probabilities_by_level();
  field.levels["helper_product"] = 1;
  field.capacity = 2;
  Ridge& ridge = field.add_ridge(20, 12, {.products = 3});
  make();
  ASSERT_TRUE(run_until("gather"));
  // Of three products two fill the storage, and the third stays on the plant.
  EXPECT_EQ(field.stored, 2);
  EXPECT_EQ(field.plants[&ridge].products, 1);
  EXPECT_EQ(field.icons.front(), "data/bugs/helper/product_icon");
}

TEST_F(HelperPlannerTest, PicksUpAProductFromTheGround) {
  probabilities_by_level();
  field.levels["helper_product"] = 1;
  auto apple = field.add_ground_product("apple", 400, 300);
  make();
  ASSERT_TRUE(run_until("pick apple"));
  EXPECT_TRUE(apple->is_gathered());
  EXPECT_LT(std::hypot(helper->position().x() - 400, helper->position().y() - 300), 61.0f);
}

TEST_F(HelperPlannerTest, PoursWithoutTakingWater) {
  probabilities_by_level();
  field.levels["helper_pour"] = 1;
  Ridge& ridge = field.add_ridge(15, 25, {.thirsty = true});
  make();
  ASSERT_TRUE(run_until("pour"));
  EXPECT_FALSE(field.plants[&ridge].thirsty);
  // The inventory held no water from the start, so the plant was watered without needing any.
  EXPECT_EQ(field.water, 0);
  EXPECT_EQ(field.count("water used"), 0);
}

TEST_F(HelperPlannerTest, HitsABugInRangeOnceEveryAttackPeriod) {
  struct Case {
    float bug_x;
    bool hit;
  };
  // A long life lets the bug survive all the hits that the test counts.
  field.world.set_bug("beetle", {{"life", "100"}});
  const auto hits = [this] {
    int n = 0;
    // Searching backwards from position 0 can match only at the start, so this counts the lines
    // that begin with "hit ".
    for (const std::string& line : field.world.log) n += line.rfind("hit ", 0) == 0 ? 1 : 0;
    return n;
  };
  // From x 100 the bugs stand 75 and 76 px away, so the attack range of 75 includes its limit.
  for (const Case& c : {Case{175, true}, Case{176, false}}) {
    Helper& h = make();
    // The task is built by hand, so the footprint is released first, as plan() does before it
    // makes one.
    h.release_cell();
    auto bug = field.add_bug("beetle", c.bug_x, 100);
    HelperTargetAttackBug task(field, h, {5, 5}, bug);
    ASSERT_FALSE(task.path_failed());
    task.step(0.125f);
    EXPECT_EQ(hits(), c.hit ? 1 : 0) << c.bug_x;
    field.world.log.clear();
    field.bug_list.clear();
    drop();
  }
  Helper& h = make();
  h.release_cell();
  auto bug = field.add_bug("beetle", 150, 100);
  h.planner().set_current(
      std::make_shared<HelperTargetAttackBug>(field, h, WayMap::NodeIndex{5, 5}, bug));
  std::vector<int> hits_after;
  for (int tick = 1; tick <= 9; ++tick) {
    // Steps of 0.125 s are exact in binary, and four of them make up the 0.5 s period, so the hits
    // fall on ticks 1, 5 and 9.
    h.advance(0.125f);
    hits_after.push_back(hits());
  }
  // The cooldown of 0.5 s lets every fourth tick hit.
  EXPECT_EQ(hits_after, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
}

TEST_F(HelperPlannerTest, SearchesAgainOnlyWhenTheBugMovedMoreThan30Pixels) {
  struct Case {
    float moved;
    long long searches;
  };
  for (const Case& c : {Case{30, 0}, Case{30.5f, 1}}) {
    Helper& h = make();
    h.release_cell();
    auto bug = field.add_bug("beetle", 300, 300);
    HelperTargetAttackBug task(field, h, {5, 5}, bug);
    // Counted after the task is built, so that only searches made by the step are compared.
    const long long before = helper_path_searches();
    move_bug(*bug, 300 + c.moved, 300);
    task.step(0.1f);
    EXPECT_EQ(helper_path_searches() - before, c.searches) << c.moved;
    // After a move of 30 the remembered position stays at 300, so small moves add up against the
    // last search and not against the last tick.
    EXPECT_EQ(task.last_bug_position().x(), c.searches ? 300 + c.moved : 300);
    field.bug_list.clear();
    drop();
  }
}

TEST_F(HelperPlannerTest, AStarvingHelperWalksHomeAndLeaves) {
  // Equal limits leave the random hunger period a single value, so the helper starves early in the
  // run.
  field.set_helper_parameter("hunger_min", "1");
  field.set_helper_parameter("hunger_max", "1");
  Helper& h = make();
  for (int tick = 0; tick < 4000 && !h.is_away(); ++tick) h.advance(0.05f);
  ASSERT_TRUE(h.is_away());
  EXPECT_TRUE(h.is_starving());
  const WayMap& grid = field.way_map();
  // The helper leaves the field from the grid's last column.
  EXPECT_EQ(grid.point_to_cell(h.position().x(), h.position().y()).column, grid.columns() - 1);
  // Away, it is neither advanced nor drawn.
  const math::Vector2<float> at = h.position();
  h.advance(1.0f);
  EXPECT_EQ(h.position(), at);
}

}  // namespace
}  // namespace orvan::velmora
