// The farm shops of the five towns and a farm day of the last one, as a
// player meets them on the game's own data: every price the shop, its
// popups and the flower board show names the money the town pays in
// (crystals in Glimmerdale, coins elsewhere); each power-up offer names what it
// sells and what it does when pointed at, on its panel and on its faded
// preview; a full well is pointed out clear of the power-ups until the
// player has drawn from one, and not on later days; a click at a glowing
// power-up that comes as its glow ends is no use of it. With
// VELMORA_FRAME_DIR set, the frames land there as PNGs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/app/resource_manager.h"
#include "game/controls/place_balloon.h"
#include "game/controls/quest_list_controls.h"
#include "game/controls/sell_products_control.h"
#include "game/controls/stats_panel.h"
#include "game/controls/well_control.h"
#include "game/economy/power_up_shop_item.h"
#include "game/economy/quest_log.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/objects/altar.h"
#include "game/objects/clock.h"
#include "game/objects/horn.h"
#include "game/objects/neptun.h"
#include "game/objects/owl.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/quest_list_screen.h"
#include "game/screens/sell_shop_vegetation.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/testing/shop_setup.h"
#include "game/testing/town_visit.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/screen_system.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

math::Point2<int> centre_of(const tandel::Control& control) {
  const math::Point2<int> at = control.absolute_position();
  return {at.x() + control.dimensions().width() / 2, at.y() + control.dimensions().height() / 2};
}

// The tooltip the pointer shows after resting at the point; empty for none.
std::wstring tooltip_at(GameDriver& driver, const math::Point2<int>& point) {
  driver.move_at(driver.tick() + 1, point.x(), point.y());
  EXPECT_TRUE(driver.run_ticks(40));
  return shown_tooltip_text();
}

class TownShopTest : public ShopFixture<std::tuple<int, bool>> {
 protected:
  int town() const { return std::get<0>(GetParam()); }
  bool three_d() const { return std::get<1>(GetParam()); }
  std::string shot(const std::string& what) const {
    return "town" + std::to_string(town()) + "_" + what + (three_d() ? "_3d" : "_2d");
  }
};

