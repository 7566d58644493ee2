#pragma once
// The day's weather and how it tunes the field: for each kind a factor on
// the time until a plant's next product, on how long a watering lasts and on
// the pause between creature groups. The factors follow their properties
// under "root/common/whether/" live.
#include <array>
#include <memory>
#include <string>

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

enum WeatherKind : int { weather_normal = 0, weather_sun = 1, weather_rain = 2 };

class Weather {
 public:
  using Row = std::array<float, 3>;

  // Binds the nine factors (1.0 when a property is absent) and publishes
  // the table through weather_table() until it is destroyed.
  Weather();
  ~Weather();
  Weather(const Weather&) = delete;
  Weather& operator=(const Weather&) = delete;

  // The kind must be 0, 1 or 2 (the farm's weather always is).
  float product_factor(int kind) const { return product_[kind]; }
  float hungry_factor(int kind) const { return hungry_[kind]; }
  float bug_arrive_factor(int kind) const { return bug_arrive_[kind]; }

  // The row of "bug_arrive", "hungry" or "product"; any other key throws
  // "Unknown whether k type".
  Row& factors(const std::string& key);

 private:
  void bind_(tandel::TandelPropertyHolder& holder, int kind);

  Row product_{1.0f, 1.0f, 1.0f};
  Row hungry_{1.0f, 1.0f, 1.0f};
  Row bug_arrive_{1.0f, 1.0f, 1.0f};
  std::shared_ptr<tandel::TandelPropertyHolder> rain_;
  std::shared_ptr<tandel::TandelPropertyHolder> sun_;
  std::shared_ptr<tandel::TandelPropertyHolder> normal_;
};

// The game's table of the run, or null outside it.
Weather* weather_table();

// The kind of a new day: always normal up to day 4, else rand() % 3.
int choose_day_weather(int day);

}  // namespace orvan::velmora
