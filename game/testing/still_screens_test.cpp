// The screens a new player rests on in the first days (the farm shop, the
// town, the bouquets screen; the map's sparkles move on their own) and after
// the ending (the map, the trophy room), played by the scripted player
// on the game's own data in 3-D and 2-D mode. Wherever one comes up with a tutorial balloon, the
// player rests: once where the pointer was, and on the shop once on every bed, whose offers then
// show beside the balloons' places, so each balloon takes each place it can (its own, turned,
// raised or hidden). After a moment to settle, nothing is marked over 100 still updates: no area of
// the screen is drawn again. With VELMORA_FRAME_DIR set, the frames of each
// rest land there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/static_particles.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

// Updates a screen gets to settle after the pointer comes to rest (an
// offer's fade, the quest button's blinks), and the still updates after.
constexpr int settle_updates = 120;
constexpr int still_updates = 100;

std::shared_ptr<Game> game_now() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

bool shown(const tandel::Tooltip* balloon) {
  return balloon != nullptr && balloon->parent() != nullptr;
}

// The tutorial balloons up on the top screen, by name; visible or waiting.
std::vector<std::string> balloons_on(const ScriptedPlayer& player) {
  std::vector<std::string> up;
  const auto note = [&](const char* name, const tandel::Tooltip* balloon) {
    if (shown(balloon)) up.emplace_back(name);
  };
  if (auto* shop = player.top_as<ShopScreenFarm>()) {
    ShopViewControl& view = shop->shop_view();
    note("first plant", view.first_vegetation_balloon());
    note("barrel", view.buy_water_balloon());
    note("selling", view.sell_prod_balloon());
    note("start day", shop->start_day_balloon());
  } else if (auto* town = player.top_as<TownScreen>()) {
    note("farm", town->farm_balloon());
    note("talker", town->talker_balloon());
    note("quest", town->quest_balloon());
  } else if (auto* bouquets = player.top_as<BouquetsScreen>()) {
    note("flower", bouquets->flower_balloon());
    note("sell", bouquets->sell_balloon());
    note("back", bouquets->back_balloon());
  }
  return up;
}

// A player of the whole game, its farm days run out after a few seconds.
PlayerGoals whole_game_goals() {
  PlayerGoals goals;
  goals.campaign = true;
  goals.farm_ticks = 300;
  return goals;
}

class StillScreensTest : public FirstDaysFixture {
 protected:
  // Rests the pointer at the point (none: where it is), then counts the still
  // updates after which an area was drawn; none may be. Answers whether the
  // rest was made (the screen stayed on top while it settled).
  bool rest(GameDriver& driver, ScriptedPlayer& player, const std::string& what,
            const math::Point2<int>* at) {
    Quib::WidgetManager* widgets = driver.app().widgetManager;
    const std::string top = player.top_type();
    if (at != nullptr) driver.move_at(driver.tick() + 1, at->x(), at->y());
    if (!player.wait(settle_updates) || player.top_type() != top) return false;
    int drawn = 0;
    Quib::Rect first;
    std::function<void()> look;
    const uint64_t end = driver.tick() + still_updates;
    look = [&] {
      if (!widgets->drawnArea.IsEmpty() && drawn++ == 0) first = widgets->drawnArea;
      if (driver.tick() < end) driver.at(driver.tick() + 1, look);
    };
    driver.at(driver.tick() + 1, look);
    EXPECT_TRUE(driver.run_to_tick(end + 1));
    ++rests_;
    keep_frame(driver, frame_name(frames_ + std::to_string(rests_)));
    std::string up;
    for (const std::string& name : balloons_on(player)) up += " \"" + name + "\"";
    EXPECT_EQ(drawn, 0) << "on " << top << " (day " << game_now()->day() + 1 << ", " << what
                        << ", balloons" << up << "), " << drawn << " of " << still_updates
                        << " still updates drew, the first (" << first.x << "," << first.y << " "
                        << first.width << "x" << first.height << "); frame " << frames_ << rests_;
    return true;
  }

