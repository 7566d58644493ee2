/*
 * Checks the mark schedule against two property managers that the fixture installs as the global
 * registry. The marks and day helpers write the lists and days, a SetMarkByDay built afterwards
 * reads them, and days_set plays it day by day into a string. The last test goes through Game
 * itself, at the end of a day and after loading.
 */
#include "game/economy/set_mark_by_day.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/world/game.h"
#include "game/world/game_record.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"

namespace orvan::velmora {
namespace {

// The lists live in the language tree, each mark's day in the common tree.
class SetMarkByDayTest : public ::testing::Test {
 protected:
  SetMarkByDayTest() {
    registry_[properties::common_property_manager_id] = common_;
    registry_[properties::lang_property_manager_id] = language_;
    properties::set_property_manager_registry(&registry_);
  }
  // The registry is a member of the fixture, so the global pointer must be cleared before it is
  // destroyed.
  ~SetMarkByDayTest() override { properties::set_property_manager_registry(nullptr); }

  void marks(const std::string& list, const std::string& names) {
    test::set_property_value(*language_, "root/set_mark_by_day/" + list, "marks", names);
  }
  void day(const std::string& list, const std::string& mark, int day) {
    test::set_property_value(*common_, "root/set_mark_by_day/" + list + "/" + mark, "day",
                             std::to_string(day));
  }
  // On which of the days the mark is set when applied day by day.
  std::string days_set(const SetMarkByDay& schedule, const std::string& mark, int last = 9) {
    // A new game for each call, so no marks carry over. Character n of the result is day n,
    // counted from 1.
    Game game;
    std::string out;
    for (int d = 1; d <= last; ++d) {
      schedule.apply(game, d);
      out += game.has_mark(mark) ? "x" : ".";
    }
    return out;
  }

  properties::PropertyManagerRegistry registry_;
  std::shared_ptr<properties::PropertyManager> common_ =
      std::make_shared<properties::PropertyManager>();
  std::shared_ptr<properties::PropertyManager> language_ =
      std::make_shared<properties::PropertyManager>();
};

TEST_F(SetMarkByDayTest, MarksFollowTheirSetAndResetDays) {
  // The uneven blanks are deliberate: the marks must still be found as plain "b" and "c".
  marks("set", "a;  b; c");
  marks("reset", "b; c");
  day("set", "a", 3);
  day("set", "b", 3);
  day("reset", "b", 5);
  day("set", "c", 7);
  day("reset", "c", 5);
  const SetMarkByDay schedule;
  //                                  day 123456789
  EXPECT_EQ(days_set(schedule, "a"), "..xxxxxxx");
  // Set from day 3; on day 5 the reset runs after the set, which leaves days 3 and 4.
  EXPECT_EQ(days_set(schedule, "b"), "..xx.....");
  EXPECT_EQ(days_set(schedule, "c"), "......x..");

  // A game loaded on day 10 is brought in line at once.
  Game loaded;
  // A single call must catch up on everything due: b is set for day 3 and then reset for day 5.
  schedule.apply(loaded, 10);
  EXPECT_TRUE(loaded.has_mark("a"));
  EXPECT_FALSE(loaded.has_mark("b"));
}

TEST_F(SetMarkByDayTest, AMarkWithoutADayIsDueOnDayZero) {
  marks("set", "always");
  const SetMarkByDay schedule;
  EXPECT_EQ(days_set(schedule, "always", 2), "xx");
  EXPECT_EQ(schedule.set_marks().begin()->first, 0);
}

TEST_F(SetMarkByDayTest, LiveEditsMoveMarksAndRebuildTheLists) {
  marks("set", "late");
  day("set", "late", 4);
  const SetMarkByDay schedule;
  // Edited after the schedule was built, so this reaches it through the entry's updater.
  day("set", "late", 6);
  EXPECT_EQ(days_set(schedule, "late", 7), ".....xx");
  // The emptied day 4 must be removed from the map, not left behind as an empty list.
  ASSERT_EQ(schedule.set_marks().size(), 1u);
  EXPECT_EQ(schedule.set_marks().begin()->first, 6);

  marks("set", "late; early");
  // When the list is rebuilt early has no day and is filed under 0; this edit moves it to 2.
  day("set", "early", 2);
  EXPECT_EQ(days_set(schedule, "early", 3), ".xx");
  marks("set", "");
  EXPECT_TRUE(schedule.set_marks().empty());
}

TEST_F(SetMarkByDayTest, TheGameAppliesTheScheduleAtDaysEndAndAfterLoading) {
  marks("set", "fair");
  marks("reset", "fair");
  day("set", "fair", 3);
  day("reset", "fair", 11);
  Game game;
  game.finish_day();
  EXPECT_FALSE(game.has_mark("fair"));
  while (game.day() < 10) game.finish_day();
  EXPECT_TRUE(game.has_mark("fair"));

  std::stringbuf bytes;
  io::OStream out(&bytes);
  // Cleared before saving, so the mark seen after loading can come only from the schedule: 10 lies
  // between set day 3 and reset day 11.
  game.reset_mark("fair");
  write_game(out, game);
  Game loaded;
  io::IStream in(&bytes);
  read_game(in, loaded);
  EXPECT_TRUE(loaded.has_mark("fair")) << "brought in line with day 10";
  // Day 11 applies the set due since day 3 and then the reset, so the mark ends cleared.
  loaded.finish_day();
  EXPECT_FALSE(loaded.has_mark("fair"));
}

}  // namespace
}  // namespace orvan::velmora
