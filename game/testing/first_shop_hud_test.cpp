// The farm shop's panel on a new game's first day, reached by the scripted
// player on the game's own data in 3-D and 2-D mode, before any flower has
// bloomed: the quest log opened through the panel's quest button counts the
// florist's daisies from 0, as the panel's own flower count does; with one
// page its arrows show their disabled look and a click on them moves
// nothing; the "Menu" label lies inside its button. With VELMORA_FRAME_DIR
// set, the frames land there.
#include <gtest/gtest.h>

#include <string>

#include "framework/graphics/memory_image.h"
#include "game/controls/quest_list_controls.h"
#include "game/controls/stats_panel.h"
#include "game/economy/quest_log.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/quest_list_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/product_storage.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> shop_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

bool log_asks_for(Game& game, const std::string& item) {
  for (const auto& [key, quest] : game.quest_log().entries())
    for (const QuestLogTask& task : quest.tasks)
      if (task.item == item && task.with_count) return true;
  return false;
}

class FirstShopHudTest : public FirstDaysFixture {
 protected:
  // The first day's shop on top, the florist's daisies asked for, no flower
  // grown yet.
  ShopScreenFarm* first_shop(ScriptedPlayer& player) {
    const auto ready = [&] {
      std::shared_ptr<Game> game = shop_game();
      return player.top_as<ShopScreenFarm>() != nullptr && game != nullptr && log_asks_for(*game, "daisy");
    };
    EXPECT_TRUE(player.play_until(ready, 2000)) << player.top_type() << " after " << player.last_action();
    if (!ready()) return nullptr;
    EXPECT_TRUE(player.wait(20));
    return player.top_as<ShopScreenFarm>();
  }
};

TEST_P(FirstShopHudTest, OnDayOneTheQuestLogCountsTheDaisiesFromZeroOnOnePageWithDeadArrows) {
  GameDriver driver(road_options());
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = first_shop(player);
  ASSERT_NE(shop, nullptr);
  std::shared_ptr<Game> game = shop_game();
  ASSERT_EQ(game->day(), 0) << "the first day";
  std::shared_ptr<Farm> farm = game->current_farm();
  ASSERT_NE(farm, nullptr);
  ASSERT_EQ(farm->product_storage().box_fill(0), 0) << "no flower picked yet";
  ItemStatControl& panel = shop->shop_view().stats_panel();
  EXPECT_EQ(panel.product_text().substr(0, 1), L"0") << "the panel's flowers";

  player.click(panel.quest_button(), 30);
  auto* log = player.top_as<QuestScreen>();
  ASSERT_NE(log, nullptr) << player.top_type();
  keep_frame(driver, std::string("first_shop_quest_log_") + (GetParam() ? "3d" : "2d"));
  // Counted like the panel: 0 of the 5 asked, from the first day.
  std::wstring daisies;
  for (const auto& block : log->list()->blocks())
    for (const QuestsInfoControl::Task& task : block->tasks())
      if (task.count && task.count->text().find(L"/5") != std::wstring::npos) daisies = task.count->text();
  EXPECT_EQ(daisies, L"0/5");

  // One page: the arrows wear their disabled look, and a click moves nothing.
  ASSERT_LE(log->list()->dimensions().height(), log->window()->dimensions().height());
  for (tandel::ImagePushButton* arrow : {&log->next(), &log->prev()}) {
    EXPECT_FALSE(arrow->is_enabled());
    EXPECT_TRUE(arrow->is_visible());
    ASSERT_NE(arrow->disabled_image(), nullptr);
    EXPECT_EQ(arrow->shown_image(), arrow->disabled_image()) << "drawn live";
    const int y = log->list()->position().y();
    player.click(*arrow, 10);
    EXPECT_EQ(player.top(), log);
    EXPECT_EQ(log->list()->position().y(), y);
    EXPECT_EQ(arrow->shown_image(), arrow->disabled_image()) << "lit under the pointer";
  }
}

// The panel's menu button holds its whole label, whatever the mode.
TEST_P(FirstShopHudTest, TheMenuLabelFitsItsButton) {
  GameDriver driver(road_options());
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = first_shop(player);
  ASSERT_NE(shop, nullptr);
  tandel::StringButton& menu = shop->shop_view().stats_panel().menu_button();
  EXPECT_EQ(menu.text(), L"Menu");
  EXPECT_GT(menu.label_width(), 0);
  EXPECT_GE(menu.label_offset().x(), 0);
  EXPECT_LE(menu.label_offset().x() + menu.label_width(), menu.dimensions().width())
      << "the label runs past the button's right edge";
  keep_frame(driver, std::string("first_shop_menu_label_") + (GetParam() ? "3d" : "2d"));
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstShopHudTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
