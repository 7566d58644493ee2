/*
 * These tests run whole farm days in steps of 0.033 seconds and check what the ticks and the day's
 * start and end leave behind. A listener on the game's events counts updates and notes finished
 * days, while the test world stands in for the host with its screen controls and save counter.
 * Waves, prizes and bug lives are written as properties before the farm reads them. The last test
 * repeats a scripted run under a virtual clock and compares the saved bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/product.h"
#include "game/world/effects_object.h"
#include "game/world/farm.h"
#include "game/world/farm_test_support.h"
#include "game/world/game_event_hub.h"
#include "tandel/controls/control.h"
#include "game/world/record_file.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

const std::string farm_day_item_data = std::string(TESTDATA_DIR) + "/../../objects/testdata";

// The event list is open to the tests, which add their own lines to it to check the order of
// things.
class DayLog : public GameEventsListener {
 public:
  void on_update(float) override { ++updates; }
  void on_farm_day_finished() override { events.push_back("farm_day_finished"); }
  int updates = 0;
  std::vector<std::string> events;
};

class FarmDayTest : public ::testing::Test {
 protected:
  FarmDayTest() {
    platform::srand(1);
    world.game->events().add_listener(&log);
  }
  // The listener is a member of the fixture, so it is taken off the hub before it goes away.
  ~FarmDayTest() override { world.game->events().remove_listener(&log); }

  // Ticks the way the game screen does until the day is over.
  int run_day() {
    int ticks = 0;
    // The limit on ticks keeps a day that never ends from hanging the test.
    while (!farm().is_day_over() && ticks < 100000) {
      farm().update(0.033f);
      ++ticks;
    }
    return ticks;
  }
  Farm& farm() { return *world.farm; }

  test::FarmWorld world{farm_day_item_data};
  DayLog log;
};

TEST_F(FarmDayTest, ATenSecondDayEndsOnTheExactTickAndLeavesTheFieldStill) {
  ASSERT_FLOAT_EQ(farm().time_left(), 10.0f);
  // Effects are only made in 3D drawing, which is off unless a test turns it on.
  world.three_d = true;
  farm().show_prize_effect_2({10.0f, 10.0f}, "");  // no controls yet: no target, nothing
  EXPECT_TRUE(farm().effects().empty());
  farm().show_water_effect({10.0f, 10.0f});
  ASSERT_EQ(farm().effects().size(), 1u);
  // Moved away from 1 so that the reset at the day's end can be seen.
  farm().set_bug_time_k(0.5f);

  // 303 ticks leave 0.001 s; the 304th ends the day.
  EXPECT_EQ(run_day(), 304);
  EXPECT_EQ(farm().time_left(), 0.0f);
  // The update event is raised on the closing tick too, so the count equals the number of ticks.
  EXPECT_EQ(log.updates, 304);
  EXPECT_TRUE(farm().effects().empty());
  EXPECT_EQ(farm().bug_time_k(), 1.0f);
}

TEST_F(FarmDayTest, AProductFliesToTheBoxThatHoldsTheNewestUnit) {
  world.three_d = true;
  farm().add_box();
  auto add_product = [this] {
    auto product = std::make_shared<Product>();
    product->set_name("apple");
    farm().inventory().add(product);
  };
  // Boxes of 2 at x 600 and 630 (the indicators have no picture: no width).
  add_product();
  // One product lies in the first box of two, so the target is x 600.
  farm().show_product_effect({10.0f, 20.0f}, "apple");
  add_product();
  add_product();
  // With three products the first box leaves a rest of 1, so the flight goes on to the second box
  // at 630.
  farm().show_product_effect({10.0f, 20.0f}, "apple");
  for (int i = 0; i < 3; ++i) add_product();  // more than the boxes hold: the last box
  farm().show_product_effect({10.0f, 20.0f}, "apple");
  std::vector<float> targets;
  for (const auto& effect : farm().effects()) {
    EXPECT_EQ(effect->interpolator().start(), math::Vector2<float>(10.0f, 20.0f));
    targets.push_back(effect->interpolator().end().x());
  }
  EXPECT_EQ(targets, (std::vector<float>{600.0f, 630.0f, 630.0f}));
}

TEST_F(FarmDayTest, EffectsOnlyInThreeDimensionalDrawing) {
  farm().show_product_effect({1.0f, 2.0f}, "apple");
  farm().show_water_effect_2({1.0f, 2.0f});
  EXPECT_TRUE(farm().effects().empty());
}

TEST_F(FarmDayTest, DaysGrowToTheLongestAndEachFinishedDayIsAnnouncedThenSaved) {
  std::vector<float> lengths;
  for (int day = 0; day < 4; ++day) {
    farm().start_new_day();
    lengths.push_back(farm().time_left());
    run_day();
    farm().finish_day();
    // Noted after finish_day() returns, so the announcement has to stand before the save count in
    // the list.
    log.events.push_back("autosaves " + std::to_string(world.autosaves));
  }
  // The farm starts at 10 seconds and grows by one per day until it stays at 12.
  EXPECT_EQ(lengths, (std::vector<float>{10.0f, 11.0f, 12.0f, 12.0f}));
  EXPECT_EQ(log.events, (std::vector<std::string>{"farm_day_finished", "autosaves 1",
                                                  "farm_day_finished", "autosaves 2",
                                                  "farm_day_finished", "autosaves 3",
                                                  "farm_day_finished", "autosaves 4"}));
  EXPECT_EQ(farm().days_finished(), 4);
}

TEST_F(FarmDayTest, TheDaysWaveBringsItsBugsOntoTheField) {
  const std::string root = "root/locations/location_1/bug_arriver";
  // The wave names the beetle twice, hence the peak of two bugs below.
  world.set_property(root + "/waves/wave.00001/group.00001", "bugs", "beetle; beetle");
  for (int i = 1; i <= 4; ++i)
    world.set_property(root + "/arrive_positions", "pos_" + std::to_string(i),
                       std::to_string(100 * i) + "; 100");
  world.set_property("root/bugs/beetle", "life", "100");
  farm().make_bug_arriver();
  // A day is finished before the first one starts, because finish_day is what moves the arriver to
  // its next wave.
  farm().finish_day();
  farm().start_new_day();
  std::size_t most = 0;
  while (!farm().is_day_over()) {
    farm().update(0.033f);
    // The highest number is kept, since the bugs need not be on the field in any given tick.
    most = std::max(most, farm().bugs().size());
  }
  EXPECT_EQ(most, 2u);
  farm().start_new_day();
  EXPECT_TRUE(farm().bugs().empty());
}

// Counts its ticks and writes its day starts into the same list as the maker's calls, so one
// comparison covers both and their order.
class CountedWell : public FarmWell {
 public:
  explicit CountedWell(std::vector<std::string>& log) : log_(log) {}
  void update(float) override { ++updates; }
  void start_new_day() override { log_.push_back("well day"); }
  void write(io::OStream&) const override {}
  void read(io::IStream&) override {}
  int updates = 0;

 private:
  std::vector<std::string>& log_;
};

TEST_F(FarmDayTest, AnInstalledWellTicksWithTheFieldAndStartsEachDay) {
  FarmServices& services = farm();
  services.add_well_control("pail_1", 1, 2, 3, 4);  // no maker: nothing
  EXPECT_FALSE(farm().has_well());
  std::vector<std::string> made;
  // The present host is copied and one hook is added, because set_host replaces all hooks at once.
  FarmHost host = Farm::host();
  host.make_installed_well = [&made](Farm&, const std::string& pail, int a, int b, int c,
                                     int d) -> std::shared_ptr<FarmWell> {
    // The sum 1 + 2 + 3 + 4 = 10 shows that the four numbers reached the maker.
    made.push_back(pail + " " + std::to_string(a + b + c + d));
    return std::make_shared<CountedWell>(made);
  };
  Farm::set_host(host);
  services.add_well_control("pail_1", 1, 2, 3, 4);
  ASSERT_TRUE(farm().has_well());
  EXPECT_EQ(farm().well_level(), 1);
  farm().update(0.033f);
  farm().start_new_day();
  // Only the update ticks the well; starting a day does not.
  EXPECT_EQ(static_cast<CountedWell&>(*farm().well_control()).updates, 1);
  EXPECT_EQ(made, (std::vector<std::string>{"pail_1 10", "well day"}));
}

TEST_F(FarmDayTest, ThePrizeHintWaitsForADroppedPrizeAndComesOnce) {
  auto queued = [this] {
    const auto& queues = world.game->hint_queue().queues();
    auto found = queues.find("farm_location_1");
    return found == queues.end() ? 0 : static_cast<int>(found->second.size());
  };
  // These 3.3 seconds must not use up the hint's delay, which waits for a dropped prize.
  for (int i = 0; i < 100; ++i) farm().update(0.033f);
  EXPECT_EQ(queued(), 0) << "no prize dropped yet";
  // Puts a prize on the field without setting prize_dropped_, so it cannot start the hint.
  farm().drop_altar_prize({300, 300}, "ring");
  world.set_property("root/locations/location_1/farm/prizes_set", "prizes_count", "1");
  // No "prize_k" is written, and the forced drop does not look at weights.
  world.set_property("root/locations/location_1/farm/prizes_set/prize.00001", "prizes", "ring");
  farm().bind_prize_set();
  farm().drop_items_for_bug(1.0f, {400, 300}, true);
  ASSERT_TRUE(farm().prize_dropped());
  // Ten ticks are 0.33 seconds, still within the delay; the sixty after them add 1.98 seconds and
  // get past it.
  for (int i = 0; i < 10; ++i) farm().update(0.033f);
  EXPECT_EQ(queued(), 0) << "the hint's delay runs first";
  for (int i = 0; i < 60; ++i) farm().update(0.033f);
  EXPECT_EQ(queued(), 1);
  EXPECT_TRUE(world.user.has_shown_hint("prize_tutorial"));
}

// Walks through the conditions one at a time: the location, then the finished quest, then one mark
// per finished day.
TEST_F(FarmDayTest, TheStoryMarksOfTheLastLocationMoveOneStepPerDay) {
  farm().finish_day();
  EXPECT_FALSE(world.game->has_mark("end_day1")) << "not on location_5";
  world.game->set_location("location_5");
  farm().finish_day();
  EXPECT_FALSE(world.game->has_mark("end_day1")) << "before the quest is finished";
  world.game->set_mark("finish_quest");
  std::vector<std::string> reached;
  for (int day = 0; day < 4; ++day) {
    farm().finish_day();
    std::string marks;
    for (const char* mark : {"end_day1", "end_day2", "end_day3"})
      marks += world.game->has_mark(mark) ? "1" : "0";
    reached.push_back(marks);
  }
  // Each string shows the three marks after one day, and the fourth day has nothing left to set.
  EXPECT_EQ(reached, (std::vector<std::string>{"100", "110", "111", "111"}));
}

// Each new day draws the field again: what the day's start took off it
// (creatures, prizes, used-up plants) changed outside a tick.
TEST_F(FarmDayTest, ControlsFollowTheDayAndTheWeatherIsDrawnOncePerFinishedDay) {
  tandel::Control parent;
  farm().create_screen_controls(parent);
  ASSERT_NE(farm().hud(), nullptr);
  farm().update(0.033f);
  EXPECT_FLOAT_EQ(world.hud->time_left, 10.0f - 0.033f);

  // A new farm's weather is chosen: a new day draws none.
  farm().start_new_day();
  // The value -1 means that the controls were never told a weather.
  EXPECT_EQ(world.hud->weather, -1);
  farm().finish_day();
  farm().start_new_day();
  EXPECT_EQ(world.hud->weather, farm().weather());
  // Reset by hand, so that a second call to set_weather would show up below.
  world.hud->weather = -1;
  farm().start_new_day();
  EXPECT_EQ(world.hud->weather, -1);

  farm().destroy_screen_controls();
  EXPECT_EQ(farm().hud(), nullptr);
  // One redraw for each of the three day starts, then the release when the farm lets go of its
  // controls.
  EXPECT_EQ(world.hud->calls, (std::vector<std::string>{"field redrawn", "field redrawn",
                                                         "field redrawn", "released"}));
}

// Three days with a wave of bugs and prizes, clicked at fixed ticks and
// points; the farm's saved record afterwards.
std::string three_scripted_days(unsigned seed) {
  // Time and random numbers are both fixed, so two runs with one seed can differ only through the
  // farm itself.
  platform::VirtualClock clock{5000};
  platform::SetVirtualClock(&clock);
  platform::srand(seed);
  std::string bytes;
  {
    // The inner block destroys the farm while the virtual clock is still installed.
    test::FarmWorld world{farm_day_item_data};
    const std::string root = "root/locations/location_1/bug_arriver";
    world.set_property(root + "/waves/wave.00001/group.00001", "bugs", "beetle; beetle; beetle");
    for (int i = 1; i <= 4; ++i)
      world.set_property(root + "/arrive_positions", "pos_" + std::to_string(i),
                         std::to_string(150 * i) + "; 200");
    world.set_property("root/bugs/beetle", "life", "2");
    world.set_property("root/locations/location_1/farm/prizes_set", "prizes_count", "1");
    world.set_property("root/locations/location_1/farm/prizes_set/prize.00001", "prizes", "ring");
    // With the hint already marked as shown, the prize hint stays out of the run.
    world.user.add_shown_hint("prize_tutorial");
    Farm& farm = *world.farm;
    farm.bind_prize_set();
    farm.make_bug_arriver();
    // Brings up the wave for the first of the three days.
    farm.finish_day();
    for (int day = 0; day < 3; ++day) {
      farm.start_new_day();
      for (int tick = 0; !farm.is_day_over(); ++tick) {
        farm.update(0.033f);
        clock.AdvanceMs(33);
        // Every seventh tick clicks the next arrival point in turn: ticks 0, 7, 14 and 21 give x
        // 150, 300, 450 and 600, and tick 28 starts over. The y value wanders between 200 and 202.
        if (tick % 7 == 0) farm.on_select_press({150 * (1 + tick / 7 % 4), 200 + tick % 3});
      }
      farm.finish_day();
    }
    // Without a kill the comparison would say little about bugs and prizes.
    EXPECT_GT(world.game->experience(), 0) << "the clicks killed bugs";
    bytes = record_bytes([&farm](io::OStream& out) { farm.write(out); });
  }
  // The clock is a local object, so it is uninstalled before the function returns.
  platform::SetVirtualClock(nullptr);
  return bytes;
}

TEST(FarmDays, TheSameSeedAndClicksGiveTheSameFarmAfterThreeDays) {
  const std::string first = three_scripted_days(9);
  // Two empty records would also be equal, so the first one is checked on its own.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(three_scripted_days(9), first);
}

}  // namespace
}  // namespace orvan::velmora
