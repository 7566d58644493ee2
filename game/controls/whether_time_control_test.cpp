/*
 * Checks the dial's tick sounds, its pointer angle and the loading of its weather picture within a
 * started game. Sounds are counted by a recorder, and drawing goes to an image in memory.
 */
#include "game/controls/whether_time_control.h"

#include <gtest/gtest.h>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/controls/hud_test_support.h"

namespace orvan::velmora {
namespace {

class WhetherTimeTest : public ::testing::Test {
 protected:
  WhetherTimeTest() {
    entry_parts() = EntryParts();
    options.data = testing::project_data_menu_first();
    driver = std::make_unique<testing::GameDriver>(options);
    EXPECT_TRUE(driver->run_to_tick(1));
  }
  ~WhetherTimeTest() override {
    driver.reset();
    entry_parts() = EntryParts();
  }
  void draw(WhetherTimeControl& dial) {
    // The target lives for one draw; the tests look at the dial's state afterwards, not at the
    // pixels.
    Quib::MemoryImage target;
    target.Create(200, 200);
    Quib::Graphics g(&target);
    dial.draw(g);
  }
  testing::ScopedSoundRecorder sounds;
  testing::DriverOptions options;
  std::unique_ptr<testing::GameDriver> driver;
  tandel::Control parent;
};

TEST_F(WhetherTimeTest, TicksWhenTheWholeSecondsChangeInTheLastFive) {
  WhetherTimeControl dial(parent, "root/game_screen/whether_time_ctrl");
  dial.set_day_length(60.0f);
  // 10 and 5 are not below the limit. 4.99 ticks as 4, 4.2 is still 4, and 3.9 ticks as 3, which
  // makes two sounds.
  for (float t : {10.0f, 5.0f, 4.99f, 4.2f, 3.9f}) dial.set_time_left(t);
  EXPECT_EQ(sounds.manager.count("data\\sounds\\tick"), 2);
  // 2.5, 1.5 and 0.5 tick as 2, 1 and 0; the final 0.0 has the same whole second as 0.5 and adds
  // no sound.
  for (float t : {2.5f, 1.5f, 0.5f, 0.0f}) dial.set_time_left(t);
  EXPECT_EQ(sounds.manager.count("data\\sounds\\tick"), 5) << "4, 3, 2, 1 and 0 s left";
  EXPECT_EQ(dial.last_tick(), 0);
}

TEST_F(WhetherTimeTest, ThePointerTurnsWithTheDaysShareGone) {
  WhetherTimeControl dial(parent, "root/game_screen/whether_time_ctrl");
  dial.set_day_length(40.0f);
  dial.set_time_left(10.0f);
  // min 0 and max two pi in the game's data.
  EXPECT_FLOAT_EQ(dial.pointer_angle(), 6.2831855f * (1.0f - 10.0f / 40.0f));
  EXPECT_EQ(dial.rotate_position(), math::Point2<int>(43, 13));
}

TEST_F(WhetherTimeTest, ANewWeatherIsShownAtTheNextDrawAndAnUnknownOneShowsNoPicture) {
  WhetherTimeControl dial(parent, "root/game_screen/whether_time_ctrl");
  dial.set_day_length(40.0f);
  // The picture is loaded while drawing, so it is null until this call.
  draw(dial);
  const Quib::MemoryImage* normal = dial.weather_image();
  ASSERT_NE(normal, nullptr);
  dial.set_weather(0);
  EXPECT_EQ(dial.weather_image(), normal) << "the same kind keeps the picture";
  dial.set_weather(2);
  EXPECT_EQ(dial.weather_image(), nullptr);
  draw(dial);
  EXPECT_NE(dial.weather_image(), nullptr);
  EXPECT_NE(dial.weather_image(), normal);
  // No picture belongs to kind 7: the old one is dropped and the draw finds nothing to put in its
  // place.
  dial.set_weather(7);
  draw(dial);
  EXPECT_EQ(dial.weather_image(), nullptr);
  // Small, without a day length: no pointer, nothing undefined.
  WhetherTimeControl badge(parent, "root/game_screen/whether_time_ctrl");
  badge.set_small(true);
  draw(badge);
}

}  // namespace
}  // namespace orvan::velmora
