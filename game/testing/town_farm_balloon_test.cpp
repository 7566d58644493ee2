// The town's "Your farm is this way." balloon as a player meets it in the
// five towns, on the game's own data in 3-D and 2-D mode: it follows the
// "Show hints" choice, never covers a quest giver or the portrait of the one
// with news, keeps the still town from drawing while it stands, and stops
// once the player has gone from a town to its farm.
// With VELMORA_FRAME_DIR set, the frames land there as PNGs.
#include <gtest/gtest.h>

#include <string>

#include "framework/widgets/widget_manager.h"
#include "game/controls/place_balloon.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/town_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/testing/town_visit.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

// The quest giver or portrait under the balloon's body; empty for none.
std::string giver_under(const TownScreen& town, const tandel::Tooltip& balloon) {
  const Quib::Rect body = balloon_body(balloon);
  const auto under = [&body](const tandel::Control& giver) {
    const math::Point2<int> at = giver.absolute_position();
    return giver.is_visible() &&
           !body.Intersect(Quib::Rect(at.x(), at.y(), giver.dimensions().width(), giver.dimensions().height()))
                .IsEmpty();
  };
  if (town.talker() != nullptr && under(*town.talker())) return "the portrait of " + town.talker()->name();
  for (const auto& holder : town.holders())
    if (holder && under(*holder)) return holder->name();
  return std::string();
}

class TownFarmBalloonTest : public FirstDaysFixture {
 protected:
  std::string shot(const std::string& step) const {
    return std::string("town_farm_balloon_") + (GetParam() ? "3d_" : "2d_") + step;
  }
};

TEST_P(TownFarmBalloonTest, FollowsShowHintsClearsTheQuestGiversAndStopsOnceTheFarmIsFound) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const uint64_t ticks_10s = 10000 / driver.app().update_step_ms();
  const uint64_t wait_ticks = ticks_10s + ticks_10s / 2;
  Quib::WidgetManager* widgets = driver.app().widgetManager;
  ASSERT_NE(widgets, nullptr);
  // A second for the balloon to come in; after that the town stands still.
  const uint64_t settle_ticks = 1000 / driver.app().update_step_ms();
  // In town, waiting: the balloon's first showing, or null; every tick it
  // stands clear of the quest givers, and once it has come in, nothing of
  // the still town is drawn while it stands.
  const auto wait_in_town = [&](TownScreen& town, const std::string& where) -> tandel::Tooltip* {
    tandel::Tooltip* first = nullptr;
    uint64_t shown_at = 0;
    int drawn = 0;
    int still = 0;
    Quib::Rect first_drawn;
    for (uint64_t t = 0; t < wait_ticks; ++t) {
      EXPECT_TRUE(player.wait(1));
      if (player.top() != &town) {
        ADD_FAILURE() << where << ": " << player.top_type() << " came on top";
        return first;
      }
      if (tandel::Tooltip* balloon = town.farm_balloon()) {
        EXPECT_EQ(giver_under(town, *balloon), "") << where << " at tick " << t;
        if (first == nullptr) {
          first = balloon;
          shown_at = t;
        }
        if (balloon->is_visible() && t > shown_at + settle_ticks) {
          ++still;
          if (!widgets->drawnArea.IsEmpty() && drawn++ == 0) first_drawn = widgets->drawnArea;
        }
      }
    }
    EXPECT_EQ(drawn, 0) << where << ": " << drawn << " of " << still << " still updates with the balloon drew, the first ("
                        << first_drawn.x << "," << first_drawn.y << " " << first_drawn.width << "x"
                        << first_drawn.height << ")";
    return first;
  };
  std::string failure;
  // "Show hints" off: the way to the farm is not pointed at.
  TownScreen* town = enter_town(driver, player, 1, {}, failure);
  ASSERT_NE(town, nullptr) << failure;
  std::shared_ptr<Game> game = running_game();
  ASSERT_FALSE(game->hint_queue().enabled());
  EXPECT_EQ(wait_in_town(*town, "hints off"), nullptr) << "a balloon with hints off";
  // On, with the town's own lessons read: in every town, clear of the
  // quest givers and the portrait of the one with news.
  game->hint_queue().set_enabled(true);
  const std::shared_ptr<User> user = GameSession::instance()->user();
  for (const char* read : {"town_talker", "town_talker_large", "quest_button_tt"}) user->add_shown_hint(read);
  int shown = 0;
  for (int number = 1; number <= 5; ++number) {
    const std::string where = "town " + std::to_string(number);
    if (number > 1) {
      player.click(town->to_global_map(), 30);
      town = enter_town(driver, player, number, {}, failure);
      ASSERT_NE(town, nullptr) << where << ": " << failure;
      game->hint_queue().set_enabled(true);
    }
    if (wait_in_town(*town, where) != nullptr) {
      ++shown;
      keep_frame(driver, shot(std::to_string(number) + "_balloon"));
    }
  }
  EXPECT_GE(shown, 3) << "the balloon shows where it has a clear place";
  // From the town to its farm and back: the way is known.
  player.click(town->shop_screen_farm(), 30);
  auto* shop = player.top_as<ShopScreenFarm>();
  ASSERT_NE(shop, nullptr) << player.top_type();
  EXPECT_TRUE(user->has_shown_hint(TownScreen::farm_way_known));
  player.click(shop->to_town_button(), 30);
  ASSERT_EQ(player.top(), town) << player.top_type();
  EXPECT_EQ(wait_in_town(*town, "after the farm"), nullptr) << "the way to the farm is known";
  keep_frame(driver, shot("after_the_farm"));
  player.click(town->to_global_map(), 30);
  town = enter_town(driver, player, 1, {}, failure);
  ASSERT_NE(town, nullptr) << failure;
  game->hint_queue().set_enabled(true);
  EXPECT_EQ(wait_in_town(*town, "another town after the farm"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, TownFarmBalloonTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
