// The power-ups of the last town, bought and used as a player does, in 3-D
// and in 2-D mode: on the game's own data, the farm shop of Glimmerdale
// offers the owl, the altar, the trident, the horn and the clock; each
// level is bought through its panel's button and the buy popup, each
// offer and panel lies inside the window apart from the others, and on the
// farm each power-up, clicked while it glows, does what it is for: the owl
// gives experience, the altar drops a present, the trident strikes every
// pest without killing it and raises its prizes, the horn calls pests with
// raised prizes one second apart, the clock slows the pests down for its
// time. The same shop's plant choice (five plants) stays inside the window.
// Frames of the offers, the popup, the plant choice and each power-up at
// work are kept as PNGs in <build>/game/testing/power_ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/economy/power_up_shop_item.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/objects/altar.h"
#include "game/objects/bug.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/clock.h"
#include "game/objects/dropped_item.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/comics_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/testing/shop_setup.h"
#include "game/testing/town_visit.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

constexpr const char* location = "location_5";

std::shared_ptr<Game> game() { return running_game(); }

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  bool inside_window() const { return x >= 0 && y >= 0 && x + w <= 800 && y + h <= 600; }
  std::string str() const {
    std::ostringstream out;
    out << "(" << x << "," << y << " " << w << "x" << h << ")";
    return out.str();
  }
};

Rect rect_of(const tandel::Control& control) {
  const math::Point2<int> at = control.absolute_position();
  return {at.x(), at.y(), control.dimensions().width(), control.dimensions().height()};
}

class PowerUpRoadTest : public ShopModeTest {
 protected:
  template <typename S>
  static S* top() {
    GameSession* session = GameSession::instance();
    if (session == nullptr || session->app() == nullptr) return nullptr;
    return dynamic_cast<S*>(session->app()->farm_screen_system().top_screen());
  }
};

// The offer of that kind on the shop's view.
PowerUpShopItem* offer_of(ShopViewControl& view, const std::string& kind) {
  for (const auto& item : view.items())
    if (auto* offer = dynamic_cast<PowerUpShopItem*>(item.get()); offer != nullptr && offer->kind() == kind)
      return offer;
  return nullptr;
}

// The button on the offer's panel.
tandel::StringButton* offer_button(ShopViewControl& view, PowerUpShopItem& offer) {
  const std::shared_ptr<ShopPanel>& panel = offer.panel();
  if (panel == nullptr || !panel->is_visible()) return nullptr;
  return shop_panel_button(view, *panel);
}

// Where the offer and its panel are drawn in the window.
std::vector<std::pair<std::string, Rect>> offer_places(ShopViewControl& view) {
  std::vector<std::pair<std::string, Rect>> places;
  const math::Point2<int> origin = view.absolute_position();
  for (const char* kind : shop_power_ups) {
    PowerUpShopItem* offer = offer_of(view, kind);
    if (offer == nullptr) continue;
    if (const std::shared_ptr<tandel::AnimationSpot>& preview = offer->preview()) {
      places.push_back({std::string(kind) + " preview",
                        {origin.x() + preview->position().x(), origin.y() + preview->position().y(),
                         preview->dimensions().width(), preview->dimensions().height()}});
    }
    if (const std::shared_ptr<ShopPanel>& panel = offer->panel(); panel != nullptr && panel->is_visible())
      places.push_back({std::string(kind) + " panel",
                        {origin.x() + panel->position().x(), origin.y() + panel->position().y(), panel->width(),
                         panel->height()}});
  }
  return places;
}