// Each price text of the shop and its popups, read where the player reads
// it, names the town's money and not the other; the power-ups' signs and the
// flower board show their figures beside the money's picture.
TEST_P(TownShopTest, EveryPriceNamesTheMoneyTheTownPaysIn) {
  GameDriver driver(shop_options(three_d()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop =
      open_test_shop(driver, player, town(), power_up_marks(town() >= 3 ? 1 : 0));
  ASSERT_NE(shop, nullptr);
  std::shared_ptr<Game> game = running_game();
  game->set_money(100000);
  ASSERT_TRUE(player.wait(5));
  const bool crystals = town() == 5;
  const std::wstring money = crystals ? L"crystals" : L"coins";
  const std::wstring other = crystals ? L"coins" : L"crystals";
  int read = 0;
  const auto expect_money = [&](const std::wstring& text, const std::string& where) {
    ++read;
    EXPECT_NE(text.find(money), std::wstring::npos) << where << ": \"" << narrow(text) << "\"";
    EXPECT_EQ(text.find(other), std::wstring::npos) << where << ": \"" << narrow(text) << "\"";
  };
  // The money's picture beside a figure: a purple crystal or a gold coin.
  const auto expect_money_picture = [&](int x, int y, const std::string& where) {
    const uint32_t pixel = driver.pixel(x + 2, y);
    const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    EXPECT_EQ(blue > green, crystals) << where << ": " << red << "," << green << "," << blue;
    EXPECT_GT(red, blue / 2) << where << ": a picture, not the board";
  };
  ShopViewControl& view = shop->shop_view();

  // The panels over the farm; the power-ups' narrow signs show the money
  // as a picture at the right of the price.
  std::vector<const ShopPanel*> signs;
  for (const auto& item : view.items())
    if (auto* offer = dynamic_cast<PowerUpShopItem*>(item.get());
        offer != nullptr && offer->panel() != nullptr)
      signs.push_back(offer->panel().get());
  std::vector<std::shared_ptr<ShopPanel>> priced;
  const math::Point2<int> origin = view.absolute_position();
  for (const std::shared_ptr<ShopPanel>& panel : view.shown_panels()) {
    if (panel->price_line().empty()) continue;
    const std::string where = "panel at " + std::to_string(panel->position().x());
    if (std::find(signs.begin(), signs.end(), panel.get()) != signs.end())
      expect_money_picture(origin.x() + panel->position().x() + panel->width() - 15,
                           origin.y() + panel->position().y() + 16, where);
    else
      expect_money(panel->price_line(), where);
    if (shop_panel_button(view, *panel) != nullptr) priced.push_back(panel);
  }
  EXPECT_EQ(signs.empty(), town() < 3) << "power-up signs in the later towns";
  keep_frame(driver, shot("shop"));

  // The buy popup of the first of them that opens one.
  bool bought = false;
  for (const std::shared_ptr<ShopPanel>& panel : priced) {
    player.click(*shop_panel_button(view, *panel), 20);
    if (!view.is_popup_open()) continue;
    auto* popup = dynamic_cast<BuyShopItemControl*>(view.popup()->content().get());
    if (popup == nullptr) {
      view.close_popup();
      ASSERT_TRUE(player.wait(10));
      continue;
    }
    expect_money(popup->price_text(), "buy popup of " + narrow(popup->name()));
    keep_frame(driver, shot("buy_popup"));
    player.click(popup->cancel_button(), 20);
    bought = true;
    break;
  }
  EXPECT_TRUE(bought) << "a buy popup from " << priced.size() << " panels";

  // The plant choice of an empty bed, and a plant bought there.
  PlantChoice plant;
  ASSERT_NO_FATAL_FAILURE(open_plant_choice(view, player, plant));
  const BuyVegetationControl* choice = plant.choice;
  ASSERT_FALSE(choice->entries().empty());
  for (const BuyVegetationControl::Entry& entry : choice->entries())
    expect_money(entry.text->text(), "plant choice of " + entry.plant->name());
  // The pointer resting on the choice hears nothing of the offers under it.
  EXPECT_EQ(narrow(tooltip_at(driver, centre_of(*choice))), "");
  keep_frame(driver, shot("plant_choice"));
  ASSERT_NO_FATAL_FAILURE(buy_first_plant(player, plant));

  // The sell popup of the planted bed.
  plant.ridges->show_sell_popup(plant.bed.get(), plant.bed->ridge()->position());
  ASSERT_TRUE(player.wait(20));
  ASSERT_TRUE(view.is_popup_open());
  auto* sell = dynamic_cast<SellShopVegetation*>(view.popup()->content().get());
  ASSERT_NE(sell, nullptr);
  expect_money(sell->price_text(), "sell popup of " + narrow(sell->name()));
  keep_frame(driver, shot("sell_popup"));
  player.click(sell->cancel_button(), 20);

  // The flower board of the bouquets screen.
  for (int i = 0; i < 3; ++i) {
    auto flower = std::make_shared<Product>();
    flower->set_name("daisy");
    game->add_item(flower);
  }
  view.show_bouquets_screen();
  ASSERT_TRUE(player.wait(30));
  auto* bouquets = player.top_as<BouquetsScreen>();
  ASSERT_NE(bouquets, nullptr) << player.top_type();
  ASSERT_FALSE(bouquets->sell_panel().slots().empty());
  ASSERT_FALSE(bouquets->sell_panel().slots().front()->items().empty());
  // Its prices are figures beside the money's picture, on the order tags
  // and on the flower cards.
  expect_money_picture(117, 251, "order tag");
  expect_money_picture(100, 315, "flower card");
  keep_frame(driver, shot("flower_board"));
  EXPECT_GE(read, 4);
}

INSTANTIATE_TEST_SUITE_P(Towns, TownShopTest,
                         ::testing::Values(std::tuple{1, true}, std::tuple{2, true},
                                           std::tuple{3, true}, std::tuple{4, true},
                                           std::tuple{5, true}, std::tuple{5, false}),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return "Town" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "ThreeD" : "TwoD");
                         });

