/*
 * Keeps a factor per weather kind for three keys, bound to property holders, and publishes the
 * latest table built through weather_table.
 */
#include "game/economy/weather.h"

#include "libs/core/exception.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {
Weather* current_table = nullptr;
}  // namespace

Weather* weather_table() { return current_table; }

Weather::Weather()
    : rain_(std::make_shared<tandel::TandelPropertyHolder>("root/common/whether/rain", true)),
      sun_(std::make_shared<tandel::TandelPropertyHolder>("root/common/whether/sun", true)),
      normal_(std::make_shared<tandel::TandelPropertyHolder>("root/common/whether/normal", true)) {
  bind_(*rain_, weather_rain);
  bind_(*sun_, weather_sun);
  bind_(*normal_, weather_normal);
  current_table = this;
}

Weather::~Weather() {
  // An older table that dies later must not withdraw a newer one.
  if (current_table == this) current_table = nullptr;
}

Weather::Row& Weather::factors(const std::string& key) {
  if (key == "bug_arrive") return bug_arrive_;
  if (key == "hungry") return hungry_;
  if (key == "product") return product_;
  throw Exception("Unknown whether k type");
}

void Weather::bind_(tandel::TandelPropertyHolder& holder, int kind) {
  for (const char* key : {"bug_arrive", "hungry", "product"}) {
    float& factor = factors(key)[kind];
    // The updater keeps the factor's address, so the rows must stay in place while the holders
    // live.
    holder.value_float(key, 1.0f, properties::make_value_updater(&factor));
  }
}

// Day 4 is still normal; day 5 is the first decided by chance.
int choose_day_weather(int day) { return day > 4 ? platform::rand() % 3 : weather_normal; }

}  // namespace orvan::velmora