TEST_P(PowerUpRoadTest, EveryPowerUpOfTheLastTownIsBoughtAndDoesItsWork) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  // Both levels of every kind are open, as the towns' quests and days open them.
  ShopScreenFarm* shop = open_test_shop(driver, player, 5, power_up_marks(2));
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(game()->current_location(), location);
  std::shared_ptr<Farm> farm = game()->farm(location);
  ASSERT_NE(farm, nullptr);
  game()->set_money(10000);
  ASSERT_TRUE(player.wait(3));
  ShopViewControl& view = shop->shop_view();

  // Every kind on offer at its first level, inside the window, apart.
  const std::vector<std::pair<std::string, Rect>> places = offer_places(view);
  ASSERT_EQ(places.size(), 10u);
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_TRUE(places[i].second.inside_window()) << places[i].first << " " << places[i].second.str();
    for (size_t j = i + 1; j < places.size(); ++j)
      EXPECT_FALSE(places[i].second.overlaps(places[j].second))
          << places[i].first << " " << places[i].second.str() << " and " << places[j].first << " "
          << places[j].second.str();
  }
  keep_shot(driver, "offers_" + mode());

  // Each level bought through the panel's button and the popup's.
  for (const char* kind : shop_power_ups) {
    for (int level = 1; level <= 2; ++level) {
      SCOPED_TRACE(std::string(kind) + " level " + std::to_string(level));
      ASSERT_TRUE(player.wait(3));
      PowerUpShopItem* offer = offer_of(view, kind);
      ASSERT_NE(offer, nullptr);
      ASSERT_FALSE(offer->is_disabled());
      EXPECT_EQ(offer->shown_level(), level);
      tandel::StringButton* button = offer_button(view, *offer);
      ASSERT_NE(button, nullptr);
      const int price = offer->price();
      const int money = game()->money();
      player.click(*button, 20);
      ASSERT_TRUE(view.is_popup_open());
      auto* popup = dynamic_cast<BuyShopItemControl*>(view.popup()->content().get());
      ASSERT_NE(popup, nullptr);
      EXPECT_TRUE(rect_of(*view.popup()).inside_window()) << rect_of(*view.popup()).str();
      if (level == 1 && std::string(kind) == "owl") keep_shot(driver, "offer_popup_" + mode());
      player.click(popup->buy_button(), 30);
      EXPECT_EQ(game()->money(), money - price);
      const int now = std::string(kind) == "owl"      ? farm->owl().level()
                      : std::string(kind) == "altar"  ? farm->altar().level()
                      : std::string(kind) == "neptun" ? farm->neptun().level()
                      : std::string(kind) == "horn"   ? farm->horn().level()
                                                      : farm->clock().level();
      EXPECT_EQ(now, level);
    }
    EXPECT_TRUE(offer_of(view, kind)->is_disabled()) << kind << ": both levels bought";
  }
  ASSERT_TRUE(player.wait(20));
  keep_shot(driver, "offers_bought_" + mode());

  // The plant choice of an empty bed: five plants, inside the window.
  RidgesShopItem* ridges = view.ridges_item();
  ASSERT_NE(ridges, nullptr);
  for (const auto& node : ridges->nodes())
    if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() == nullptr) {
      ridges->on_vegetation_button(node);
      break;
    }
  ASSERT_TRUE(player.wait(20));
  ASSERT_NE(view.vegetation_balloon(), nullptr);
  auto* choice = dynamic_cast<BuyVegetationControl*>(view.vegetation_balloon()->content().get());
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->entries().size(), 5u);
  EXPECT_TRUE(rect_of(*view.vegetation_balloon()).inside_window()) << rect_of(*view.vegetation_balloon()).str();
  keep_shot(driver, "plant_choice_" + mode());
  view.close_vegetation_balloon();
  ASSERT_TRUE(player.wait(10));

  // The farm day.
  player.click(shop->start_day_button(), 30);
  for (int i = 0; i < 20000 && top<GameScreen>() == nullptr; ++i) {
    if (top<MessageScreen>() != nullptr) player.key(platform::vk::Return, 10);
    ASSERT_TRUE(player.wait(1));
  }
  ASSERT_NE(top<GameScreen>(), nullptr) << player.top_type();

  // A tick of the day; a screen over it (a level won) is dealt with as a player does.
  const auto step = [&] { return top<GameScreen>() != nullptr ? player.wait(1) : player.act(); };
  // A point of the glowing picture that takes a click.
  const auto point_on = [](const tandel::AnimationSpot* picture,
                           const std::function<bool(const math::Point2<int>&)>& hit, math::Point2<int>& point) {
    if (picture == nullptr) return false;
    const math::Point2<int> at = picture->position();
    const math::Dimensions2<int> size = picture->dimensions();
    for (int y = at.y() + size.height() / 2; y < at.y() + size.height(); y += 2)
      for (int x = at.x() + size.width() / 4; x < at.x() + size.width() * 3 / 4; x += 2)
        if (hit({x, y})) {
          point = {x, y};
          return true;
        }
    return false;
  };
  const auto pests = [&] {
    std::vector<std::shared_ptr<Bug>> alive;
    for (const std::shared_ptr<Bug>& bug : farm->bugs())
      if (bug != nullptr && !bug->is_dead() && !bug->is_gone() && !bug->is_leaving()) alive.push_back(bug);
    return alive;
  };

  // Whatever glows first is clicked, as a player does, until each kind has
  // worked once; the horn's pests and the clock's end are awaited meanwhile.
  std::set<std::string> done;
  std::list<std::shared_ptr<Bug>> before_horn;
  float horn_clicked_at = -1.0f;
  float slowed_at = -1.0f;
  bool horn_called = false;
  bool clock_over = false;
  for (int i = 0; i < 20000 && (done.size() < 5 || !horn_called || !clock_over); ++i) {
    ASSERT_GT(farm->time_left(), 5.0f) << "the day ran out; worked: " << done.size();
    ASSERT_TRUE(step());
    if (top<GameScreen>() == nullptr) continue;
    // The horn's first pest, a second after the click, with raised prizes.
    if (horn_clicked_at >= 0.0f && !horn_called) {
      // (The waves' own pests keep their prizes.)
      for (const std::shared_ptr<Bug>& bug : farm->bugs())
        if (std::find(before_horn.begin(), before_horn.end(), bug) == before_horn.end() &&
            bug->prize_factor() > 1.0f) {
          horn_called = true;
          EXPECT_NEAR(horn_clicked_at - farm->time_left(), 1.0f, 0.15f);
          break;
        }
    }
    // The pests at full speed again once the clock's time is over.
    if (slowed_at >= 0.0f && !clock_over && farm->bug_time_k() == 1.0f) {
      clock_over = true;
      EXPECT_NEAR(slowed_at - farm->time_left(), farm->clock().slow_time(), 0.15f);
    }
    math::Point2<int> point;
    Owl& owl = farm->owl();
    if (done.count("owl") == 0 && owl.state() == "active" && owl.timer() > 1.0f &&
        point_on(owl.animation().get(), [&owl](const math::Point2<int>& p) { return owl.hit_test(p); }, point)) {
      const int before = game()->experience();
      player.click_point(point.x(), point.y(), 1);
      keep_shot(driver, "owl_at_work_" + mode());
      // The sooner the click, the more: at most the level's "exp" + 1.
      const int gained = game()->experience() - before;
      EXPECT_GE(gained, 1);
      EXPECT_LE(gained, owl.exp() + 1);
      EXPECT_EQ(owl.state(), "action");
      done.insert("owl");
      continue;
    }
    for (PowerUpObject* object : {static_cast<PowerUpObject*>(&farm->altar()), static_cast<PowerUpObject*>(&farm->neptun()),
                                  static_cast<PowerUpObject*>(&farm->horn()), static_cast<PowerUpObject*>(&farm->clock())}) {
      const std::string kind = object->name();
      if (done.count(kind) != 0 || object->state() != "active" || object->timer() <= 1.0f ||
          !point_on(object->main_animation().get(),
                    [object](const math::Point2<int>& p) { return object->hit_test(p); }, point))
        continue;
      SCOPED_TRACE(kind);
      if (kind == "neptun" || kind == "clock") {
        // Pests to strike and to slow: snails brought in where the waves bring theirs.
        while (pests().size() < 2 && farm->bug_arriver()->spawn_at_random_position("snail") != nullptr) {
        }
        ASSERT_GE(pests().size(), 2u);
      }
      const Farm::Prizes prizes = farm->prizes();
      std::vector<std::pair<std::shared_ptr<Bug>, std::pair<float, float>>> struck;
      for (const std::shared_ptr<Bug>& bug : pests()) struck.push_back({bug, {bug->life(), bug->prize_factor()}});
      before_horn = farm->bugs();
      player.click_point(point.x(), point.y(), 1);
      keep_shot(driver, kind + "_at_work_" + mode());
      EXPECT_EQ(object->state(), "action");
      if (kind == "altar") {
        // One present, on the field where the player picks it up.
        ASSERT_EQ(farm->prizes().size(), prizes.size() + 1);
        for (const auto& [id, prize] : farm->prizes()) {
          if (prizes.count(id) != 0) continue;
          const math::Point2<int> at = prize->position();
          EXPECT_TRUE(at.x() > 44 && at.x() < 756 && at.y() > 244 && at.y() < 500)
              << prize->name() << " at " << at.x() << "," << at.y();
        }
        // A look at the present once it has landed (unless the horn's pest is awaited).
        if (horn_clicked_at < 0.0f || horn_called) {
          ASSERT_TRUE(player.wait(20));
          keep_shot(driver, "altar_present_" + mode());
        }
      } else if (kind == "neptun") {
        // Every pest struck, none killed, each pest's prizes raised.
        for (const auto& [bug, was] : struck) {
          if (was.first <= 0.1f) continue;
          EXPECT_LT(bug->life(), was.first) << bug->kind();
          EXPECT_GE(bug->life(), 0.1f - 1e-4f) << bug->kind();
          EXPECT_FALSE(bug->is_dead()) << bug->kind();
          EXPECT_FLOAT_EQ(bug->prize_factor(), was.second + farm->neptun().prize_k()) << bug->kind();
        }
      } else if (kind == "horn") {
        // Three to five pests to call, the first a second after the click.
        EXPECT_GE(farm->horn().bugs_to_call(), 3);
        EXPECT_LE(farm->horn().bugs_to_call(), 5);
        horn_clicked_at = farm->time_left();
      } else {
        // The pests slowed down for the clock's time.
        EXPECT_FLOAT_EQ(farm->bug_time_k(), farm->clock().slow_k());
        EXPECT_LT(farm->clock().slow_k(), 1.0f);
        slowed_at = farm->time_left();
      }
      done.insert(kind);
      break;
    }
  }
  EXPECT_EQ(done.size(), 5u);
  EXPECT_TRUE(horn_called);
  EXPECT_TRUE(clock_over);
}