class LastTownTest : public ShopModeTest {
 protected:
  // From the shop to the farm day, the warnings answered.
  static bool start_day(ScriptedPlayer& player, ShopScreenFarm& shop) {
    player.click(shop.start_day_button(), 30);
    for (int i = 0; i < 20000 && player.top_as<GameScreen>() == nullptr; ++i) {
      if (player.top_as<MessageScreen>() != nullptr) player.key(platform::vk::Return, 10);
      if (!player.wait(1)) return false;
    }
    return player.top_as<GameScreen>() != nullptr;
  }

  // The farm's power-ups owned at their first level, as bought.
  static void own_power_ups(Game& game, bool all) {
    game.add_item(std::make_shared<AltarItem>(game.holder()));
    if (!all) return;
    game.add_item(std::make_shared<OwlItem>(game.holder()));
    game.add_item(std::make_shared<NeptunItem>(game.holder()));
    game.add_item(std::make_shared<HornItem>(game.holder()));
    game.add_item(std::make_shared<ClockItem>(game.holder()));
  }
};

// Each offer names what it sells and says what it does when the pointer
// rests on its panel or on its faded preview on the fence.
TEST_P(LastTownTest, EachPowerUpOfferNamesWhatItSellsAndSaysWhatItDoes) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_last_town_shop(driver, player, 2);
  ASSERT_NE(shop, nullptr);
  ASSERT_TRUE(player.wait(5));
  ShopViewControl& view = shop->shop_view();
  keep_frame(driver, "offer_names_" + mode());
  for (const char* kind : shop_power_ups) {
    SCOPED_TRACE(kind);
    PowerUpShopItem* offer = nullptr;
    for (const auto& item : view.items())
      if (auto* found = dynamic_cast<PowerUpShopItem*>(item.get());
          found != nullptr && found->kind() == kind)
        offer = found;
    ASSERT_NE(offer, nullptr);
    ASSERT_FALSE(offer->name().empty());
    ASSERT_FALSE(offer->description().empty());
    const std::wstring says = offer->name() + L": " + offer->description();
    ASSERT_NE(offer->panel(), nullptr);
    ASSERT_TRUE(offer->panel()->is_visible());
    // On the panel's price, clear of its button.
    const math::Point2<int> origin = view.absolute_position();
    const math::Point2<int> on_panel(
        origin.x() + offer->panel()->position().x() + offer->panel()->width() / 2,
        origin.y() + offer->panel()->position().y() + 8);
    EXPECT_EQ(narrow(tooltip_at(driver, on_panel)), narrow(says)) << "on the panel";
    if (std::string(kind) == "owl") keep_frame(driver, "offer_panel_tooltip_" + mode());
    // On the preview, where nothing else lies.
    const std::shared_ptr<tandel::AnimationSpot>& preview = offer->preview();
    ASSERT_NE(preview, nullptr);
    const math::Point2<int> on_preview(
        origin.x() + preview->position().x() + preview->dimensions().width() / 2,
        origin.y() + preview->position().y() + preview->dimensions().height() / 2);
    EXPECT_EQ(narrow(tooltip_at(driver, on_preview)), narrow(says)) << "on the preview";
    if (std::string(kind) == "horn") keep_frame(driver, "offer_preview_tooltip_" + mode());
  }
}

