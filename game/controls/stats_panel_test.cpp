/*
 * Runs the panel inside a driven field screen and checks what its accessors report after the
 * game's values change. The driver advances to a given tick, the test changes the game or plans
 * input, and a few ticks later the polled counters must have followed. Inventory counts arrive
 * through listeners and can be checked without another tick. The fraction's arithmetic is tested
 * alone, without a screen.
 */
#include "game/controls/stats_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "game/app/config_values.h"
#include "game/controls/field_test_support.h"
#include "game/economy/quest_log.h"
#include "game/objects/water.h"
#include "tandel/particles/particle_manager.h"
#include "tandel/widgets/static_particles.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::FieldScreen;
using testing::GameDriver;

// The tests reach the panel through shared testing state, so the fixture clears the field screen
// before each test and resets the entry parts after it.
class StatsPanelTest : public ::testing::Test {
 protected:
  StatsPanelTest() {
    testing::use_field_screen(nullptr);
    options.data = testing::field_data(true);
  }
  ~StatsPanelTest() override { entry_parts() = EntryParts(); }

  // The panel and game belong to the field screen, so each test first runs the driver to tick 2
  // before calling these.
  static ItemStatControl& panel() { return testing::field_screen().stats(); }
  static Game& game() { return testing::field_screen().game(); }

  testing::DriverOptions options;
};

// Money goes from 100 to 100 + 23 = 123 and needs ticks, because the panel polls it. The water
// count changes inside add_item through the listener, so it is checked at once and brings the
// bursts from 1 to 2.
TEST_F(StatsPanelTest, TheFirstFillBurstsNothingALaterChangeBurstsOnceAtItsCounter) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  EXPECT_EQ(panel().burst_count(), 0);
  EXPECT_EQ(panel().money_text(), L"100");
  EXPECT_FALSE(panel().water_text().empty());
  EXPECT_FALSE(panel().product_text().empty());
  game().add_money(23);
  ASSERT_TRUE(driver.run_to_tick(4));
  EXPECT_EQ(panel().money_text(), L"123");
  EXPECT_EQ(panel().burst_count(), 1);
  EXPECT_TRUE(panel().particles().manager().has_emitters()) << "the burst is on screen";
  ASSERT_TRUE(driver.run_to_tick(6));
  EXPECT_EQ(panel().burst_count(), 1) << "an unchanged counter costs nothing";
  // A water change bursts at the water counter.
  const std::wstring water = panel().water_text();
  // No tick is run after this call, which shows that the listener alone updates the text.
  game().add_item(std::make_shared<Water>());
  EXPECT_NE(panel().water_text(), water);
  EXPECT_EQ(panel().burst_count(), 2);
}

// The setting lives outside the fixture. Pressing the key twice takes it from 1 to 0 and back to
// 1, so it ends as it began.
TEST_F(StatsPanelTest, TheCapacityKeyTogglesTheCountsWithAndWithoutCapacity) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  Farm& farm = testing::field_screen().farm();
  const std::wstring count = std::to_wstring(farm.inventory().count_of(Water()));
  const std::wstring full = count + L"/" + std::to_wstring(farm.water_capacity());
  ASSERT_EQ(config_show_capacity.get(), 1);
  EXPECT_EQ(panel().water_text(), full);
  // The key is planned for tick 3 and the text is read at tick 4, after the press has been
  // handled.
  driver.key_at(3, 'C');
  ASSERT_TRUE(driver.run_to_tick(4));
  EXPECT_EQ(panel().water_text(), count);
  EXPECT_EQ(panel().product_text().find(L'/'), std::wstring::npos);
  driver.key_at(5, 'C');
  ASSERT_TRUE(driver.run_to_tick(6));
  EXPECT_EQ(panel().water_text(), full) << "twice gives the first form again";
}

// Seven digits need two separators, which also proves that grouping goes on past the first
// thousand.
TEST_F(StatsPanelTest, MoneyIsWrittenWithTheSkinsSeparatorAndTheDayIsAtLeastOne) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  EXPECT_EQ(panel().day_text(), L"1") << "day 0 shows 1";
  game().set_money(1234567);
  ASSERT_TRUE(driver.run_to_tick(4));
  EXPECT_EQ(panel().money_text(), L"1,234,567");
}

