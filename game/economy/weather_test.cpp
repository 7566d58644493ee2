/*
 * Checks that Weather takes its factors from the property tree, follows later edits and is
 * reachable through weather_table() while it lives, and that choose_day_weather() draws later days
 * from the generator. The fixture installs a property registry first, because a Weather built
 * afterwards binds its factors through it. The property tests write values with set(), build a
 * Weather on the stack and read the factors back by kind.
 */
#include "game/economy/weather.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "libs/core/exception.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/random.h"

namespace orvan::velmora {
namespace {

class WeatherTest : public ::testing::Test {
 protected:
  WeatherTest() {
    registry_[properties::common_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry_);
  }
  // Withdraws the pointer before registry_ is destroyed, so the global setting never points at a
  // dead registry.
  ~WeatherTest() override { properties::set_property_manager_registry(nullptr); }

  void set(const std::string& kind, const std::string& name, const std::string& value) {
    test::set_common_property("root/common/whether/" + kind, name, value);
  }

  properties::PropertyManagerRegistry registry_;
};

TEST_F(WeatherTest, WithoutPropertiesEveryFactorIsOne) {
  Weather weather;
  for (int kind : {weather_normal, weather_sun, weather_rain}) {
    EXPECT_FLOAT_EQ(weather.product_factor(kind), 1.0f);
    EXPECT_FLOAT_EQ(weather.hungry_factor(kind), 1.0f);
    EXPECT_FLOAT_EQ(weather.bug_arrive_factor(kind), 1.0f);
  }
}

TEST_F(WeatherTest, EachKindReadsItsOwnNodeAndFollowsLiveEdits) {
  set("sun", "product", "0.5");
  set("rain", "hungry", "2");
  set("normal", "bug_arrive", "1.5");
  Weather weather;
  EXPECT_FLOAT_EQ(weather.product_factor(weather_sun), 0.5f);
  EXPECT_FLOAT_EQ(weather.product_factor(weather_normal), 1.0f);
  EXPECT_FLOAT_EQ(weather.product_factor(weather_rain), 1.0f);
  EXPECT_FLOAT_EQ(weather.hungry_factor(weather_rain), 2.0f);
  EXPECT_FLOAT_EQ(weather.hungry_factor(weather_sun), 1.0f);
  EXPECT_FLOAT_EQ(weather.bug_arrive_factor(weather_normal), 1.5f);

  set("sun", "product", "0.25");
  EXPECT_FLOAT_EQ(weather.product_factor(weather_sun), 0.25f);
}

TEST_F(WeatherTest, FactorRowsByKeyAndAnUnknownKeyThrows) {
  Weather weather;
  // factors() returns a reference to the row itself, so a write through it shows up in
  // hungry_factor().
  weather.factors("hungry")[weather_sun] = 3.0f;
  EXPECT_FLOAT_EQ(weather.hungry_factor(weather_sun), 3.0f);
  EXPECT_EQ(&weather.factors("product"), &weather.factors("product"));
  try {
    weather.factors("wind");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unknown whether k type");
  }
}

TEST_F(WeatherTest, TheLiveTableIsPublishedWhileItExists) {
  EXPECT_EQ(weather_table(), nullptr);
  {
    Weather weather;
    EXPECT_EQ(weather_table(), &weather);
  }
  EXPECT_EQ(weather_table(), nullptr);
}

TEST(DayWeather, NormalUpToDayFourThenEveryKindFromTheGenerator) {
  platform::srand(1);
  for (int day = 0; day <= 4; ++day) EXPECT_EQ(choose_day_weather(day), weather_normal) << day;
  // Seeding again restarts the sequence, so the values below hold however many numbers the early
  // days drew.
  platform::srand(1);
  // The first three numbers after seed 1 leave the remainders 2, 2 and 1: rain, rain, sun.
  const int expected[] = {41 % 3, 18467 % 3, 6334 % 3};
  for (int value : expected) EXPECT_EQ(choose_day_weather(5), value);
}

}  // namespace
}  // namespace orvan::velmora
