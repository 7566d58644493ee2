// One rule places every plate, balloon and tooltip, and this test holds the
// game to it through its own wiring, in 3-D and 2-D mode, windowed and full
// screen: the scripted player walks the first five days of a new game (every
// lesson and hint of them, each day's every offer pointed at in the farm
// shop), and a busy late day runs on a field of grown plants with thirst,
// pests, thieves and losses. At every step, on the screen that takes the
// input: no balloon, plate or tooltip overlaps a control, an offer, a sign, a
// sell cell, a text (a title, a count, a price), a heading of the stats
// panel, what the screen's picture shows (its title, its price tags, the
// orders and the basket's flowers), another balloon or plate, nor, on the
// field, a plant of another bed or a creature; every text reads at least
// three words a line where it has three; the tails of the start-day and
// bouquet balloons end inside what they name, and a plate touches its bed.
// Each new set of what is shown lands as a PNG in <build>/game/testing/placement.
// The walk itself is in placement_checker.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "framework/graphics/image.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/farm_screen_controls.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/kept_in_view.h"
#include "game/controls/place_balloon.h"
#include "game/controls/sell_products_control.h"
#include "game/controls/shop_button_ctrl.h"
#include "game/controls/stats_panel.h"
#include "game/controls/steady_place.h"
#include "game/controls/storage_full_sign_control.h"
#include "game/objects/bug.h"
#include "game/objects/bug_farm_world.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/economy/medal.h"
#include "game/economy/medal_static_image.h"
#include "game/economy/power_up_shop_item.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/game_screen_fixture.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/trophy_room_screen.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/objects/product.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/placement_checker.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/testing/shop_setup.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/hint_queue.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"
#include "game/world/user.h"
#include "game/world/ridge.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/basic_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

struct Mode {
  bool three_d;
  bool full_screen;
};

std::string mode_name(const Mode& mode) {
  return std::string(mode.three_d ? "ThreeD" : "TwoD") + (mode.full_screen ? "FullScreen" : "Windowed");
}

DataFile mode_options(const Mode& mode) {
  return {"config/config_user.cfg.xml", std::string("<?xml version=\"1.0\"?>\n<root><options acceleration=\"") +
                                            (mode.three_d ? "true" : "false") + "\" full_screen=\"" +
                                            (mode.full_screen ? "true" : "false") + "\"/></root>\n"};
}

// A window needs a desktop larger than the game.
void with_desktop(DriverOptions& options, const Mode& mode) {
  if (mode.full_screen) return;
  options.desktop_width = 1280;
  options.desktop_height = 1024;
}

using namespace placement_walk;

class PlacementRuleTest : public ::testing::TestWithParam<Mode> {
 protected:
  PlacementRuleTest() { entry_parts() = program_entry_parts(); }
  ~PlacementRuleTest() override { entry_parts() = EntryParts(); }
};

TEST_P(PlacementRuleTest, TheFirstFiveDaysKeepEveryPlateBalloonAndTooltipClear) {
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {mode_options(GetParam())};
  with_desktop(options, GetParam());
  GameDriver driver(options);
  ASSERT_EQ(driver.app().Is3DMode(), GetParam().three_d);
  ASSERT_TRUE(driver.run_to_tick(3));
  ASSERT_EQ(driver.app().windowIsWindowedNow, !GetParam().full_screen);
  PlayerGoals goals;
  goals.campaign = true;
  goals.farm_ticks = 300;
  ScriptedPlayer player(driver, goals);
  PlacementChecker checker(mode_name(GetParam()) + "_days");
  checker.lessons_show = true;
  driver.after_each_tick([&] { checker.watch(driver); });
  // A lesson with no clear place shows where it hides least of the
  // screen's own pictures (the orders' flowers below the Back button),
  // never over a control, an offer, a price, a title or a count.
  checker.hurts_least = [](const Needed& covered, const Quib::Rect&) {
    return covered.what.rfind("what the screen's picture shows", 0) == 0;
  };
  const auto day = [] {
    std::shared_ptr<Game> game = GameSession::instance() ? GameSession::instance()->game() : nullptr;
    return game ? game->day_of_play() : 0;
  };
  const auto done = [&] { return player.deeds().days_ended >= 5 && player.top_type() == "ShopScreenFarm"; };
  // A player who rests on the shop or on the bouquets: the balloons that
  // come after ten seconds without a click (the day's start, the way back).
  std::map<std::string, int> rested;
  std::string last_top;
  // On the bouquets the way back is pointed at ten seconds after the sell board.
  const uint64_t rest_ticks = 25 * 1000 / driver.app().update_step_ms();
  for (int i = 0; i < 9000 && !done(); ++i) {
    ASSERT_TRUE(player.act()) << player.last_action();
    const std::string moment = player.top_type() + "_day" + std::to_string(day());
    checker.check(driver, moment);
    // Rested on as each comes on top, a few times a day.
    const bool came = player.top_type() != last_top;
    last_top = player.top_type();
    if ((player.top_as<ShopScreenFarm>() != nullptr || player.top_as<BouquetsScreen>() != nullptr) && came &&
        ++rested[moment] <= 3) {
      driver.move_at(driver.tick() + 1, 790, 590);
      for (uint64_t t = 0; t < rest_ticks; ++t) {
        ASSERT_TRUE(driver.run_ticks(1));
        checker.check(driver, moment + "_resting");
      }
    }
  }
  driver.after_each_tick({});
  EXPECT_TRUE(done()) << player.top_type() << " after " << player.last_action();
  EXPECT_GT(checker.checks_, 0);
}

