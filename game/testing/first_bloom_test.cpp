// The first bloom's balloon keeps its word through the first three days of a
// new game, played by the scripted player on the game's own data in 3-D and
// 2-D mode: a player who plants only tulips, only daisies, or both in turn.
// At every tick the balloon stands only by a plant that blooms within a few
// seconds, the bloom it promises comes, it goes once that plant blooms or is
// lost, and it never stands over a creature for longer than a moment.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/controls/farm_screen_controls.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/place_balloon.h"
#include "game/controls/steady_place.h"
#include "game/objects/bug.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora::testing {
namespace {

struct Planting {
  const char* name;
  std::vector<std::string> plants;
  // A plant that can bloom on day 1 is among them.
  bool blooms;
};

const Planting plantings[] = {
    {"Tulips", {"tulip_0"}, false},
    {"Daisies", {"daisy_0"}, true},
    {"TulipsAndDaisies", {"tulip_0", "daisy_0"}, true},
};

struct Case {
  bool three_d;
  Planting planting;
};

// What the watch saw of the balloon over the days.
struct BloomWatch {
  int ticks_shown = 0;
  int promises = 0;
  int promises_kept = 0;
  int promises_lost = 0;
};

class FirstBloomTest : public ::testing::TestWithParam<Case> {
 protected:
  FirstBloomTest() { entry_parts() = program_entry_parts(); }
  ~FirstBloomTest() override { entry_parts() = EntryParts(); }
};

TEST_P(FirstBloomTest, TheBalloonStandsOnlyByAPlantThatBloomsSoonAndGoesWithIt) {
  const Case& param = GetParam();
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {acceleration_option(param.three_d)};
  options.wait_for_loading = true;
  GameDriver driver(options);
  ASSERT_EQ(driver.app().Is3DMode(), param.three_d);
  PlayerGoals goals;
  goals.campaign = true;
  // A good half minute of each day by hand, the rest run out.
  goals.farm_ticks = 1500;
  goals.plants = param.planting.plants;
  ScriptedPlayer player(driver, goals);
  const float step = static_cast<float>(driver.app().update_step_ms()) / 1000.0f;

  BloomWatch seen;
  // The plant promised, its life, and the farm seconds since the promise.
  Vegetation* promised = nullptr;
  std::weak_ptr<const void> promised_life;
  float promised_for = 0.0f;
  bool promised_shown = false;
  // Seconds the balloon has stood over a creature, in a row.
  float over_creature = 0.0f;
  bool kept_frame = false;
  bool late = false;
  std::function<void()> watch = [&] {
    driver.at(driver.tick() + 1, watch);
    auto* screen = player.top_as<GameScreen>();
    if (screen == nullptr) return;
    tandel::Tooltip* balloon = screen->first_flower_balloon();
    Vegetation* plant = screen->first_flower_plant();
    // A promise ends when its plant blooms or is lost.
    if (promised != nullptr && (promised_life.expired() || plant != promised)) {
      if (promised_shown) {
        const bool kept = !promised_life.expired() && promised->has_products();
        ++(kept ? seen.promises_kept : seen.promises_lost);
      }
      promised = nullptr;
    }
    if (plant != nullptr && plant != promised) {
      promised = plant;
      promised_life = plant->lifetime();
      promised_for = 0.0f;
      promised_shown = false;
    }
    if (promised != nullptr) {
      promised_for += step;
      if (promised->has_products()) return;
      if (promised_for > GameScreen::first_bloom_seconds + 1.0f && !late) {
        late = true;
        ADD_FAILURE() << promised->name() << ": the bloom promised did not come";
      }
    }
    if (balloon == nullptr || !balloon->is_visible()) {
      over_creature = 0.0f;
      return;
    }
    ++seen.ticks_shown;
    if (!promised_shown) {
      promised_shown = true;
      ++seen.promises;
    }
    ASSERT_NE(plant, nullptr) << "a shown balloon names its plant";
    ASSERT_NE(plant->products(), nullptr) << plant->name();
    EXPECT_TRUE(plant->products()->has_free_node()) << plant->name() << " cannot bloom";
    EXPECT_LE(plant->product_timer(), GameScreen::first_bloom_seconds) << plant->name();
    // Its tail points into its plant.
    const Quib::Rect frame(balloon->absolute_position().x(), balloon->absolute_position().y(),
                           balloon->dimensions().width(), balloon->dimensions().height());
    EXPECT_FALSE(frame.Intersect(plant->shown_area()).IsEmpty()) << "the balloon stands apart from its plant";
    bool over = false;
    const Quib::Rect body = balloon_body(*balloon);
    for (const std::shared_ptr<Bug>& bug : screen->farm().bugs()) {
      if (!bug) continue;
      const int r = bug->click_radius();
      const Quib::Rect creature(static_cast<int>(bug->position().x()) - r, static_cast<int>(bug->position().y()) - r,
                                2 * r, 2 * r);
      over = over || !body.Intersect(creature).IsEmpty();
    }
    over_creature = over ? over_creature + step : 0.0f;
    EXPECT_LE(over_creature, SteadyPlace::moment + SteadyPlace::least_stay + 2 * step)
        << "the balloon stands over a creature";
    if (!kept_frame) {
      kept_frame = true;
      driver.at(driver.tick() + 2, [&] {
        keep_frame(driver, std::string("first_bloom_") + param.planting.name + (param.three_d ? "_3d" : "_2d"));
      });
    }
  };
  driver.at(driver.tick() + 1, watch);
  for (int i = 0; i < 20000 && player.deeds().days_ended < 3; ++i) ASSERT_TRUE(player.act()) << player.last_action();
  EXPECT_GE(player.deeds().days_ended, 3) << player.top_type() << " after " << player.last_action();
  if (param.planting.blooms) {
    EXPECT_GE(seen.promises, 1) << "a plant that blooms was pointed at";
    EXPECT_GE(seen.promises_kept, 1) << "the bloom came";
  } else {
    EXPECT_EQ(seen.promises, 0) << "no plant that blooms soon: no balloon";
  }
  EXPECT_EQ(seen.promises, seen.promises_kept + seen.promises_lost + (promised != nullptr && promised_shown ? 1 : 0));
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const bool three_d : {true, false})
    for (const Planting& planting : plantings) out.push_back({three_d, planting});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Plantings, FirstBloomTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.three_d ? "ThreeD" : "TwoD") + info.param.planting.name;
                         });

}  // namespace
}  // namespace orvan::velmora::testing
