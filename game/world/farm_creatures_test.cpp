/*
 * These tests drive a farm's bug and drop methods directly, without running a day, and read the
 * results from its lists of bugs, prizes, quest items and controllers. The fixture collects
 * message boxes in place of showing them and writes prize tables as properties before the farm
 * binds to them. Random draws start from a fixed seed, yet the expected results follow from
 * weights, forced drops or restrictions and not from particular draws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/objects/bug.h"
#include "game/objects/creature_image_set.h"
#include "game/objects/dropped_item.h"
#include "game/objects/quest_item.h"
#include "game/world/farm.h"
#include "game/world/farm_test_support.h"
#include "platform/message_box.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

const std::string farm_creatures_item_data = std::string(TESTDATA_DIR) + "/../../objects/testdata";
// Must equal the group the farm builds for its own location, or bind_prize_set reads an empty
// table.
const std::string prize_set = "root/locations/location_1/farm/prizes_set";

class FarmCreaturesTest : public ::testing::Test {
 protected:
  FarmCreaturesTest() {
    platform::srand(1);
    // The responder captures this fixture, so the destructor has to put the previous one back
    // before the fixture is gone.
    previous_responder = platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      return static_cast<int>(platform::IdOk);
    });
  }
  ~FarmCreaturesTest() override { platform::SetMessageBoxResponder(previous_responder); }

  // Entries of {names, factor}, numbered from 1.
  void prize_table(const std::vector<std::pair<std::string, std::string>>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The fixed four zeros give the five-digit number only for a single digit, so a table here
      // may hold at most nine entries.
      const std::string group = prize_set + "/prize.0000" + std::to_string(i + 1);
      world.set_property(group, "prizes", entries[i].first);
      world.set_property(group, "prize_k", entries[i].second);
    }
    world.set_property(prize_set, "prizes_count", std::to_string(entries.size()));
    // Binding comes last, so the farm reads a count and entries that are already complete.
    farm().bind_prize_set();
  }
  Farm& farm() { return *world.farm; }

  test::FarmWorld world{farm_creatures_item_data};
  std::vector<platform::MessageBoxRequest> boxes;
  platform::MessageBoxResponder previous_responder;
};

TEST_F(FarmCreaturesTest, ABugKindThatCannotBeSetUpIsReportedAndStaysOut) {
  // The throwing lookup makes the bug's init() fail, which is the path that add_bug reports.
  CreatureImages::set_image_lookup([](const std::string&, const std::string&) -> Quib::MemoryImage* {
    throw std::runtime_error("no pictures");
  });
  EXPECT_EQ(farm().add_bug("broken", {100, 100}), nullptr);
  // The lookup is static and would also break the beetle below if it stayed.
  CreatureImages::set_image_lookup(nullptr);
  EXPECT_TRUE(farm().bugs().empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Can't init bug: broken");
  EXPECT_EQ(boxes[0].caption, "Error");

  auto bug = farm().add_bug("beetle", {100, 100});
  ASSERT_NE(bug, nullptr);
  EXPECT_TRUE(farm().has_bugs());
  // Null matches no bug, so the beetle is still there for the next call to remove.
  farm().remove_bug(nullptr);
  farm().remove_bug(bug.get());
  EXPECT_FALSE(farm().has_bugs());
}

TEST_F(FarmCreaturesTest, ABugFactorOfZeroNeverDropsThePrizeUnlessForced) {
  prize_table({{"", "1"}, {"ring", "1"}});
  ASSERT_EQ(farm().prize_entries().size(), 2u);
  // The ring weighs 1 * 0 = 0, so the total is 1 and the empty entry covers all of [0, 1).
  for (int i = 0; i < 50; ++i) farm().drop_items_for_bug(0.0f, {400, 300}, false);
  EXPECT_TRUE(farm().prizes().empty());
  EXPECT_FALSE(farm().prize_dropped());

  // Forcing ignores the factor, and the ring is the only name in the pool.
  farm().drop_items_for_bug(0.0f, {400, 300}, true);
  ASSERT_EQ(farm().prizes().size(), 1u);
  EXPECT_EQ(farm().prizes().begin()->second->name(), "ring");
  EXPECT_TRUE(farm().prize_dropped());
  EXPECT_EQ(farm().controllers().size(), 1u);
}

TEST_F(FarmCreaturesTest, PrizesRestrictedToAnotherDifficultyNeverDrop) {
  prize_table({{"ring; crown", "1"}});
  world.set_property("root/dropped_items/ring", "difficults", "hardcore");
  world.set_property("root/dropped_items/crown", "difficults", "hardcore;x");
  for (int i = 0; i < 10; ++i) farm().drop_items_for_bug(1.0f, {400, 300}, true);
  EXPECT_TRUE(farm().prizes().empty());
  // The list is cleared on each call, so ten calls leave two names and not twenty, and refused
  // names stay in it.
  EXPECT_EQ(farm().prize_candidates(), (std::vector<std::string>{"ring", "crown"}));

  // Only the crown now lists the farm's difficulty, so it is chosen whichever name is drawn first.
  world.set_property("root/dropped_items/crown", "difficults", "casual; hardcore");
  farm().drop_items_for_bug(1.0f, {400, 300}, true);
  ASSERT_EQ(farm().prizes().size(), 1u);
  EXPECT_EQ(farm().prizes().begin()->second->name(), "crown");
}

TEST_F(FarmCreaturesTest, DropsLandOnDifferentFreeCellsOrAreLostWithoutRoom) {
  world.game->enable_bug_item("key", 5);
  // "unknown" was never enabled as a bug item, so each of the two calls leaves one key.
  farm().on_bug_died({"key", "unknown"}, {400, 300});
  farm().on_bug_died({"key"}, {400, 300});
  ASSERT_EQ(farm().quest_items().size(), 2u);
  const auto first = farm().quest_items().begin();
  const auto second = std::next(first);
  // The map's keys are the way map's object ids.
  EXPECT_NE(first->first, second->first);
  EXPECT_EQ(farm().controllers().size(), 2u);

  // A field without room: the drops vanish without a word.
  farm().way_map().mark_rect({0, 0}, {800, 600});
  // The forced drop needs a valid candidate, so that only the lack of room can stop it.
  prize_table({{"ring", "1"}});
  farm().on_bug_died({"key"}, {400, 300});
  farm().drop_items_for_bug(1.0f, {400, 300}, true);
  EXPECT_EQ(farm().quest_items().size(), 2u);
  EXPECT_TRUE(farm().prizes().empty());
}

TEST_F(FarmCreaturesTest, TheAltarsPrizeLandsWhereTheAltarStands) {
  farm().drop_altar_prize({500, 450}, "");
  EXPECT_TRUE(farm().prizes().empty());
  farm().drop_altar_prize({500, 450}, "ring");
  ASSERT_EQ(farm().prizes().size(), 1u);
  EXPECT_TRUE(farm().prizes().begin()->second->is_prize());
  // The altar's prize must not set off the prize hint.
  EXPECT_FALSE(farm().prize_dropped());
  // Gone with the day.
  farm().start_new_day();
  EXPECT_TRUE(farm().prizes().empty());
  // Clearing the list is not enough: the prize's place in the way map has to be released as well.
  EXPECT_TRUE(farm().way_map().is_free(20, 30));
}

}  // namespace
}  // namespace orvan::velmora
