#include "game/screens/game_screen.h"
#include "game/screens/game_screen_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/data_paths.h"
#include "game/app/game_main.h"
#include "game/app/static_objects.h"
#include "game/controls/farm_screen_controls.h"
#include "game/controls/hud_test_support.h"
#include "game/screens/continue_day_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/saved_slots.h"
#include "game/world/user.h"
#include "platform/virtual_keys.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

using testing::GameDriver;

// The day's gains are saved when the day ends, not only when the next one
// starts: a program that ends under the continuation keeps them.
TEST_F(GameScreenTest, TheDaysEndSavesTheDaysGains) {
  GameDriver& driver = start();
  enter_farm(driver, 2.0f);
  const std::string autosave = GameSession::instance()->saved_slots()->autosave_path("adventure");
  std::filesystem::remove(autosave);
  game->add_money(123);
  for (int i = 0; i < 400 && !screen->day_over(); ++i) ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_TRUE(screen->day_over());
  ASSERT_TRUE(std::filesystem::exists(autosave));
  const int money = game->money();
  ASSERT_TRUE(GameSession::instance()->saved_slots()->load_autosave("adventure"));
  EXPECT_EQ(GameSession::instance()->game()->money(), money);
}

TEST_F(GameScreenTest, ADayRunsOneStepPerTickTicksItsLastSecondsAndEndsWithTheContinuation) {
  GameDriver& driver = start();
  enter_farm(driver, 6.0f);
  EXPECT_EQ(top(driver), "orvan::velmora::GameScreen");
  const int day = game->day();
  const float before = farm->time_left();
  ASSERT_TRUE(driver.run_ticks(1));
  EXPECT_EQ(farm->time_left(), before - screen->step()) << "exactly one step per tick";
  for (int i = 0; i < 400 && !screen->day_over(); ++i) ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_TRUE(screen->day_over());
  EXPECT_EQ(sounds.manager.count("data\\sounds\\tick"), 5) << "4, 3, 2, 1 and 0 s left";
  EXPECT_EQ(sounds.manager.count("data\\sounds\\day_end"), 1);
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_EQ(top(driver), "orvan::velmora::ContinueDayScreen");
  auto& continuation = dynamic_cast<ContinueDayScreen&>(*screen->continue_day_screen());
  const std::wstring next = std::to_wstring(day + 1);
  EXPECT_NE(continuation.close_button().text().find(next), std::wstring::npos);
  // A shut-down while it shows leaves the farm.
  ASSERT_FALSE(game->is_farm_visit());
  game->enter_current_farm();
  driver.app().OnShutdownStarting();
  EXPECT_FALSE(game->is_farm_visit()) << "the shut-down left the farm";
  // The farm stands still under it (while its fade runs).
  const float frozen = farm->time_left();
  ASSERT_TRUE(driver.run_ticks(12));
  EXPECT_EQ(farm->time_left(), frozen);
  const size_t below = driver.stack().size() - 2;
  driver.key_at(driver.tick() + 1, platform::vk::Return);
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(4));
  EXPECT_EQ(driver.stack().size(), below) << "both screens popped, once";
  EXPECT_EQ(top(driver), "orvan::velmora::MainMenuScreen");
  EXPECT_FALSE(game->is_farm_visit());
  // Gone, it no longer listens.
  game->enter_current_farm();
  driver.app().OnShutdownStarting();
  EXPECT_TRUE(game->is_farm_visit()) << "the screen's listener outlived it";
  game->leave_current_farm();
}

TEST_F(GameScreenTest, SpacePausesTheFarmAndAReleaseResumesIt) {
  GameDriver& driver = start();
  enter_farm(driver);
  driver.key_at(driver.tick() + 1, platform::vk::Space);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(driver), "orvan::velmora::PauseScreen");
  const float frozen = farm->time_left();
  // Another key leaves the game paused.
  driver.key_at(driver.tick() + 1, 'A');
  ASSERT_TRUE(driver.run_ticks(10));
  EXPECT_EQ(farm->time_left(), frozen);
  EXPECT_TRUE(driver.app().is_paused());
  driver.click_at(driver.tick() + 1, 400, 300);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_FALSE(driver.app().is_paused());
  EXPECT_EQ(top(driver), "orvan::velmora::GameScreen");
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_LT(farm->time_left(), frozen);
}

TEST_F(GameScreenTest, LosingTheFocusPauses) {
  GameDriver& driver = start();
  enter_farm(driver);
  driver.at(driver.tick() + 1, [&driver] { driver.app().OnLostFocus(); });
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(driver), "orvan::velmora::PauseScreen");
  ASSERT_NE(screen->pause_screen(), nullptr);
}