// What comes up by itself while a buy popup is open. A notice of the
// player's files is told over it and takes the keys: Enter closes the notice
// and buys nothing under it. A medal and a hint wait: the shop stays on top
// with the popup, Enter there buys, and what waited comes once it has gone.
TEST_P(PowerUpRoadTest, WhatComesByItselfOverAnOpenBuyPopupLeavesThePlayersChoice) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_last_town_shop(driver, player, 1);
  ASSERT_NE(shop, nullptr);
  ASSERT_TRUE(player.wait(3));
  ShopViewControl& view = shop->shop_view();
  GameSession& session = *GameSession::instance();
  const std::shared_ptr<Farm> farm = running_game()->current_farm();
  ASSERT_NE(farm, nullptr);
  const std::string hints_key = std::string("shop_") + location;
  ASSERT_TRUE(session.user() && !session.user()->has_shown_hint("well"));
  session.user()->fill_missing_medals();

  struct Arrival {
    const char* name;
    const char* kind;  // the offer whose popup is open
    std::function<void()> bring;
    // It comes over the popup; else it waits for the popup to go.
    bool comes_over;
    std::function<bool()> shown;
  };
  const std::vector<Arrival> arrivals = {
      {"a notice", "owl",
       [&session] {
         session.add_notice({"write_settings", "/nowhere/config_user.cfg.xml", "No space left on device"});
         session.show_next_notice();
       },
       true, [] { return top<MessageScreen>() != nullptr; }},
      {"a medal", "altar", [] { running_game()->queue_medal("gather_product"); }, false,
       [] { return top<GainMedalScreen>() != nullptr; }},
      {"a hint", "neptun",
       [&hints_key] {
         running_game()->hint_queue().set_enabled(true);
         ASSERT_TRUE(running_game()->hint_queue().enqueue(hints_key, "well"));
       },
       false, [] { return top<TutorialScreen>() != nullptr; }},
  };
  const auto level_of = [&farm](const std::string& kind) {
    return kind == "owl" ? farm->owl().level() : kind == "altar" ? farm->altar().level() : farm->neptun().level();
  };
  for (const Arrival& arrival : arrivals) {
    SCOPED_TRACE(arrival.name);
    PowerUpShopItem* offer = offer_of(view, arrival.kind);
    ASSERT_NE(offer, nullptr);
    tandel::StringButton* button = offer_button(view, *offer);
    ASSERT_NE(button, nullptr);
    const int money = running_game()->money();
    player.click(*button, 20);
    ASSERT_TRUE(view.is_popup_open());
    driver.at(driver.tick() + 1, arrival.bring);
    ASSERT_TRUE(player.wait(40));
    if (arrival.comes_over) {
      ASSERT_TRUE(arrival.shown()) << player.top_type();
      player.key(platform::vk::Return, 20);
      EXPECT_EQ(running_game()->money(), money);
      EXPECT_EQ(level_of(arrival.kind), 0);
    }
    EXPECT_EQ(top<ShopScreenFarm>(), shop) << player.top_type();
    ASSERT_TRUE(view.is_popup_open());
    player.key(platform::vk::Return, 20);
    EXPECT_EQ(level_of(arrival.kind), 1);
    EXPECT_LT(running_game()->money(), money);
    if (arrival.comes_over) continue;
    // What waited comes once the popup has gone, and is read.
    ASSERT_TRUE(player.play_until(arrival.shown, 5)) << player.top_type();
    ASSERT_TRUE(player.play_until([shop] { return top<ShopScreenFarm>() == shop; }, 5)) << player.top_type();
    running_game()->hint_queue().set_enabled(false);
    ASSERT_TRUE(player.wait(10));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PowerUpRoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ThreeD" : "TwoD"; });

}  // namespace
}  // namespace orvan::velmora::testing