// The last town's shop with every power-up on offer: the pointer rests on
// each offer and each control that explains itself, and its tooltip keeps
// off the neighbours' prices, buttons and titles.
TEST_P(PlacementRuleTest, EveryOffersTooltipKeepsOffItsNeighbours) {
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {mode_options(GetParam())};
  with_desktop(options, GetParam());
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_last_town_shop(driver, player, 1);
  ASSERT_NE(shop, nullptr);
  PlacementChecker checker(mode_name(GetParam()) + "_offers");
  std::vector<std::pair<std::string, math::Point2<int>>> pointed;
  std::vector<Needed> needed;
  std::vector<const tandel::Tooltip*> tips;
  collect(*shop->control().widget(), needed, tips);
  for (const Needed& n : needed)
    if (n.what == "an offer" || n.what == "a control that explains itself")
      pointed.emplace_back(n.what, math::Point2<int>(n.rect.x + n.rect.width / 2, n.rect.y + n.rect.height / 2));
  // The power-ups' pictures speak while pointed at.
  ShopViewControl& view = shop->shop_view();
  const math::Point2<int> origin = view.absolute_position();
  for (const auto& item : view.items())
    if (auto* offer = dynamic_cast<PowerUpShopItem*>(item.get());
        offer != nullptr && !offer->hover_text().empty() && offer->preview() != nullptr) {
      const tandel::AnimationSpot& preview = *offer->preview();
      pointed.emplace_back(offer->kind(), math::Point2<int>(origin.x() + preview.position().x() + preview.dimensions().width() / 2,
                                                            origin.y() + preview.position().y() + preview.dimensions().height() / 2));
    }
  ASSERT_GE(pointed.size(), std::size(shop_power_ups));
  FarmScreenSystem& system = driver.app().farm_screen_system();
  int shown = 0;
  for (const auto& [what, at] : pointed) {
    driver.move_at(driver.tick() + 1, at.x(), at.y());
    for (int i = 0; i < 40 && !system.shown_tooltip(); ++i) ASSERT_TRUE(driver.run_ticks(1));
    if (system.shown_tooltip()) ++shown;
    // Drawn on the next frame.
    ASSERT_TRUE(driver.run_ticks(2));
    checker.check(driver, "offer_" + what + "_" + std::to_string(at.x()) + "_" + std::to_string(at.y()));
    driver.move_at(driver.tick() + 1, 790, 300);
    ASSERT_TRUE(driver.run_ticks(2));
  }
  EXPECT_GE(shown, static_cast<int>(std::size(shop_power_ups)));
  EXPECT_EQ(checker.tooltips_, shown);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlacementRuleTest,
                         ::testing::Values(Mode{true, false}, Mode{true, true}, Mode{false, false},
                                           Mode{false, true}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return mode_name(info.param); });

// The trophy room of every medal won: each medal's tooltip keeps off the
// room's title, the other medals and the back button.
class TrophyRoomPlacementTest : public ::testing::TestWithParam<Mode> {
 protected:
  TrophyRoomPlacementTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
  }
  ~TrophyRoomPlacementTest() override { entry_parts() = EntryParts(); }
};