// The visit ends with the day: under the continuation the game, and the
// game saved then, are off the farm on the day the continuation goes on to.
TEST_F(GameScreenTest, TheDaysEndLeavesTheFarmBeforeItSaves) {
  GameDriver& driver = start();
  enter_farm(driver, 0.5f);
  const int next = game->day() + 1;
  for (int i = 0; i < 60 && !screen->continue_day_screen(); ++i) ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_NE(screen->continue_day_screen(), nullptr);
  EXPECT_FALSE(game->is_farm_visit());
  EXPECT_EQ(game->day_of_play(), next);
  SaveSlotInfo saved;
  ASSERT_TRUE(GameSession::instance()->saved_slots()->describe_autosave("adventure", saved));
  EXPECT_EQ(saved.day, next);
}

}  // namespace
}  // namespace orvan::velmora

namespace orvan::velmora {
namespace {

// The day as the player sees it, in both screen modes; with
// VELMORA_FRAME_DIR set the frames are kept to look at.
TEST_F(GameScreenTest, TheFarmDayIsDrawnInBothModes) {
  for (bool accelerated : {true, false}) {
    const std::string mode = accelerated ? "3d" : "2d";
    options.data.push_back(testing::acceleration_option(accelerated));
    GameDriver& driver = start();
    enter_farm(driver, 5.5f);
    ASSERT_TRUE(driver.run_ticks(20));
    testing::keep_frame(driver, "game_screen_day_" + mode);
    // The field is drawn, not left black.
    EXPECT_NE(driver.pixel(400, 300) & 0xFFFFFF, 0u);
    driver.key_at(driver.tick() + 1, platform::vk::Space);
    ASSERT_TRUE(driver.run_ticks(14));
    testing::keep_frame(driver, "game_screen_pause_" + mode);
    driver.click_at(driver.tick() + 1, 400, 300);
    for (int i = 0; i < 400 && !screen->continue_day_screen(); ++i) ASSERT_TRUE(driver.run_ticks(1));
    ASSERT_TRUE(driver.run_ticks(14));
    testing::keep_frame(driver, "game_screen_continue_" + mode);
    screen.reset();
    farm.reset();
    game.reset();
    driver_.reset();
    options.data.pop_back();
  }
}

}  // namespace
}  // namespace orvan::velmora

#include "game/screens/road_test_support.h"
#include "game/screens/select_difficult_screen.h"
#include "tandel/widgets/image_push_button.h"

namespace orvan::velmora {
namespace {

// The road of the real program: the menu's adventure, the difficulty, the
// world map and the town's way to the farm open the day on the game screen;
// the day ends on the continuation, which goes back to the map.
class FarmDayRoadTest : public ::testing::Test, public testing::RoadFixture {
 protected:
  FarmDayRoadTest() { install_game_screen(); }
  GlobalMapScreen* map() const {
    auto* starter = dynamic_cast<AdventureGameStarter*>(session().starter());
    return starter ? dynamic_cast<GlobalMapScreen*>(starter->map_screen().get()) : nullptr;
  }
  void run(GameDriver& game, uint64_t ticks) { ASSERT_TRUE(game.run_ticks(ticks)); }
};

TEST_F(FarmDayRoadTest, TheTownsWayToTheFarmPlaysADayOfTheFirstFarm) {
  for (bool accelerated : {true, false}) {
    const std::string mode = accelerated ? "3d" : "2d";
    options.data.push_back(testing::acceleration_option(accelerated));
    GameDriver& game = boot();
    game.at(3, [] { session().play(ProfileGames::adventure); });
    ASSERT_TRUE(game.run_to_tick(16));
    auto* choice = top<SelectDifficultScreen>();
    ASSERT_NE(choice, nullptr);
    game.at(17, [choice] { choice->choose(Difficult::casual); });
    ASSERT_TRUE(game.run_to_tick(32));
    GlobalMapScreen* world = map();
    ASSERT_NE(world, nullptr);
    // The opening story over the map.
    game.key_at(game.tick() + 1, platform::vk::Escape);
    run(game, 14);
    // The town's way to the farm (the map's farm buttons take no click).
    game.at(game.tick() + 1, [world] {
      RoadFixture::game()->set_location("location_1");
      world->enter_farm_from_town();
    });
    run(game, 3);
    for (int i = 0; i < 400 && is_level_loading(); ++i) run(game, 1);
    run(game, 30);
    auto* day = top<GameScreen>();
    ASSERT_NE(day, nullptr) << game.stack().back().type;
    testing::keep_frame(game, "road_farm_day_" + mode);
    // The day runs out.
    day->farm().update_field(day->farm().time_left() - 1.0f);
    for (int i = 0; i < 100 && !day->continue_day_screen(); ++i) run(game, 1);
    ASSERT_NE(day->continue_day_screen(), nullptr);
    run(game, 14);
    testing::keep_frame(game, "road_day_over_" + mode);
    game.key_at(game.tick() + 1, platform::vk::Return);
    run(game, 14);
    EXPECT_EQ(top<GlobalMapScreen>(), world);
    EXPECT_FALSE(RoadFixture::game()->is_farm_visit());
    driver.reset();
    options.data.pop_back();
  }
}

}  // namespace
}  // namespace orvan::velmora