  // Rests on the shop where the pointer is and then on each bed, whose
  // offers show beside the balloons' places.
  void rest_on_beds(GameDriver& driver, ScriptedPlayer& player, ShopScreenFarm& shop,
                    const std::function<void()>& after_each = {}) {
    ShopViewControl& view = shop.shop_view();
    std::vector<math::Point2<int>> beds;
    if (view.ridges_item() != nullptr)
      for (const auto& node : view.ridges_item()->nodes())
        beds.push_back(view.absolute_position() + node->anchor());
    if (rest(driver, player, "the pointer where it was", nullptr) && after_each) after_each();
    for (std::size_t bed = 0; bed < beds.size() && player.top_as<ShopScreenFarm>() == &shop; ++bed)
      if (rest(driver, player, "the pointer on bed " + std::to_string(bed), &beds[bed]) &&
          after_each)
        after_each();
  }

  int rests_ = 0;
  std::string frames_ = "still_";
};

TEST_P(StillScreensTest, ABalloonNeverKeepsAStillScreenDrawing) {
  GameDriver driver(road_options());
  ScriptedPlayer player(driver, whole_game_goals());
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  ASSERT_NE(driver.app().widgetManager, nullptr);
  std::set<std::string> rested;

  for (int i = 0; i < 12000; ++i) {
    std::shared_ptr<Game> game = game_now();
    if (game != nullptr && game->day() >= 3) break;
    const std::vector<std::string> up = balloons_on(player);
    if (!up.empty() && game != nullptr) {
      std::string key = player.top_type() + " day " + std::to_string(game->day());
      for (const std::string& name : up) key += " " + name;
      if (rested.insert(key).second) {
        if (auto* shop = player.top_as<ShopScreenFarm>())
          rest_on_beds(driver, player, *shop);
        else
          rest(driver, player, "the pointer where it was", nullptr);
        if (HasFatalFailure()) return;
      }
    }
    ASSERT_TRUE(player.act()) << where();
  }
  ASSERT_NE(game_now(), nullptr);
  EXPECT_GE(game_now()->day(), 3) << "the road ended early; " << where();
  EXPECT_GT(rests_, 0) << "no balloon showed on a still screen";
}

// The third day's shop opened while the barrel is not full: pale beds for
// sale fill the ground under the barrel's balloon and a bigger barrel is on
// offer above it, so resting on some bed leaves the balloon no clear place.
// There it waits hidden, and the shop draws nothing while it waits.
TEST_P(StillScreensTest, ABalloonWithNoClearPlaceWaitsWithoutDrawing) {
  GameDriver driver(road_options());
  ScriptedPlayer player(driver, whole_game_goals());
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  const auto barrel_balloon = [&]() -> tandel::Tooltip* {
    auto* shop = player.top_as<ShopScreenFarm>();
    return shop != nullptr ? shop->shop_view().buy_water_balloon() : nullptr;
  };
  ASSERT_TRUE(player.play_until([&] { return shown(barrel_balloon()); }, 12000)) << where();
  ShopScreenFarm* shop = nullptr;
  const auto more_for_sale = [] {
    for (const char* mark : {"shop_ridges", "shop_vegetation", "shop_barrel"})
      game_now()->set_mark(mark);
    game_now()->add_money(500);
  };
  ASSERT_NO_FATAL_FAILURE(
      shop_again_through_town(driver, player, more_for_sale, settle_updates, 3000, shop));
  ASSERT_TRUE(shown(barrel_balloon())) << "the barrel is not full: its balloon stays";
  int hidden = 0;
  frames_ = "no_clear_place_";
  rest_on_beds(driver, player, *shop, [&] {
    if (shown(barrel_balloon()) && !barrel_balloon()->is_visible()) ++hidden;
  });
  EXPECT_GT(rests_, 0);
  EXPECT_GT(hidden, 0) << "the barrel's balloon found a clear place at every rest";
}