// The driver stands still after tick 2, so the blink timers move only by the steps passed here.
// The glyph timer still holds its full 0.2 s, as it counts down only while there is news.
TEST_F(StatsPanelTest, TheQuestGlyphBlinksForItsRunWhenTheLogHasNews) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  ItemStatControl& p = panel();
  EXPECT_EQ(p.quest_label(), L"q");
  game().quest_log().set_updated(true);
  // Short steps do not flip it; each 0.2 s does.
  p.update_quest_button(0.05f);
  EXPECT_EQ(p.quest_label(), L"q");
  // 0.05 + 0.15 uses up the 0.2 s, so this call makes the first flip, to "w".
  p.update_quest_button(0.15f);
  const std::wstring expected[] = {L"w", L"q", L"w", L"q"};
  for (const std::wstring& label : expected) {
    EXPECT_EQ(p.quest_label(), label);
    EXPECT_EQ(p.quest_button().text(), label);
    p.update_quest_button(0.2f);
  }
  // After its run the news glyph stands still until the log is read.
  for (int i = 0; i < 20; ++i) p.update_quest_button(0.2f);
  EXPECT_EQ(p.quest_label(), L"w");
  for (int i = 0; i < 10; ++i) {
    p.update_quest_button(0.2f);
    EXPECT_EQ(p.quest_label(), L"w");
  }
  // Reading the log is imitated by clearing its flag; the label must go back on the next update,
  // without waiting for the glyph timer.
  game().quest_log().set_updated(false);
  p.update_quest_button(0.1f);
  EXPECT_EQ(p.quest_label(), L"q");
  EXPECT_EQ(p.quest_button().text(), L"q");
}

TEST_F(StatsPanelTest, TheMenuButtonOnlyRaisesARequest) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  tandel::StringButton& menu = panel().menu_button();
  const math::Point2<int> at = menu.absolute_position();
  // The click lands 10 inside the button's corner, and the ticks up to 6 leave time for it to be
  // handled.
  driver.click_at(3, at.x() + 10, at.y() + 10);
  ASSERT_TRUE(driver.run_to_tick(6));
  EXPECT_TRUE(panel().menu_requested());
  panel().clear_menu_request();
  EXPECT_FALSE(panel().menu_requested());
}

// Both points must be in screen coordinates, so the panel's own position is part of the expected
// values.
TEST_F(StatsPanelTest, PrizesFlyToTheMoneyCounterAndThePortraitsMiddleOnTheScreen) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  const math::Point2<int> money = panel().money_position();
  const math::Point2<int> portrait = panel().portrait_center();
  // The panel stands at the bottom of the screen, its places are inside it.
  EXPECT_GE(money.y(), panel().absolute_position().y());
  // The portrait is 80 by 80 and stands 8 from the panel's left and top edges, which puts its
  // middle at 48 across.
  EXPECT_EQ(portrait.x(), 8 + 80 / 2);
  EXPECT_EQ(portrait.y(), panel().absolute_position().y() + 8 + 80 / 2);
}

// Needs no fixture, since the function is static and uses only its arguments. The expected values
// 0, 0.5 and 1 are exact in binary, so plain equality is enough.
TEST(ExperienceFraction, IsAlwaysBetweenZeroAndOne) {
  struct Case {
    int experience, base, next;
    float fraction;
  };
  const Case cases[] = {
      {10, 10, 20, 0.0f},                      // exactly at a threshold: an empty bar
      {15, 10, 20, 0.5f}, {25, 10, 20, 1.0f},  // beyond: clamped
      {5, 10, 20, 0.0f},  {7, 0, 0, 1.0f},     // an empty table
      {7, 10, 10, 1.0f},                       // two equal entries
      {7, 20, 10, 1.0f},                       // a table going down
  };
  for (const Case& c : cases)
    EXPECT_EQ(ItemStatControl::experience_fraction(c.experience, c.base, c.next), c.fraction)
        << c.experience << " " << c.base << " " << c.next;
}

// Reaching the first entry exactly raises the shown level from 1 to 2 and empties the bar, because
// that entry is now the base. The large addition is checked only for its range, as the level
// reached depends on the table.
TEST_F(StatsPanelTest, TheExperienceBarFollowsTheGamesLevel) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  EXPECT_EQ(panel().shown_level(), 1);
  EXPECT_EQ(panel().experience_fraction(), 0.0f);
  const std::vector<std::int32_t>& table = game().experience_levels();
  // Two entries are needed for a real span after the first level; with fewer, the bar would count
  // as full and the later check for 0 would fail.
  ASSERT_GE(table.size(), 2u);
  game().add_experience(table[0]);
  ASSERT_TRUE(driver.run_to_tick(4));
  EXPECT_EQ(panel().shown_level(), 2);
  EXPECT_EQ(panel().experience_fraction(), 0.0f) << "exactly at the threshold";
  game().add_experience(1000000);
  ASSERT_TRUE(driver.run_to_tick(6));
  EXPECT_GE(panel().experience_fraction(), 0.0f);
  EXPECT_LE(panel().experience_fraction(), 1.0f);
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// The background is chosen in the constructor, so a second panel is built after the location
// changes. The first one is compared at the end to show that it kept its own picture.
TEST_F(StatsPanelTest, TheLastLocationShowsCrystalsOnItsOwnBackground) {
  GameDriver driver(options);
  ASSERT_TRUE(driver.run_to_tick(2));
  tandel::Skin& skin = *tandel::Skin::instance();
  EXPECT_EQ(panel().background(), skin.image("root/stat_back"));
  game().set_location("location_5");
  ItemStatControl crystals(testing::field_screen().control(), game());
  EXPECT_EQ(crystals.background(), skin.image("root/stat_back_loc5"));
  EXPECT_NE(crystals.background(), panel().background());
}

}  // namespace
}  // namespace orvan::velmora