#include "game/controls/storage_full_sign_control.h"
#include "game/economy/medal.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/world/ridge.h"
#include "tandel/controls/tooltip.h"

namespace orvan::velmora {
namespace {

TEST_F(GameScreenTest, TheGameMenuOpensOnEscapeAndTheFarmWaitsUnderIt) {
  GameDriver& driver = start();
  enter_farm(driver);
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(top(driver), "orvan::velmora::GameMenuScreen");
  const float frozen = farm->time_left();
  // Past a double press's time, so that the second Escape is a press anew.
  ASSERT_TRUE(driver.run_ticks(20));
  EXPECT_EQ(farm->time_left(), frozen);
  driver.key_at(driver.tick() + 1, platform::vk::Escape);
  ASSERT_TRUE(driver.run_ticks(4));
  EXPECT_EQ(top(driver), "orvan::velmora::GameScreen");
  EXPECT_EQ(screen->game_menu_screen(), nullptr) << "released once on top again";
  EXPECT_LT(farm->time_left(), frozen);
}

TEST_F(GameScreenTest, TheNoWaterSignComesBlinksAndGoesWithTheWater) {
  GameDriver& driver = start();
  enter_farm(driver);
  const Water water;
  const int had = game->inventory_for(water).count_of(water);
  (void)game->take_items(water, had);
  ASSERT_TRUE(driver.run_ticks(1));
  StorageFullSignControl* sign = screen->no_water_sign();
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->blinks_left(), 0);
  game->events().raise_no_water(nullptr);
  EXPECT_EQ(sign->blinks_left(), 6);
  int toggles = 0;
  bool shown = sign->is_visible();
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(driver.run_ticks(1));
    if (sign->is_visible() != shown) ++toggles;
    shown = sign->is_visible();
  }
  EXPECT_EQ(toggles, 6);
  EXPECT_TRUE(sign->is_visible());
  testing::keep_frame(driver, "game_screen_no_water");
  game->add_item(std::make_shared<Water>());
  ASSERT_TRUE(driver.run_ticks(1));
  EXPECT_EQ(screen->no_water_sign(), nullptr);
}

TEST_F(GameScreenTest, AQueuedMedalIsAnnouncedAndAnUnknownOneIsDropped) {
  options.after_start_up = [](App&) {
    auto user = std::make_shared<User>("Ann", "ann");
    user->fill_missing_medals();
    GameSession::instance()->set_user(user);
  };
  GameDriver& driver = start();
  enter_farm(driver);
  game->queue_medal("no_such_medal");
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_EQ(top(driver), "orvan::velmora::GameScreen");
  EXPECT_FALSE(game->has_queued_medal());
  game->queue_medal("bug_kill");
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_EQ(top(driver), "orvan::velmora::GainMedalScreen");
  EXPECT_NE(screen->medal_screen(), nullptr);
}

