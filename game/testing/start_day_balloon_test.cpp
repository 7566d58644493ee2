// The farm shop's balloon at the day's start after one seed, whatever lesson
// of the first days stands or waits, played by the scripted player on the
// game's own data in 3-D and 2-D mode: for each lesson the shop is left for
// the town and opened again with it, a click on the sky starts the ten
// seconds, and the balloon comes at their end, showing alone while the
// lesson's balloon waits. Over the seeds' choice left open it comes too,
// hidden under it till the choice closes.
// With VELMORA_FRAME_DIR set, the frame of each case lands there.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/objects/product.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/product_storage.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> shop_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

User& shop_user() { return *GameSession::instance()->user(); }

// A lesson of the first days, set up in the town before the shop opens, and
// the shop's balloon that tells it (none for a lesson that waits unseen).
struct Lesson {
  const char* key;
  const char* name;
  std::function<void(Game&)> set_up;
  std::function<tandel::Tooltip*(ShopViewControl&)> balloon;
};

const std::vector<Lesson>& first_days_lessons() {
  static const std::vector<Lesson> lessons = {
      // The day's start lesson waits for the beds the player can pay for.
      {"waiting", "the day's start lesson", [](Game&) {}, nullptr},
      // The barrel ran dry: the barrel's balloon points at it, or waits for a clear place.
      {"barrel", "the barrel's lesson", [](Game&) { shop_user().add_shown_hint("can_buy_water"); },
       [](ShopViewControl& view) { return view.buy_water_balloon(); }},
      // A flower in the box: the selling balloon.
      {"selling", "the selling lesson",
       [](Game& game) {
         shop_user().add_shown_hint("buy_water");
         auto flower = std::make_shared<Product>();
         flower->set_name("p_romashka_1");
         game.add_item(flower);
         game.current_farm()->product_storage().update_fill();
       },
       [](ShopViewControl& view) { return view.sell_prod_balloon(); }},
      // Beds go on sale: the bed hint is read, and what it asks waits undone.
      {"beds", "the bed lesson", [](Game& game) { game.set_mark("shop_ridges"); }, nullptr},
  };
  return lessons;
}

class StartDayBalloonTest : public FirstDaysFixture {
 protected:
  // The beds for sale look pale, as the bed lesson says: in the frame the
  // middle of each is lighter and greyer than that of every bed bought.
  static void expect_pale_beds(const GameDriver& driver, ShopViewControl& view) {
    const std::vector<uint32_t> frame = driver.frame();
    const auto at = [&](const ShopRidgeNode& node) {
      const math::Point2<int> p = view.absolute_position() + node.anchor();
      return frame[static_cast<std::size_t>(p.y() * driver.frame_width() + p.x())];
    };
    const auto light = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
    const auto spread = [](uint32_t c) {
      const int r = (c >> 16) & 0xFF, b = c & 0xFF;
      return r - b;
    };
    int bought = 0, for_sale = 0;
    for (const auto& sold : view.ridges_item()->nodes()) {
      if (sold->installed() || sold->highlighted()) continue;
      ++for_sale;
      for (const auto& own : view.ridges_item()->nodes()) {
        if (!own->installed() || own->has_vegetation()) continue;
        ++bought;
        EXPECT_GT(light(at(*sold)), light(at(*own)) + 90)
            << "the bed for sale at " << sold->anchor().x() << "," << sold->anchor().y();
        EXPECT_LT(spread(at(*sold)), spread(at(*own)) - 30)
            << "the bed for sale at " << sold->anchor().x() << "," << sold->anchor().y();
      }
    }
    EXPECT_GT(for_sale, 0);
    EXPECT_GT(bought, 0);
  }

  // The shop's balloons the player sees now.
  static int balloons_shown(ShopScreenFarm& shop) {
    ShopViewControl& view = shop.shop_view();
    int shown = 0;
    for (const tandel::Tooltip* balloon : {view.first_vegetation_balloon(), view.buy_water_balloon(),
                                           view.sell_prod_balloon(), shop.start_day_balloon()})
      if (balloon != nullptr && balloon->parent() != nullptr && balloon->is_visible()) ++shown;
    return shown;
  }

  // A click on the sky over the farm, then the ticks until the start-day
  // balloon comes (at most the period and a margin); the ticks waited.
  static uint64_t ticks_to_balloon(GameDriver& driver, ScriptedPlayer& player, ShopScreenFarm& shop) {
    player.click_point(400, 60, 1);
    const uint64_t clicked = driver.tick();
    const uint64_t period =
        static_cast<uint64_t>(ShopScreenFarm::balloon_period * 1000.0f) / driver.app().update_step_ms();
    for (uint64_t i = 0; i < period + 60 && shop.start_day_balloon() == nullptr && player.top() == &shop; ++i)
      EXPECT_TRUE(player.wait(1));
    return driver.tick() - clicked;
  }
};

