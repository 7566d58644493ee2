/*
 * Drives a farm with clicks and cursor queries at chosen points and checks what was hit, picked up
 * or left alone. The main fixture sets bug and combo properties, then attaches a listener that
 * records the events a click raises. Tests compare that log with the state of the bugs, the farm
 * and the game. A derived fixture adds a helper and a virtual clock, so its boost pause can be
 * skipped without waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/economy/medal_manager.h"
#include "game/objects/bug.h"
#include "game/objects/dropped_item.h"
#include "game/objects/helper.h"
#include "game/objects/quest_item.h"
#include "game/world/farm.h"
#include "game/world/farm_test_support.h"
#include "game/world/game_event_hub.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

const std::string item_data = std::string(TESTDATA_DIR) + "/../../objects/testdata";

// Stores the pointers as they arrive, for comparing which object an event named and in what order.
class ClickLog : public GameEventsListener {
 public:
  void on_combo(Bug* bug, int count, float factor) override {
    combos.push_back({bug, count, factor});
  }
  void on_bug_killed(Bug* bug) override { killed.push_back(bug); }
  void on_dropped_item_picked(DroppedItem* item, Game*) override { picked.push_back(item); }
  void on_quest_item_gathered(QuestItem* item, Game*) override { gathered.push_back(item); }

  struct ComboCall {
    Bug* bug;
    int count;
    float factor;
    // Compares the float exactly, which works because the factors used here, 1 and 2, have exact
    // values.
    friend bool operator==(const ComboCall&, const ComboCall&) = default;
  };
  std::vector<ComboCall> combos;
  std::vector<Bug*> killed;
  std::vector<DroppedItem*> picked;
  std::vector<QuestItem*> gathered;
};

class FarmClickTest : public ::testing::Test {
 protected:
  FarmClickTest() {
    platform::srand(1);
    // The values are life, click radius and experience. With damage 1 a gnat dies at the first hit
    // and a beetle survives two plain ones.
    bug_kind("beetle", "3", "25", "7");
    bug_kind("gnat", "1", "25", "4");
    // Two hits make a combo worth double damage.
    world.set_property("root/combo_set", "combos_count", "1");
    world.set_property("root/combo_set/combo.00001", "comobos_count", "2");
    world.set_property("root/combo_set/combo.00001", "damage", "2");
    // Binding follows the properties, so the table is there to be read.
    world.game->bind_combos();
    world.game->events().add_listener(&log);
  }
  // The log is declared after the world and is destroyed before it, so the game must forget the
  // listener first.
  ~FarmClickTest() override { world.game->events().remove_listener(&log); }

  void bug_kind(const std::string& kind, const std::string& life, const std::string& radius,
                const std::string& exp) {
    world.set_property("root/bugs/" + kind, "life", life);
    world.set_property("root/bugs/" + kind, "click_radius", radius);
    world.set_property("root/bugs/" + kind, "exp", exp);
  }
  Farm& farm() { return *world.farm; }
  // Returns whether something took the click; the result can still be read after on_select_press
  // has ended it.
  bool click(int x, int y) {
    farm().on_select_press({x, y});
    return world.game->target_clicks_manager().click_hit();
  }
  // A point on the bug but off its combo spot.
  static math::Point2<int> off_spot(const Bug& bug) {
    // Searches the click area row by row for a point outside the 25 by 25 square that the farm
    // tests. With radius 25 the area is 50 by 50, so such a point exists and the fallback below is
    // not reached.
    const int r = bug.click_radius();
    const int bx = static_cast<int>(bug.position().x());
    const int by = static_cast<int>(bug.position().y());
    const int sx = bx + bug.mark_offset().x() - r;
    const int sy = by + bug.mark_offset().y() - r;
    for (int y = by - r; y < by + r; ++y)
      for (int x = bx - r; x < bx + r; ++x)
        if (!(x >= sx && x < sx + 25 && y >= sy && y < sy + 25)) return {x, y};
    return {bx, by};
  }

  test::FarmWorld world{item_data};
  ClickLog log;
};

TEST_F(FarmClickTest, OverlappingBugsAreBothHitWithTheirComboAndAKillGivesExperience) {
  auto first = farm().add_bug("beetle", {200, 200});
  auto second = farm().add_bug("beetle", {210, 205});
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(click(600, 100));  // nothing there: a miss

  // The point lies in both squares. The first beetle makes the combo 1 with factor 1, leaving 3 -
  // 1 = 2 life; the second makes it 2 with factor 2, leaving 3 - 2 = 1.
  EXPECT_TRUE(click(205, 202));
  ASSERT_EQ(log.combos.size(), 2u);
  EXPECT_EQ(log.combos[0], (ClickLog::ComboCall{first.get(), 1, 1.0f}));
  EXPECT_EQ(log.combos[1], (ClickLog::ComboCall{second.get(), 2, 2.0f}));
  EXPECT_FLOAT_EQ(first->life(), 2.0f);
  EXPECT_FLOAT_EQ(second->life(), 1.0f);
  EXPECT_EQ(farm().combo_count(), 2);
  EXPECT_FLOAT_EQ(farm().combo_timer(), farm().combo_time());

  // Off the shown spot: the combo breaks and the hit counts once.
  ASSERT_TRUE(first->mark_shown());
  const math::Point2<int> off = off_spot(*first);
  // With the second beetle gone, the click can change just the first one, and its event count
  // stays clear to read.
  farm().remove_bug(second.get());
  EXPECT_TRUE(click(off.x(), off.y()));
  EXPECT_EQ(log.combos.size(), 2u);
  EXPECT_EQ(farm().combo_count(), 0);
  EXPECT_FALSE(first->mark_shown());
  // Life drops from 2 to 1, so the hit beside the spot did plain damage.
  EXPECT_FLOAT_EQ(first->life(), 1.0f);

  const int experience = world.game->experience();
  auto gnat = farm().add_bug("gnat", {400, 300});
  // The combo was reset to 0, so this is hit 1 with factor 1, just enough for a gnat's single
  // life.
  EXPECT_TRUE(click(400, 300));
  EXPECT_EQ(log.killed, (std::vector<Bug*>{gnat.get()}));
  EXPECT_EQ(world.game->experience(), experience + 4);
  farm().update(0.033f);  // the dead bug leaves the list
  // The first beetle is the one left: the second was removed by hand and the gnat died.
  EXPECT_EQ(farm().bugs().size(), 1u);
}

TEST_F(FarmClickTest, ManualWorkOffLeavesBugsAlone) {
  auto bug = farm().add_bug("beetle", {200, 200});
  farm().set_manual_work_enabled(false);
  EXPECT_FALSE(click(200, 200));
  // The cursor query skips bugs too, so the hint is not used up while manual work is off.
  EXPECT_EQ(farm().cursor_kind_at({200, 200}), 0);
  EXPECT_FLOAT_EQ(bug->life(), 3.0f);
  farm().set_manual_work_enabled(true);
  EXPECT_EQ(farm().cursor_kind_at({200, 200}), 6);
  EXPECT_TRUE(farm().bug_hint_given());
}

TEST_F(FarmClickTest, PrizesWaitForThePrizeTutorialQuestItemsDoNot) {
  auto prize = std::make_shared<DroppedItem>();
  prize->set_position({300, 300});
  // The id from the way map serves as the key in the farm's list, because picking uses that key to
  // clear the grid.
  const int prize_id = farm().way_map().add_object({300, 300}, 20);
  farm().prizes()[prize_id] = prize;
  auto item = std::make_shared<QuestItem>();
  item->set_name("key");
  item->set_position({100, 500});
  farm().quest_items()[farm().way_map().add_object({100, 500}, 20)] = item;

  // The cursor offers the prize at once; the click takes it only later.
  EXPECT_EQ(farm().cursor_kind_at({310, 305}), 2);
  EXPECT_FALSE(click(310, 305));
  EXPECT_EQ(farm().prizes().size(), 1u);
  world.user.add_shown_hint("prize_tutorial");
  EXPECT_TRUE(click(310, 305));
  EXPECT_TRUE(farm().prizes().empty());
  EXPECT_EQ(log.picked, (std::vector<DroppedItem*>{prize.get()}));

  // The item stands at x = 100 with a reach of 20: 19 pixels away is inside, exactly 20 is not.
  EXPECT_EQ(farm().cursor_kind_at({119, 500}), 2);
  EXPECT_EQ(farm().cursor_kind_at({120, 500}), 0);
  EXPECT_TRUE(click(110, 510));
  EXPECT_TRUE(farm().quest_items().empty());
  EXPECT_EQ(log.gathered, (std::vector<QuestItem*>{item.get()}));
  EXPECT_EQ(world.game->inventory().count_of(*item), 1);
}

class FarmHelperClickTest : public FarmClickTest {
 protected:
  FarmHelperClickTest() { platform::SetVirtualClock(&clock); }
  ~FarmHelperClickTest() override {
    // Runs before the base class destroys the world, so the helper leaves while its farm still
    // exists.
    if (helper && helper->farm()) helper->leave_farm();
    world.game->set_helper(nullptr);
    // The clock is a member of this fixture, so the platform has to let go of it before it is
    // destroyed.
    platform::SetVirtualClock(nullptr);
  }
  Helper& helper_at(float x, float y) {
    helper = std::make_shared<Helper>();
    world.game->set_helper(helper);
    helper->enter_farm(farm().helper_field());
    // Set after entering the farm, so the test's position is the one that stands.
    helper->position() = {x, y};
    return *helper;
  }

  platform::VirtualClock clock{100000};
  std::shared_ptr<Helper> helper;
};

TEST_F(FarmHelperClickTest, TheHelperAnswersOnlyClicksThatHitNoBug) {
  helper_at(300.0f, 300.0f);
  clock.SetMs(200000);  // past the boost pause
  EXPECT_EQ(farm().cursor_kind_at({300, 300}), 4);
  auto bug = farm().add_bug("beetle", {300, 300});
  // The bug and the helper share the point; the bug is tested first and keeps the click from the
  // helper.
  EXPECT_TRUE(click(300, 300));
  EXPECT_FALSE(helper->boosted()) << "a bug took the click";
  farm().remove_bug(bug.get());
  EXPECT_TRUE(click(300, 300));
  EXPECT_TRUE(helper->boosted());
  EXPECT_FALSE(helper->can_boost());
  // Already boosted and not hungry, the helper offers no cursor, and nothing else lies at this
  // point.
  EXPECT_EQ(farm().cursor_kind_at({300, 300}), 0);
}

TEST_F(FarmClickTest, ClickDamageIsTheWeaponsAttackTimesTheSkillFactors) {
  auto bug = farm().add_bug("beetle", {200, 200});
  // The other tests rely on this value of 1 when they count a beetle's life down from 3.
  EXPECT_FLOAT_EQ(farm().click_damage(*bug), 1.0f);
}

}  // namespace
}  // namespace orvan::velmora