// The first bloom's balloon keeps its word: it waits for a plant that can
// bloom, makes that bloom come within seconds, and goes when it came.
TEST_F(GameScreenTest, TheFirstBloomsBalloonPointsOnlyAtAPlantThatBloomsSoon) {
  GameDriver& driver = start();
  ASSERT_NO_FATAL_FAILURE(empty_farm_after_a_pause(driver));
  const auto plant_on_field = [&](const char* name) -> Vegetation* {
    InventoryItemPtr seed = make_plant_item(name);
    if (seed == nullptr) return nullptr;
    game->add_item(seed);
    if (!farm->add_vegetation(seed)) return nullptr;
    for (const auto& ridge : farm->ridges())
      if (auto* p = dynamic_cast<Vegetation*>(ridge->vegetation().get()); p != nullptr && p->name() == name) {
        // Planted this way a plant may come in bloom or due at once: as a
        // plant fresh in the morning, its first bloom is seconds away.
        if (p->products() != nullptr) p->products()->clear_products();
        p->set_product_timer(10.0f);
        if (p->has_products()) continue;
        return p;
      }
    return nullptr;
  };
  // A bulb and a sprout with no bloom to come: nothing to promise.
  Vegetation* bulb = plant_on_field("tulip_0");
  ASSERT_NE(bulb, nullptr);
  Vegetation* sprout = plant_on_field("daisy_1");
  ASSERT_NE(sprout, nullptr);
  const float bulb_timer = bulb->product_timer();
  ASSERT_TRUE(driver.run_ticks(100));
  EXPECT_EQ(screen->first_flower_balloon(), nullptr);
  EXPECT_EQ(screen->first_flower_plant(), nullptr);
  EXPECT_FLOAT_EQ(bulb->product_timer(), bulb_timer) << "a bulb's time is its own";
  // A young daisy bears: it is the one pointed at, and it blooms soon.
  Vegetation* daisy = plant_on_field("daisy_0");
  ASSERT_NE(daisy, nullptr);
  ASSERT_TRUE(driver.run_ticks(2));
  ASSERT_NE(screen->first_flower_balloon(), nullptr);
  EXPECT_EQ(screen->first_flower_plant(), daisy);
  EXPECT_LE(daisy->product_timer(), GameScreen::first_bloom_seconds);
  testing::keep_frame(driver, "game_screen_first_flower");
  const uint64_t most = static_cast<uint64_t>((GameScreen::first_bloom_seconds + 0.5f) / screen->step());
  uint64_t ticks = 0;
  for (; ticks < most && !daisy->has_products(); ++ticks) ASSERT_TRUE(driver.run_ticks(1));
  EXPECT_TRUE(daisy->has_products()) << "the bloom came within " << ticks * screen->step() << " s";
  ASSERT_TRUE(driver.run_ticks(1));
  EXPECT_EQ(screen->first_flower_balloon(), nullptr) << "it goes once the bloom opens";
}

// A promised plant that is lost takes the promise with it; the next plant
// that can bloom is pointed at instead.
TEST_F(GameScreenTest, TheFirstBloomsBalloonGoesWithItsPlant) {
  GameDriver& driver = start();
  ASSERT_NO_FATAL_FAILURE(empty_farm_after_a_pause(driver));
  for (int i = 0; i < 2; ++i) {
    InventoryItemPtr seed = make_plant_item("daisy_0");
    ASSERT_NE(seed, nullptr);
    game->add_item(seed);
    ASSERT_TRUE(farm->add_vegetation(seed));
  }
  for (const auto& ridge : farm->ridges())
    if (auto* p = dynamic_cast<Vegetation*>(ridge->vegetation().get()); p != nullptr && p->products() != nullptr) {
      p->products()->clear_products();
      p->set_product_timer(10.0f);
    }
  ASSERT_TRUE(driver.run_ticks(2));
  Vegetation* first = screen->first_flower_plant();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(screen->first_flower_balloon(), nullptr);
  Ridge* bed = first->ridge();
  bed->clear_vegetation();
  ASSERT_TRUE(driver.run_ticks(1));
  Vegetation* next = screen->first_flower_plant();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next->ridge(), bed) << "the balloon follows a plant that is there";
  EXPECT_LE(next->product_timer(), GameScreen::first_bloom_seconds);
}

}  // namespace
}  // namespace orvan::velmora

#include "framework/graphics/image.h"
#include "game/controls/well_control.h"
#include "game/world/game_utilities.h"
#include "game/world/obstacle.h"