// A player who never drew from a well is shown the full well, with the
// balloon clear of every power-up; the first draw is remembered, and the
// well is not pointed out on a later day.
TEST_P(LastTownTest, AFullWellIsPointedOutClearOfThePowerUpsUntilThePlayerHasDrawnFromOne) {
  for (const bool drawn_before : {false, true}) {
    SCOPED_TRACE(drawn_before ? "drawn before" : "never drawn");
    GameDriver driver(shop_options(GetParam()));
    ScriptedPlayer player(driver);
    ShopScreenFarm* shop = open_last_town_shop(driver, player, 2);
    ASSERT_NE(shop, nullptr);
    std::shared_ptr<Game> game = running_game();
    own_power_ups(*game, true);
    std::shared_ptr<Farm> farm = game->current_farm();
    ASSERT_NE(farm, nullptr);
    farm->add_well();
    User* user = GameSession::instance()->user().get();
    ASSERT_NE(user, nullptr);
    ASSERT_FALSE(user->has_shown_hint("well_tt"));
    if (drawn_before) user->add_shown_hint("well_tt");
    ASSERT_TRUE(start_day(player, *shop));
    auto* screen = player.top_as<GameScreen>();
    auto* well = dynamic_cast<WellControl*>(farm->well_control().get());
    ASSERT_NE(well, nullptr);
    // A full well and an empty barrel: what the balloon waits for.
    const Water water;
    (void)game->take_items(water, game->inventory_for(water).count_of(water));
    well->refill();
    // Seven seconds of the farm's time.
    for (int i = 0; i < 400 && screen->well_balloon() == nullptr && farm->time_left() > 0.0f; ++i) {
      (void)game->take_items(water, game->inventory_for(water).count_of(water));
      well->refill();
      ASSERT_TRUE(player.wait(1));
    }
    if (drawn_before) {
      EXPECT_EQ(screen->well_balloon(), nullptr);
      continue;
    }
    ASSERT_NE(screen->well_balloon(), nullptr);
    ASSERT_TRUE(player.wait(2));
    keep_frame(driver, "well_balloon_" + mode());
    const Quib::Rect body = balloon_body(*screen->well_balloon());
    const auto expect_clear = [&](const char* kind,
                                  const std::shared_ptr<tandel::AnimationSpot>& picture) {
      ASSERT_NE(picture, nullptr) << kind;
      EXPECT_TRUE(body.Intersect(Quib::Rect(picture->position().x(), picture->position().y(),
                                            picture->dimensions().width(),
                                            picture->dimensions().height()))
                      .IsEmpty())
          << kind << " under the balloon";
    };
    expect_clear("owl", farm->owl().animation());
    expect_clear("altar", farm->altar().main_animation());
    expect_clear("neptun", farm->neptun().main_animation());
    expect_clear("horn", farm->horn().main_animation());
    expect_clear("clock", farm->clock().main_animation());
    // The player draws from the well: that is remembered.
    player.click_point(centre_of(*well).x(), centre_of(*well).y(), 5);
    EXPECT_EQ(well->available_units(), 0);
    EXPECT_TRUE(user->has_shown_hint("well_tt"));
  }
}

// In Glimmerdale the quest log shows each task's money as its own town
// pays it: Appleton's smith asks for coins, counted from the coin purse,
// and a Glimmerdale task for crystals, counted from the crystal purse.
TEST_P(LastTownTest, TheQuestLogCountsEachTasksMoneyInItsOwnTownsPurse) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_test_shop(driver, player, 5, {});
  ASSERT_NE(shop, nullptr);
  std::shared_ptr<Game> game = running_game();
  ASSERT_TRUE(game->pays_in_crystals());
  game->set_money(623);
  const int coins = game->money_at("location_3");
  ASSERT_NE(coins, 623);
  QuestLog& log = game->quest_log();
  const std::string smith = QuestLog::key("location_3", "golden_sword");
  log.add_quest(smith, "smith", L"The smith's masterpiece", "golden_sword", "location_3");
  log.add_task_count(smith, "money", 800);
  const std::string castle = QuestLog::key("location_5", "coronation");
  log.add_quest(castle, "steward", L"The coronation garden", "coronation", "location_5");
  log.add_task_count(castle, "money", 900);
  ASSERT_TRUE(player.wait(5));
  player.click(shop->shop_view().stats_panel().quest_button(), 30);
  auto* screen = player.top_as<QuestScreen>();
  ASSERT_NE(screen, nullptr) << player.top_type();
  ASSERT_TRUE(player.wait(30));
  keep_frame(driver, "quest_log_money_" + mode());
  const auto& blocks = screen->list()->blocks();
  ASSERT_EQ(blocks.size(), 2u);
  const struct {
    const char* town;
    const char* picture;
    std::wstring count;
  } wanted[] = {{"Appleton", "money", std::to_wstring(coins) + L"/800"}, {"Glimmerdale", "crystal", L"623/900"}};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(wanted[i].town);
    const QuestsInfoControl::Task& task = blocks[i]->tasks().at(0);
    EXPECT_EQ(task.picture->image(), ResourceManager::instance().get_image(
                                         "quests", std::string("data/game/towns/quests/miniimages/need/") +
                                                       wanted[i].picture));
    ASSERT_NE(task.count, nullptr);
    EXPECT_EQ(narrow(task.count->text()), narrow(wanted[i].count));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, LastTownTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