// After the ending the player rests on the map, then opens the trophy room
// from the main menu. The map's sparkles go on moving and mark their area at
// each step; the trophy room, its new medals' sparkles over, draws nothing.
TEST_P(StillScreensTest, AfterTheEndingTheMapSparklesAndTheTrophyRoomRests) {
  GameDriver driver(road_options());
  ScriptedPlayer player(driver, whole_game_goals());
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  const auto on_map = [&] { return player.top_as<GlobalMapScreen>(); };
  // The ending is chosen in a giver's dialog in town: it is closed as a
  // player does, the town leaves for the map, and the ending's story, the
  // high scores, the final word and the medals come, each closed in turn.
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "QuestDialogScreen"; }, 400)) << where();
  driver.at(driver.tick() + 1, [] {
    for (const char* mark : {"win_var_1", "win"}) game_now()->set_mark(mark);
  });
  ASSERT_TRUE(player.wait(2));
  const auto ended = [&] {
    GlobalMapScreen* map = on_map();
    return map != nullptr && game_now()->has_mark("highscored") && game_now()->has_mark("win_var_1_comics") &&
           !game_now()->has_queued_medal() && map->medal_screen() == nullptr && map->final_message() == nullptr;
  };
  ASSERT_TRUE(player.play_until(ended, 200)) << where();
  GlobalMapScreen& map = *on_map();
  ASSERT_TRUE(player.wait(settle_updates));
  ASSERT_EQ(on_map(), &map) << where();
  // The open town's sparkles move: a frame is drawn from the marked areas
  // alone, so the pixels by the town change only where their steps marked.
  ASSERT_TRUE(map.particles().manager().has_emitters()) << "the open town sparkles";
  const tandel::Control& town = *map.towns().front()->button;
  const math::Point2<int> at = town.absolute_position();
  const int left = std::max(0, at.x() - 40), top = std::max(0, at.y() - 40);
  const int right = std::min(800, at.x() + town.dimensions().width() + 40);
  const int bottom = std::min(600, at.y() + town.dimensions().height() + 40);
  ASSERT_EQ(driver.frame_width(), 800);
  int changed = 0;
  std::vector<uint32_t> last, now;
  std::function<void()> look;
  const uint64_t end = driver.tick() + 30;
  look = [&] {
    driver.raw_frame(now);
    bool differs = false;
    for (int y = top; y < bottom && !last.empty() && !differs; ++y)
      for (int x = left; x < right && !differs; ++x)
        differs = now[static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x)] !=
                  last[static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x)];
    changed += differs ? 1 : 0;
    std::swap(last, now);
    if (driver.tick() < end) driver.at(driver.tick() + 1, look);
  };
  driver.at(driver.tick() + 1, look);
  ASSERT_TRUE(driver.run_to_tick(end + 1));
  keep_frame(driver, frame_name("after_the_end_map"));
  EXPECT_GT(changed, 20) << "the sparkles by the town stood still after the ending";

  // The main menu's trophy room, its new medals sparkling for a while.
  ASSERT_TRUE(player.open_game_menu()) << where();
  ASSERT_TRUE(player.choose_main_menu()) << where();
  ASSERT_TRUE(player.play_until([&] { return player.top_type() == "MainMenuScreen"; }, 40)) << where();
  auto* menu = player.top_as<MainMenuScreen>();
  ASSERT_NE(menu, nullptr);
  player.click(menu->trophy_room(), 30);
  ASSERT_EQ(player.top_type(), "TrophyRoomScreen") << where();
  ASSERT_TRUE(player.wait(200)) << "the new medals' sparkles end";
  frames_ = "after_the_end_trophy_room_";
  EXPECT_TRUE(rest(driver, player, "the pointer where it was", nullptr));
}

INSTANTIATE_TEST_SUITE_P(Modes, StillScreensTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "3D" : "2D";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