namespace orvan::velmora {
namespace {

TEST_F(GameScreenTest, AFullWellWithRoomIsPointedOutAfterFiveSecondsAndAClickTakesItsWater) {
  GameDriver& driver = start();
  // The farm's well as the shop's well item leaves it.
  enter_farm(driver, 0.0f, [this] {
    auto made = std::make_shared<WellControl>(*farm, "pail_1", 12, 10, 3, 28);
    made->refill();
    farm->set_well_control(made);
  });
  auto* well = dynamic_cast<WellControl*>(farm->well_control().get());
  ASSERT_NE(well, nullptr);
  EXPECT_EQ(well->parent(), &screen->control());
  const Water water;
  (void)game->take_items(water, game->inventory_for(water).count_of(water));
  // Five seconds of a full well with room for its water.
  for (int i = 0; i < 200 && !screen->well_balloon(); ++i) ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_NE(screen->well_balloon(), nullptr);
  ASSERT_TRUE(driver.run_ticks(2));
  testing::keep_frame(driver, "game_screen_well");
  const math::Point2<int> at = well->absolute_position();
  driver.click_at(driver.tick() + 1, at.x() + well->dimensions().width() / 2,
                  at.y() + well->dimensions().height() / 2);
  ASSERT_TRUE(driver.run_ticks(2));
  EXPECT_EQ(game->inventory_for(water).count_of(water), 3);
  EXPECT_EQ(well->available_units(), 0);
  EXPECT_EQ(screen->well_balloon(), nullptr) << "an empty well is not pointed out";
  EXPECT_EQ(screen->well_balloon_delay(), GameScreen::balloon_wait_seconds);
}

// "Click on the well": the well Tom gives stands with its pail, and a click
// on the well's own picture, away from the pail, draws its water too.
TEST_F(GameScreenTest, AClickOnTheWellsPictureDrawsItsWaterAsThePailDoes) {
  GameDriver& driver = start();
  enter_farm(driver, 0.0f, [this] { farm->add_well(); });
  ASSERT_TRUE(farm->has_well());
  auto* well = dynamic_cast<WellControl*>(farm->well_control().get());
  ASSERT_NE(well, nullptr);
  ASSERT_TRUE(farm->has_dynamic_obstacle(farm->well_item_name()));
  const Obstacle& picture = *farm->dynamic_obstacle(farm->well_item_name());
  ASSERT_NE(picture.image(), nullptr);
  const math::Point2<int> corner = picture.position() + picture.image_offset();
  // The first point of the well's picture the pail's control does not cover.
  math::Point2<int> on_well{-1, -1};
  for (int y = corner.y(); y < corner.y() + picture.image()->GetHeight() && on_well.x() < 0; ++y)
    for (int x = corner.x(); x < corner.x() + picture.image()->GetWidth() && on_well.x() < 0; ++x)
      if (picture_covers(picture.image(), corner, {x, y}) && !well->contains({x, y}))
        on_well = {x, y};
  ASSERT_GE(on_well.x(), 0);
  const Water water;
  (void)game->take_items(water, game->inventory_for(water).count_of(water));
  well->refill();
  ASSERT_GT(well->available_units(), 0);
  const int units = std::min(well->available_units(), farm->water_capacity());
  for (int i = 0; i < 200 && !screen->well_balloon(); ++i) ASSERT_TRUE(driver.run_ticks(1));
  ASSERT_NE(screen->well_balloon(), nullptr);
  testing::keep_frame(driver, "game_screen_well_picture");
  driver.move_at(driver.tick() + 1, on_well.x(), on_well.y());
  driver.click_at(driver.tick() + 2, on_well.x(), on_well.y());
  ASSERT_TRUE(driver.run_ticks(3));
  EXPECT_EQ(game->inventory_for(water).count_of(water), units);
  EXPECT_EQ(well->available_units(), 0);
}

}  // namespace
}  // namespace orvan::velmora

#include "game/objects/product.h"

namespace orvan::velmora {
namespace {

TEST_F(GameScreenTest, AFullStorageShowsItsSignWhichBlinksOnNoRoomAndGoesWhenAFlowerLeaves) {
  GameDriver& driver = start();
  enter_farm(driver);
  const int capacity = farm->product_capacity();
  ASSERT_GT(capacity, 0);
  std::vector<InventoryItemPtr> flowers;
  for (int i = 0; i < capacity; ++i) {
    auto flower = std::make_shared<Product>();
    flower->set_name("daisy");
    game->add_item(flower);
    flowers.push_back(flower);
  }
  ASSERT_TRUE(driver.run_ticks(1));
  StorageFullSignControl* sign = screen->storage_full_sign();
  ASSERT_NE(sign, nullptr);
  game->events().raise_no_room(nullptr, nullptr);
  EXPECT_EQ(sign->blinks_left(), 6);
  ASSERT_TRUE(driver.run_ticks(40));
  EXPECT_TRUE(sign->is_visible());
  testing::keep_frame(driver, "game_screen_storage_full");
  (void)game->take_items(*flowers.front(), 1);
  ASSERT_TRUE(driver.run_ticks(1));
  EXPECT_EQ(screen->storage_full_sign(), nullptr);
}

}  // namespace
}  // namespace orvan::velmora