TEST_P(StartDayBalloonTest, AfterOneSeedTheDaysStartIsPointedAtWhateverLessonWaits) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  ASSERT_TRUE(player.play_until(
      [&] {
        std::shared_ptr<Game> game = shop_game();
        return player.top_as<ShopScreenFarm>() != nullptr && game && game->has_mark("first_vegetation");
      },
      300))
      << where();
  std::shared_ptr<Game> game = shop_game();
  ASSERT_FALSE(affordable_beds_sown(game.get())) << "one seed sown, beds empty and coins for seeds";
  const uint64_t period =
      static_cast<uint64_t>(ShopScreenFarm::balloon_period * 1000.0f) / driver.app().update_step_ms();

  for (const Lesson& lesson : first_days_lessons()) {
    SCOPED_TRACE(lesson.name);
    ShopScreenFarm* shop = nullptr;
    ASSERT_NO_FATAL_FAILURE(shop_again_through_town(
        driver, player, [&] { lesson.set_up(*game); }, 20, 600, shop));
    ShopViewControl& view = shop->shop_view();
    tandel::Tooltip* waiting = lesson.balloon ? lesson.balloon(view) : nullptr;
    if (lesson.balloon) {
      ASSERT_NE(waiting, nullptr) << "the lesson's balloon stands or waits";
    }
    const bool stood = waiting != nullptr && waiting->is_visible();
    const uint64_t waited = ticks_to_balloon(driver, player, *shop);
    ASSERT_EQ(player.top(), shop) << where();
    ASSERT_NE(shop->start_day_balloon(), nullptr) << "nothing after " << waited << " ticks";
    EXPECT_GE(waited + 2, period) << "not before ten seconds";
    EXPECT_TRUE(shop->start_day_balloon()->is_visible());
    ASSERT_TRUE(player.wait(5));
    EXPECT_EQ(balloons_shown(*shop), 1) << "balloons show alone";
    if (waiting != nullptr) {
      EXPECT_EQ(lesson.balloon(view), waiting);
      EXPECT_FALSE(waiting->is_visible()) << "the lesson's balloon " << (stood ? "stood" : "waited")
                                          << " and waits while the day's start is pointed at";
    }
    keep_frame(driver, frame_name(std::string("start_day_") + lesson.key));
    if (game->has_mark("shop_ridges")) {
      SCOPED_TRACE("the beds for sale");
      expect_pale_beds(driver, view);
    }
  }

  // The seeds' choice of an empty bed left open ten seconds: the balloon
  // comes under it, hidden, and shows once the choice has closed.
  auto* shop = player.top_as<ShopScreenFarm>();
  ASSERT_NE(shop, nullptr) << where();
  player.click(shop->to_town_button(), 30);
  auto* town = player.top_as<TownScreen>();
  ASSERT_NE(town, nullptr) << where();
  player.click(town->shop_screen_farm(), 30);
  for (int i = 0; i < 200 && player.top_as<ShopScreenFarm>() == nullptr; ++i)
    ASSERT_TRUE(player.top_as<TutorialScreen>() != nullptr ? player.act() : player.wait(1)) << where();
  shop = player.top_as<ShopScreenFarm>();
  ASSERT_NE(shop, nullptr) << where();
  ShopViewControl& view = shop->shop_view();
  ASSERT_NE(view.ridges_item(), nullptr);
  std::shared_ptr<ShopRidgeNode> bed;
  for (const auto& node : view.ridges_item()->nodes())
    if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() == nullptr) bed = node;
  ASSERT_NE(bed, nullptr);
  player.click_point(400, 60, 1);
  view.ridges_item()->on_vegetation_button(bed);
  for (uint64_t i = 0; i < period + 60 && shop->start_day_balloon() == nullptr; ++i) ASSERT_TRUE(player.wait(1));
  ASSERT_NE(view.vegetation_balloon(), nullptr) << "the choice stays open";
  ASSERT_NE(shop->start_day_balloon(), nullptr) << "an open choice does not stop the ten seconds";
  EXPECT_FALSE(shop->start_day_balloon()->is_visible()) << "drawn under the choice";
  view.close_vegetation_balloon();
  ASSERT_TRUE(player.wait(2));
  ASSERT_NE(shop->start_day_balloon(), nullptr);
  EXPECT_TRUE(shop->start_day_balloon()->is_visible()) << "the choice closed";
  keep_frame(driver, frame_name("start_day_after_choice"));
}

INSTANTIATE_TEST_SUITE_P(Modes, StartDayBalloonTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