// The campaign's player counts a power-up as used only when its click set
// it to work: a click that lands as the glow ends is a click, not a use.
TEST(PowerUpUseTest, AClickAsTheGlowEndsIsNoUseAndAClickThatWorksIsOne) {
  entry_parts() = program_entry_parts();
  DriverOptions options;
  options.data = project_data_menu_first();
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_test_shop(driver, player, 5, power_up_marks(1));
  ASSERT_NE(shop, nullptr);
  std::shared_ptr<Game> game = running_game();
  // The altar alone: the one power-up the player's hand can turn to.
  game->add_item(std::make_shared<AltarItem>(game->holder()));
  player.click(shop->start_day_button(), 30);
  for (int i = 0; i < 20000 && player.top_as<GameScreen>() == nullptr; ++i) {
    if (player.top_as<MessageScreen>() != nullptr) player.key(platform::vk::Return, 10);
    ASSERT_TRUE(player.wait(1));
  }
  std::shared_ptr<Farm> farm = game->current_farm();
  ASSERT_NE(farm, nullptr);
  Altar& altar = farm->altar();
  ASSERT_EQ(altar.level(), 1);
  // The campaign's hand, on the day fast-forwarded as the campaign runs it:
  // a use is seen at the farm step it happens, not at a later look.
  PlayerGoals goals;
  goals.campaign = true;
  goals.fast_forward = 12;
  ScriptedPlayer hand(driver, goals);
  const auto await_glow = [&] {
    for (int i = 0; i < 20000 && altar.state() != "active"; ++i)
      if (!hand.wait(1) || farm->time_left() < 5.0f) return false;
    return altar.state() == "active";
  };
  const auto count = [](const std::map<std::string, int>& counts) {
    const auto found = counts.find("altar");
    return found != counts.end() ? found->second : 0;
  };

  // The glow ends while the hand is on its way.
  ASSERT_TRUE(await_glow());
  driver.at(driver.tick() + 1, [&altar] { altar.finish_day(); });
  for (int i = 0; i < 20 && count(hand.deeds().power_up_clicks) == 0; ++i) ASSERT_TRUE(hand.act());
  ASSERT_EQ(count(hand.deeds().power_up_clicks), 1) << hand.last_action();
  EXPECT_NE(altar.state(), "action");
  EXPECT_EQ(count(hand.deeds().power_up_uses), 0);

  // The next glow, clicked in time: the altar at work, and a use.
  ASSERT_TRUE(await_glow());
  for (int i = 0; i < 20 && count(hand.deeds().power_up_clicks) == 1; ++i) ASSERT_TRUE(hand.act());
  ASSERT_EQ(count(hand.deeds().power_up_clicks), 2) << hand.last_action();
  EXPECT_EQ(count(hand.deeds().power_up_uses), 1);
  entry_parts() = EntryParts();
}

}  // namespace
}  // namespace orvan::velmora::testing
