// Every lesson of the first days that tells the player to click something,
// followed as written by the scripted player's hand on the game's own data in
// 3-D and 2-D mode: the lesson is read (closed where it has a close button),
// the thing it names is clicked where it is drawn, and the click does what the
// lesson says. The water lessons come on one shop visit: the well is clicked
// on the farm's field, the barrel in the shop. With VELMORA_FRAME_DIR set,
// the frames of each lesson land there.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/controls/well_control.h"
#include "game/economy/water_storage_shop_item.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/first_days_fixture.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/world/change_capacity_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/obstacle.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/ridge.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> lesson_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

int barrel_water(Game& game) {
  const Water water;
  return game.inventory_for(water).count_of(water);
}

int blooms_on(ProductOnVegetation& blooms) {
  int n = 0;
  for (const std::shared_ptr<Product>& each : blooms.products()) n += each ? 1 : 0;
  return n;
}

std::wstring balloon_words(const tandel::Tooltip& balloon) {
  const auto* text = dynamic_cast<const tandel::StaticText*>(balloon.content().get());
  return text != nullptr ? text->text() : std::wstring();
}

std::wstring lesson_words(const TutorialScreen& hint) { return hint.content().text().text(); }

// What a lesson said and whether the click it asks for did what it says.
struct Followed {
  std::wstring words;
  bool worked = false;
};

class LessonClicksTest : public FirstDaysFixture {
 protected:
  std::string shot(const std::string& step) const {
    return std::string("lesson_clicks_") + (GetParam() ? "3d_" : "2d_") + step;
  }
};

