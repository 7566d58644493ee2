// The town's panel on a new game's first day, reached by the scripted player
// on the game's own data in 3-D and 2-D mode, before any flower has bloomed: the quest log opened through the panel's quest button counts the
// florist's daisies from 0, as the panel's own flower count does; with one
// page its arrows show their faded disabled look and a click on them moves
// nothing; the "Menu" label lies on its button's face. With VELMORA_FRAME_DIR
// set, the frames land there.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/graphics/memory_image.h"
#include "game/controls/quest_list_controls.h"
#include "game/controls/stats_panel.h"
#include "game/economy/quest_log.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/quest_list_screen.h"
#include "game/screens/town_screen.h"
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

std::shared_ptr<Game> panel_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

bool log_asks_for(Game& game, const std::string& item) {
  for (const auto& [key, quest] : game.quest_log().entries())
    for (const QuestLogTask& task : quest.tasks)
      if (task.item == item && task.with_count) return true;
  return false;
}

// The sum of a picture's opacity over its pixels.
long long cover(Quib::MemoryImage& image) {
  const uint32_t* bits = image.GetBits();
  long long sum = 0;
  for (int i = 0; bits != nullptr && i < image.GetWidth() * image.GetHeight(); ++i) sum += bits[i] >> 24;
  return sum;
}

class FirstDayPanelTest : public FirstDaysFixture {
 protected:
  // The town's panel on the first day, before any farm day: the florist is
  // visited as the mayor asks, and gives the daisies' task.
  ItemStatControl* first_day_panel(ScriptedPlayer& player) {
    const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
    const auto florist = [&]() -> TownScreen::QuestHolderControl* {
      auto* town = player.top_as<TownScreen>();
      return town != nullptr ? town->find_holder("florist") : nullptr;
    };
    EXPECT_TRUE(player.play_until([&] { return florist() != nullptr; }, 400)) << where();
    if (florist() == nullptr) return nullptr;
    player.click(*florist(), 30);
    const auto ready = [&] {
      std::shared_ptr<Game> game = panel_game();
      return player.top_as<TownScreen>() != nullptr && game != nullptr && log_asks_for(*game, "daisy");
    };
    EXPECT_TRUE(player.play_until(ready, 100)) << where();
    if (!ready()) return nullptr;
    EXPECT_TRUE(player.wait(20));
    return ready() ? find_control<ItemStatControl>(player.top()->control()) : nullptr;
  }
};

TEST_P(FirstDayPanelTest, OnDayOneTheQuestLogCountsTheDaisiesFromZeroOnOnePageWithDeadArrows) {
  GameDriver driver(road_options());
  ScriptedPlayer player(driver);
  ItemStatControl* found = first_day_panel(player);
  ASSERT_NE(found, nullptr);
  ItemStatControl& panel = *found;
  std::shared_ptr<Game> game = panel_game();
  ASSERT_EQ(game->day(), 0) << "no farm day yet";
  std::shared_ptr<Farm> farm = game->farm("location_1");
  ASSERT_NE(farm, nullptr);
  ASSERT_EQ(farm->product_storage().box_fill(0), 0) << "no flower picked yet";
  EXPECT_EQ(panel.product_text().substr(0, 1), L"0") << "the panel's flowers";

  player.click(panel.quest_button(), 30);
  auto* log = player.top_as<QuestScreen>();
  ASSERT_NE(log, nullptr) << player.top_type();
  keep_frame(driver, std::string("first_day_quest_log_") + (GetParam() ? "3d" : "2d"));
  // Counted like the panel: 0 of the 5 asked, from the first day.
  std::wstring daisies;
  for (const auto& block : log->list()->blocks())
    for (const QuestsInfoControl::Task& task : block->tasks())
      if (task.count && task.count->text().find(L"/5") != std::wstring::npos) daisies = task.count->text();
  EXPECT_EQ(daisies, L"0/5");

  // One page: the arrows wear their disabled look, faded to less than
  // two thirds of the live one's cover, and a click moves nothing.
  ASSERT_LE(log->list()->dimensions().height(), log->window()->dimensions().height());
  for (tandel::ImagePushButton* arrow : {&log->next(), &log->prev()}) {
    EXPECT_FALSE(arrow->is_enabled());
    EXPECT_TRUE(arrow->is_visible());
    ASSERT_NE(arrow->disabled_image(), nullptr);
    ASSERT_NE(arrow->current_image(), nullptr);
    EXPECT_EQ(arrow->shown_image(), arrow->disabled_image()) << "drawn live";
    EXPECT_LT(cover(*arrow->disabled_image()) * 3, cover(*arrow->current_image()) * 2) << "looks live";
    const int y = log->list()->position().y();
    player.click(*arrow, 10);
    EXPECT_EQ(player.top(), log);
    EXPECT_EQ(log->list()->position().y(), y);
    EXPECT_EQ(arrow->shown_image(), arrow->disabled_image()) << "lit under the pointer";
  }
}

// The panel's menu button holds its whole label: each corner of the label's
// box lies on the button's face, inside its dark rim and rounded ends.
TEST_P(FirstDayPanelTest, TheMenuLabelLiesOnItsButtonsFace) {
  GameDriver driver(road_options());
  ScriptedPlayer player(driver);
  ItemStatControl* panel = first_day_panel(player);
  ASSERT_NE(panel, nullptr);
  tandel::StringButton& menu = panel->menu_button();
  EXPECT_EQ(menu.text(), L"Menu");
  auto* face = dynamic_cast<Quib::MemoryImage*>(menu.back_image());
  ASSERT_NE(face, nullptr);
  const uint32_t* bits = face->GetBits();
  ASSERT_NE(bits, nullptr);
  const math::Point2<int> at = menu.label_offset();
  const math::Dimensions2<int> size = menu.label_size();
  ASSERT_GT(size.width(), 0);
  const auto on_face = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= face->GetWidth() || y >= face->GetHeight()) return false;
    const uint32_t argb = bits[y * face->GetWidth() + x];
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Opaque and lighter than the rim.
    return (argb >> 24) == 0xFF && (r * 3 + g * 6 + b) / 10 > 100;
  };
  for (const auto& [x, y] : {std::pair{at.x(), at.y()}, std::pair{at.x() + size.width() - 1, at.y()},
                              std::pair{at.x(), at.y() + size.height() - 1},
                              std::pair{at.x() + size.width() - 1, at.y() + size.height() - 1}})
    EXPECT_TRUE(on_face(x, y)) << "the label's corner " << x << "," << y << " lies off the face of the "
                               << face->GetWidth() << "x" << face->GetHeight() << " button";
  keep_frame(driver, std::string("first_day_menu_label_") + (GetParam() ? "3d" : "2d"));
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstDayPanelTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