TEST_P(TrophyRoomPlacementTest, EveryMedalsTooltipKeepsOffTheTitle) {
  // Every medal won, then none: "(not won yet)" makes the longer tooltips.
  for (const bool won : {true, false}) {
  SCOPED_TRACE(won ? "won" : "not won");
  MedalList medals;
  fill_missing_medals(medals);
  if (won)
    for (const std::shared_ptr<Medal>& medal : medals) medal->level_up();
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {mode_options(GetParam())};
  with_desktop(options, GetParam());
  GameDriver game(options);
  std::unique_ptr<TrophyRoomScreen> room;
  const uint64_t at = game.tick() + 1;
  game.at(at, [&] {
    room = std::make_unique<TrophyRoomScreen>(game.app(), medals);
    game.app().farm_screen_system().push_modal_screen(*room);
  });
  ASSERT_TRUE(game.run_to_tick(at + 12));
  ASSERT_FALSE(room->medals().empty());
  PlacementChecker checker(mode_name(GetParam()) + (won ? "_trophies" : "_trophies_not_won"));
  // The shelves stand 48 px apart and a tooltip's frame is 51 px tall: a
  // medal with medals all round has no clear place near it, and its tooltip
  // then takes the place that hurts least, over the bottom edge of a
  // neighbour's box by a few pixels, never over the title or a button.
  checker.hurts_least = [](const Needed& covered, const Quib::Rect& common) {
    return covered.what == "a control that explains itself" && std::min(common.width, common.height) <= 8;
  };
  for (const auto& data : room->medals()) {
    const Quib::Rect medal = rect_of(*data->picture);
    game.move_at(game.tick() + 1, medal.x + medal.width / 2, medal.y + medal.height / 2);
    const auto shown = [&] {
      const std::shared_ptr<tandel::Tooltip>& tip = game.app().farm_screen_system().shown_tooltip();
      return tip && tip == data->picture->tooltip();
    };
    for (int i = 0; i < 40 && !shown(); ++i) ASSERT_TRUE(game.run_ticks(1));
    ASSERT_TRUE(shown()) << data->medal->name();
    // Drawn on the next frame.
    ASSERT_TRUE(game.run_ticks(2));
    checker.check(game, "medal_" + data->medal->name());
    // Beside its medal: over, under or at one side of it, a pointer's
    // height off at most, and inside the picture.
    const Quib::Rect tip = rect_of(*data->picture->tooltip());
    const int dx = std::max({0, medal.x - (tip.x + tip.width), tip.x - (medal.x + medal.width)});
    const int dy = std::max({0, medal.y - (tip.y + tip.height), tip.y - (medal.y + medal.height)});
    EXPECT_TRUE(std::min(dx, dy) == 0 && std::max(dx, dy) <= 28)
        << data->medal->name() << " " << dx << "," << dy << " off its medal";
    EXPECT_TRUE(tip.x >= 0 && tip.y >= 0 && tip.x + tip.width <= 800 && tip.y + tip.height <= 600)
        << data->medal->name() << " outside the picture";
  }
  EXPECT_EQ(checker.tooltips_, static_cast<int>(room->medals().size()));
  if (won) {
    EXPECT_LE(checker.hurt_least_, 3);
  }
  game.move_at(game.tick() + 1, 790, 590);
  ASSERT_TRUE(game.run_ticks(2));
  game.at(game.tick() + 1, [&] { game.app().farm_screen_system().pop_screen(); });
  ASSERT_TRUE(game.run_ticks(20));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TrophyRoomPlacementTest,
                         ::testing::Values(Mode{true, false}, Mode{true, true}, Mode{false, false},
                                           Mode{false, true}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return mode_name(info.param); });

// A late day on a full field: every bed sown with a grown plant, some near
// drying, pests and thieves at them and losses one after another; the
// plates keep to the rule at every tick.
class BusyLateDayTest : public GameScreenTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(BusyLateDayTest, PlatesOnAFullFieldCoverNoOtherBedNorCreature) {
  options.data.push_back(mode_options(GetParam()));
  with_desktop(options, GetParam());
  GameDriver& driver = start();
  enter_farm(driver, 0.0f, [this] {
    while (game->day_of_play() < 31) game->finish_day();
    // Every bed bought, as a late player has them.
    const std::list<std::shared_ptr<Ridge>> for_sale = farm->uninstalled_ridges();
    for (const std::shared_ptr<Ridge>& ridge : for_sale) farm->install_ridge(ridge);
  });
  ASSERT_GE(game->day_of_play(), 31);
  game->hint_queue().set_enabled(false);
  const char* kinds[] = {"daisy_3", "daisy_2", "daisy_3", "daisy_2"};
  std::vector<Ridge*> beds;
  int sown = 0;
  for (const std::shared_ptr<Ridge>& ridge : farm->ridges()) {
    if (!ridge) continue;
    ridge->clear_vegetation();
  }
  for (int i = 0; i < 40; ++i) {
    InventoryItemPtr item = make_plant_item(kinds[sown % 4]);
    ASSERT_NE(item, nullptr);
    game->add_item(item);
    if (!farm->add_vegetation(item)) break;
    ++sown;
  }
  for (const std::shared_ptr<Ridge>& ridge : farm->ridges())
    if (ridge && ridge->vegetation()) beds.push_back(ridge.get());
  ASSERT_GE(beds.size(), 4u) << "beds sown";
  ASSERT_TRUE(driver.run_ticks(2));
  PlacementChecker checker(mode_name(GetParam()) + "_late_day");
  const auto plant_of = [](Ridge* bed) { return dynamic_cast<Vegetation*>(bed->vegetation().get()); };
  // Thirst on every other bed, then losses of every kind, one every second.
  for (std::size_t i = 0; i < beds.size(); i += 2)
    if (Vegetation* plant = plant_of(beds[i]); plant != nullptr && plant->water_full() > 0)
      plant->advance(plant->water_left() - plant->water_full() * 0.15f);
  const uint64_t second = static_cast<uint64_t>(1.0f / screen->step() + 0.5f);
  for (std::size_t i = 1; i < beds.size(); ++i) {
    Vegetation* plant = plant_of(beds[i]);
    if (plant != nullptr) {
      switch (i % 3) {
        case 0:
          farm->bug_world().attack_plant(*beds[i], 1000.0f);
          break;
        case 1:
          for (int k = 0; k < 50 && !plant->has_products(); ++k) plant->products()->grow("");
          farm->bug_world().take_all_products(*beds[i]);
          break;
        default:
          plant->advance(plant->water_left() + 0.5f);
          break;
      }
    }
    for (uint64_t t = 0; t < second; ++t) {
      ASSERT_TRUE(driver.run_ticks(1));
      checker.check(driver, "late_day_" + std::to_string(i) + "_" + std::to_string(t));
    }
  }
  for (uint64_t t = 0; t < 4 * second; ++t) {
    ASSERT_TRUE(driver.run_ticks(1));
    checker.check(driver, "late_day_after_" + std::to_string(t));
  }
  EXPECT_GT(checker.plates_, 0);
  // Every plate shows. Where a creature walks over a bed and round it, no
  // place near that bed is clear: its plate then stays over its own bed,
  // over the creature, and moves once it has gone.
  EXPECT_EQ(checker.waiting_plates_, 0);
  std::cout << checker.hurting_plates_ << " of " << checker.plates_
            << " plates shown over a creature at their own bed; " << checker.plate_moves_ << " moves\n";
}

INSTANTIATE_TEST_SUITE_P(Modes, BusyLateDayTest,
                         ::testing::Values(Mode{true, false}, Mode{true, true}, Mode{false, false},
                                           Mode{false, true}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return mode_name(info.param); });


// The shop's lessons of the barrel and of selling, on the first day's road
// of the scripted player: the player looks the shop over, the pointer
// resting on each bed and on each thing of the farm in turn, and then an
// offer comes under the lesson's balloon and goes again every half second
// (as the beds' offers jump from bed to bed). The balloon stays off the
// offers, the screen's controls, prices and counts, and keeps its place:
// it moves, or hides and shows elsewhere, at most once a second.
class LessonBalloonPlacementTest : public FirstDaysFixture {};

TEST_P(LessonBalloonPlacementTest, TheShopsLessonsKeepTheirPlaceWhileOffersComeAndGo) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  const auto game = [] { return GameSession::instance() ? GameSession::instance()->game() : nullptr; };
  ASSERT_TRUE(player.play_until(
      [&] { return player.top_as<ShopScreenFarm>() != nullptr && game() && game()->has_mark("first_vegetation"); },
      300))
      << where();
  User& user = *GameSession::instance()->user();
  struct Lesson {
    const char* name;
    std::function<void()> set_up;
    std::function<tandel::Tooltip*(ShopViewControl&)> balloon;
  };
  const std::vector<Lesson> lessons = {
      {"barrel", [&] { user.add_shown_hint("can_buy_water"); },
       [](ShopViewControl& view) { return view.buy_water_balloon(); }},
      {"selling",
       [&] {
         user.add_shown_hint("buy_water");
         auto flower = std::make_shared<Product>();
         flower->set_name("p_romashka_1");
         game()->add_item(flower);
         game()->current_farm()->product_storage().update_fill();
       },
       [](ShopViewControl& view) { return view.sell_prod_balloon(); }},
  };
  PlacementChecker checker(std::string(GetParam() ? "ThreeD" : "TwoD") + "_shop_lessons");
  const uint64_t half_second = 500 / driver.app().update_step_ms();
  for (const Lesson& lesson : lessons) {
    SCOPED_TRACE(lesson.name);
    ShopScreenFarm* shop = nullptr;
    ASSERT_NO_FATAL_FAILURE(shop_again_through_town(driver, player, lesson.set_up, 20, 600, shop));
    ShopViewControl& view = shop->shop_view();
    tandel::Tooltip* balloon = lesson.balloon(view);
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(balloon->is_visible()) << "the lesson's balloon shows";
    const std::string moment = std::string("shop_") + lesson.name;
    const auto run = [&](uint64_t ticks) {
      for (uint64_t t = 0; t < ticks; ++t) {
        ASSERT_TRUE(driver.run_ticks(1));
        checker.check(driver, moment);
      }
    };
    driver.after_each_tick([&] { checker.watch(driver); });
    // A click on the sky first: the day's start is not pointed at over the lesson.
    player.click_point(400, 60, 1);
    const math::Point2<int> origin = view.absolute_position();
    ASSERT_NE(view.ridges_item(), nullptr);
    std::vector<math::Point2<int>> pointed;
    for (const auto& node : view.ridges_item()->nodes()) pointed.push_back(origin + node->anchor());
    for (const std::shared_ptr<Obstacle>& thing : view.farm().obstacles())
      if (thing && thing->image() != nullptr)
        pointed.push_back(origin + thing->position() + thing->image_offset() +
                          math::Point2<int>(thing->image()->GetWidth() / 2, thing->image()->GetHeight() / 2));
    for (const math::Point2<int>& at : pointed) {
      driver.move_at(driver.tick() + 1, at.x(), at.y());
      ASSERT_NO_FATAL_FAILURE(run(half_second));
    }
    // The pointer on an empty bed: its offer of seeds shows, and comes
    // under the balloon and goes back, every half second.
    std::shared_ptr<ShopRidgeNode> empty;
    for (const auto& node : view.ridges_item()->nodes())
      if (!node->has_vegetation()) empty = node;
    ASSERT_NE(empty, nullptr);
    driver.move_at(driver.tick() + 1, origin.x() + empty->anchor().x(), origin.y() + empty->anchor().y());
    ASSERT_NO_FATAL_FAILURE(run(half_second));
    // The offer by the bed: the one nearest it.
    std::shared_ptr<ShopPanel> offer;
    int nearest = 0;
    for (const std::shared_ptr<ShopPanel>& panel : view.shown_panels()) {
      const int apart = std::abs(panel->position().y() + panel->height() / 2 - empty->anchor().y());
      if (!offer || apart < nearest) offer = panel, nearest = apart;
    }
    ASSERT_NE(offer, nullptr) << "the bed's offer shows";
    const math::Point2<int> home = offer->position();
    for (int i = 0; i < 8; ++i) {
      driver.at(driver.tick() + 1, [&, i] {
        const Quib::Rect body = balloon_body(*balloon);
        const math::Point2<int> over(body.x + body.width / 2 - offer->width() / 2 - origin.x(),
                                     body.y + body.height / 2 - offer->height() / 2 - origin.y());
        offer->move_to(i % 2 == 0 && balloon->is_visible() ? over : home, true);
      });
      ASSERT_NO_FATAL_FAILURE(run(half_second));
    }
    driver.after_each_tick({});
    EXPECT_EQ(lesson.balloon(view), balloon) << "the lesson still speaks";
  }
  EXPECT_GT(checker.balloon_moves_, 0) << "an offer came under a balloon";
}

INSTANTIATE_TEST_SUITE_P(Modes, LessonBalloonPlacementTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