TEST_P(LessonClicksTest, EachClickALessonAsksForDoesWhatTheLessonSays) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  // A player of the whole game talks to every giver: Old Tom's well comes.
  PlayerGoals goals;
  goals.campaign = true;
  goals.farm_ticks = 300;
  ScriptedPlayer player(driver, goals);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  std::map<std::string, Followed> lessons;
  const auto met = [&](const std::string& name) { return lessons.count(name) != 0; };
  const auto follow = [&](const std::string& name, const std::wstring& words) -> Followed& {
    Followed& f = lessons[name];
    f.words = words;
    EXPECT_NE(words.find(L"lick"), std::wstring::npos) << name << " asks for a click";
    keep_frame(driver, shot(name));
    return f;
  };
  // A lesson with a close button is read and closed as a player does.
  const auto close = [&](TutorialScreen& hint) {
    ASSERT_NE(hint.content().close_button(), nullptr) << hint.hint();
    player.click(*hint.content().close_button(), 20);
    EXPECT_NE(player.top(), &hint) << hint.hint() << " closed";
  };
  // The lessons this road always meets; the start of the day's, the well's
  // own balloon and the barrel's come as the player's pace lets them, and
  // each that comes is followed too (the barrel's click is also followed on
  // hint_road_test's road, where it always comes).
  const std::vector<std::string> all = {"first_town", "town_talker", "flower", "well"};
  // Done when each has come and the well, read in the shop, was clicked on the farm.
  const auto done = [&] {
    for (const std::string& name : all)
      if (!met(name)) return false;
    return lessons["well"].worked;
  };

  for (int i = 0; i < 12000 && !done() && player.deeds().days_ended < 4; ++i) {
    std::shared_ptr<Game> game = lesson_game();
    // The map: "Click on it to go there" (the village).
    if (auto* map = player.top_as<GlobalMapScreen>();
        map != nullptr && !met("first_town") && map->first_town_balloon() != nullptr &&
        map->first_town_balloon()->is_visible() && !map->towns().empty()) {
      ASSERT_TRUE(player.wait(10));
      Followed& f = follow("first_town", balloon_words(*map->first_town_balloon()));
      player.click(*map->towns().front()->button, 30);
      for (int k = 0; k < 200 && player.top_as<TownScreen>() == nullptr; ++k)
        if (player.top_type() == "ComicsScreen") ASSERT_TRUE(player.act()) << where();
        else ASSERT_TRUE(player.wait(1));
      f.worked = player.top_as<TownScreen>() != nullptr;
      continue;
    }
    if (auto* hint = player.top_as<TutorialScreen>(); hint != nullptr && game != nullptr) {
      // The town: "Click on someone with news to hear it." (the giver drawn large).
      if (hint->hint() == "town_talker" && !met("town_talker")) {
        ASSERT_TRUE(player.wait(10));
        Followed& f = follow("town_talker", lesson_words(*hint));
        close(*hint);
        auto* town = player.top_as<TownScreen>();
        ASSERT_NE(town, nullptr) << where();
        for (int k = 0; k < 100 && town->talker() == nullptr; ++k) ASSERT_TRUE(player.wait(1));
        ASSERT_NE(town->talker(), nullptr) << "someone with news";
        const math::Point2<int> at = town->talker()->absolute_position();
        player.click_point(at.x() + town->talker()->dimensions().width() / 2,
                           at.y() + town->talker()->dimensions().height() * 2 / 3, 30);
        f.worked = player.top_as<QuestDialogScreen>() != nullptr;
        continue;
      }
      // The shop: "Click here to start the day." (the start-day button).
      if (hint->hint() == "start_day" && !met("start_day")) {
        ASSERT_TRUE(player.wait(10));
        Followed& f = follow("start_day", lesson_words(*hint));
        close(*hint);
        auto* shop = player.top_as<ShopScreenFarm>();
        ASSERT_NE(shop, nullptr) << where();
        player.click(shop->start_day_button(), 30);
        for (int k = 0; k < 200 && player.top_as<GameScreen>() == nullptr; ++k) ASSERT_TRUE(player.wait(1));
        f.worked = player.top_as<GameScreen>() != nullptr && game->current_farm() != nullptr;
        continue;
      }
      // The farm: "A flower has bloomed! Click on it to pick it."
      if (hint->hint() == "flower" && !met("flower")) {
        Vegetation* plant = game->hint_vegetation();
        auto* blooms = plant != nullptr ? dynamic_cast<ProductOnVegetation*>(plant->products()) : nullptr;
        ASSERT_NE(blooms, nullptr) << where();
        std::optional<math::Point2<int>> bloom;
        for (const std::shared_ptr<Product>& each : blooms->products())
          if (each) bloom = each->position();
        ASSERT_TRUE(bloom.has_value());
        ASSERT_TRUE(player.wait(10));
        Followed& f = follow("flower", lesson_words(*hint));
        const int before = blooms_on(*blooms);
        player.click_point(bloom->x(), bloom->y(), 10);
        f.worked = blooms_on(*blooms) == before - 1 && player.top() != hint;
        continue;
      }
      // The shop: "You have a well now. On a farm day, click the well on
      // the field ...": read here, followed on the farm below.
      if (hint->hint() == "well" && !met("well")) {
        ASSERT_TRUE(player.wait(10));
        (void)follow("well", lesson_words(*hint));
        close(*hint);
        continue;
      }
    }
    // The farm after the well's lesson, its pail full and the barrel with
    // room (when the well's own balloon may say "Click on the well to fill
    // your barrel."): a click on the pail pours into the barrel.
    if (auto* screen = player.top_as<GameScreen>();
        screen != nullptr && game != nullptr && met("well") && !lessons["well"].worked) {
      std::shared_ptr<Farm> farm = game->current_farm();
      auto* well = farm ? dynamic_cast<WellControl*>(farm->well_control().get()) : nullptr;
      if (well != nullptr && well->is_visible() && well->available_units() == well->capacity() &&
          barrel_water(*game) + well->capacity() <= farm->water_capacity()) {
        Followed* balloon = nullptr;
        if (screen->well_balloon() != nullptr && screen->well_balloon()->is_visible())
          balloon = &follow("well_tt", balloon_words(*screen->well_balloon()));
        const math::Point2<int> at = well->absolute_position();
        std::optional<math::Point2<int>> pail;
        for (int y = well->dimensions().height() / 2; y < well->dimensions().height() && !pail; y += 4)
          for (int x = well->dimensions().width() / 4; x < well->dimensions().width() && !pail; x += 4)
            if (well->contains({at.x() + x, at.y() + y})) pail = math::Point2<int>(at.x() + x, at.y() + y);
        ASSERT_TRUE(pail.has_value());
        const int before = barrel_water(*game);
        player.click_point(pail->x(), pail->y(), 60);
        lessons["well"].worked = barrel_water(*game) > before;
        if (balloon != nullptr) balloon->worked = lessons["well"].worked;
        keep_frame(driver, shot("well_clicked"));
        continue;
      }
    }
    // The shop: "When your barrel is not full, click the barrel here in the
    // shop to buy water." A click on the barrel's picture opens Buy Water.
    if (auto* shop = player.top_as<ShopScreenFarm>();
        shop != nullptr && game != nullptr && !met("buy_water")) {
      ShopViewControl& view = shop->shop_view();
      tandel::Tooltip* balloon = view.buy_water_balloon();
      if (balloon != nullptr && balloon->is_visible() && !view.is_popup_open()) {
        Farm& farm = view.farm();
        Followed& f = follow("buy_water", balloon_words(*balloon));
        const std::string& name = farm.water_storage().level(0).object;
        ASSERT_TRUE(farm.has_dynamic_obstacle(name)) << name;
        const Obstacle& barrel = *farm.dynamic_obstacle(name);
        ASSERT_NE(barrel.image(), nullptr);
        const math::Point2<int> corner = barrel.position() + barrel.image_offset();
        player.click_point(corner.x() + barrel.image()->GetWidth() / 2,
                           corner.y() + barrel.image()->GetHeight() / 2, 15);
        auto* buy = view.popup() != nullptr ? find_control<BuyWaterControl>(*view.popup()) : nullptr;
        f.worked = buy != nullptr;
        if (buy != nullptr) {
          keep_frame(driver, shot("buy_water_opened"));
          player.click(buy->exit_button(), 15);
        }
        continue;
      }
    }
    ASSERT_TRUE(player.act()) << where();
  }
  for (const std::string& name : all) EXPECT_TRUE(met(name)) << "the lesson \"" << name << "\" never came; " << where();
  for (const auto& [name, f] : lessons) {
    EXPECT_TRUE(f.worked) << name << ": \"" << std::string(f.words.begin(), f.words.end())
                          << "\" - the click it asks for did something else";
  }
  // The two water lessons name two things, each where a click on it works.
  EXPECT_NE(lessons["well"].words.find(L"click the well"), std::wstring::npos);
  // The barrel's lesson, shown in the shop right after the well's.
  const std::wstring barrel = tandel::Skin::instance()->text("root/tutorial/@buy_water");
  EXPECT_NE(barrel.find(L"click the barrel"), std::wstring::npos);
  EXPECT_EQ(barrel.find(L"click it"), std::wstring::npos) << "no \"it\" left to mean the well";
}

INSTANTIATE_TEST_SUITE_P(Modes, LessonClicksTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
