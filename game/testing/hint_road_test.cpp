// The hints of the first days on the road of a new player who never opens
// the bouquets screen, played by the scripted player on the game's own data
// in 3-D and 2-D mode. The thirsty plant's hint is done by a click on the
// plant's picture, far from its bed's middle; on day 2 the shop offers water
// for the empty barrel, and a click on the barrel's picture opens Buy Water.
// With VELMORA_FRAME_DIR set, the frames of each step land there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/graphics/image.h"
#include "game/app/app.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/economy/water_storage_shop_item.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/water.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/game_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/redraw_checked.h"
#include "game/testing/scripted_player.h"
#include "game/world/change_capacity_object.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/game_utilities.h"
#include "game/world/obstacle.h"
#include "game/world/product_storage.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora::testing {
namespace {

std::shared_ptr<Game> current_game() {
  GameSession* session = GameSession::instance();
  return session != nullptr ? session->game() : nullptr;
}

int water_held(Game& game) {
  const Water water;
  return game.inventory_for(water).count_of(water);
}

// The first point of the 800x600 screen, row by row, where `on` holds.
math::Point2<int> first_point(const std::function<bool(const math::Point2<int>&)>& on) {
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (on({x, y})) return {x, y};
  return {-1, -1};
}

std::wstring balloon_text(const tandel::Tooltip& balloon) {
  const auto* text = dynamic_cast<const tandel::StaticText*>(balloon.content().get());
  return text != nullptr ? text->text() : std::wstring();
}

class HintRoadTest : public ::testing::TestWithParam<bool> {
 protected:
  HintRoadTest() { entry_parts() = program_entry_parts(); }
  ~HintRoadTest() override { entry_parts() = EntryParts(); }

  std::string frame_name(const std::string& step) const {
    return std::string("hint_road_") + (GetParam() ? "3d_" : "2d_") + step;
  }

  // A new player's game in the mode under test, every frame drawn by areas
  // checked against one drawn from scratch.
  DriverOptions road_options() const {
    DriverOptions options;
    options.data = project_data_menu_first();
    options.user_files = {acceleration_option(GetParam())};
    // The loading screens' work is waited for, so a loaded machine sees the same ticks.
    options.wait_for_loading = true;
    return redraw_checked(options);
  }
};

TEST_P(HintRoadTest, ANewPlayerWhoNeverOpensBouquetsWatersByThePlantAndBuysWaterOnDayTwo) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };

  bool watered_by_picture = false;
  bool first_flower_seen = false;
  bool bought = false;
  for (int i = 0; i < 8000 && !(bought && player.deeds().days_ended >= 2); ++i) {
    std::shared_ptr<Game> game = current_game();
    // The first thirsty plant's hint: a click on the plant's picture, well
    // away from the middle of its bed, waters it and closes the hint.
    if (auto* hint = player.top_as<TutorialScreen>();
        hint != nullptr && hint->hint() == "water" && !watered_by_picture) {
      ASSERT_NE(game, nullptr);
      Vegetation* plant = game->hint_vegetation();
      ASSERT_NE(plant, nullptr);
      ASSERT_NE(plant->ridge(), nullptr);
      ASSERT_TRUE(plant->is_thirsty());
      EXPECT_EQ(hint->content().close_button(), nullptr) << "done by watering";
      const math::Point2<int> middle = plant->ridge()->position();
      const math::Point2<int> on_plant = first_point([&](const math::Point2<int>& p) {
        return pixel_distance(p, middle) > 2 * Vegetation::pour_radius &&
               picture_covers(plant->image(), plant->position(), p);
      });
      ASSERT_GE(on_plant.x(), 0) << plant->name();
      ASSERT_TRUE(player.wait(10));
      keep_frame(driver, frame_name("1_water_hint"));
      const int water_before = water_held(*game);
      player.click_point(on_plant.x(), on_plant.y(), 10);
      EXPECT_FALSE(plant->is_thirsty())
          << "a click on the plant's picture at " << on_plant.x() << "," << on_plant.y();
      EXPECT_EQ(water_held(*game), water_before - 1);
      EXPECT_NE(player.top(), hint) << "the hint closed";
      keep_frame(driver, frame_name("2_watered"));
      watered_by_picture = true;
      continue;
    }
    // The first flower's balloon asks for no click while the plant has no bloom.
    if (auto* farm_screen = player.top_as<GameScreen>();
        farm_screen != nullptr && !first_flower_seen) {
      if (tandel::Tooltip* balloon = farm_screen->first_flower_balloon()) {
        first_flower_seen = true;
        const std::wstring text = balloon_text(*balloon);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find(L"lick"), std::wstring::npos) << "no bloom yet to click on";
        ASSERT_TRUE(player.wait(20));
        keep_frame(driver, frame_name("0_first_flower"));
      }
    }
    // Day 2 in the farm's shop: the barrel ran dry and water is offered.
    if (auto* shop = player.top_as<ShopScreenFarm>();
        shop != nullptr && !bought && player.deeds().days_ended >= 1) {
      ASSERT_NE(game, nullptr);
      ASSERT_TRUE(player.wait(20));
      ShopViewControl& view = shop->shop_view();
      Farm& farm = view.farm();
      EXPECT_EQ(std::count(player.visited().begin(), player.visited().end(), "BouquetsScreen"), 0);
      const std::shared_ptr<User> user = GameSession::instance()->user();
      ASSERT_NE(user, nullptr);
      EXPECT_TRUE(user->has_shown_hint("can_buy_water"));
      const int before = water_held(*game);
      ASSERT_LT(before, farm.water_capacity()) << "the barrel can take water";
      EXPECT_NE(view.buy_water_balloon(), nullptr) << "the water balloon points at the barrel";
      keep_frame(driver, frame_name("3_day2_shop"));
      // A point of the barrel's picture beside its gauge.
      WaterStorageShopItem* barrels = nullptr;
      for (const auto& item : view.items())
        if (auto* found = dynamic_cast<WaterStorageShopItem*>(item.get())) barrels = found;
      ASSERT_NE(barrels, nullptr);
      ASSERT_FALSE(barrels->boxes().empty());
      const ChangeCapacityObject& gauge = *barrels->boxes().front();
      const std::string& name = farm.water_storage().level(0).object;
      ASSERT_TRUE(farm.has_dynamic_obstacle(name)) << name;
      const Obstacle& barrel = *farm.dynamic_obstacle(name);
      const math::Point2<int> corner = barrel.position() + barrel.image_offset();
      ASSERT_NE(barrel.image(), nullptr);
      const math::Point2<int> middle(corner.x() + barrel.image()->GetWidth() / 2,
                                     corner.y() + barrel.image()->GetHeight() / 2);
      const auto on_gauge = [&](const math::Point2<int>& p) {
        return p.x() >= gauge.position().x() && p.y() >= gauge.position().y() &&
               p.x() < gauge.position().x() + gauge.size().width() &&
               p.y() < gauge.position().y() + gauge.size().height();
      };
      ASSERT_TRUE(picture_covers(barrel.image(), corner, middle)) << "the barrel's middle";
      ASSERT_FALSE(on_gauge(middle));
      player.click_point(middle.x(), middle.y(), 15);
      ASSERT_NE(view.popup(), nullptr) << "a click on the barrel opens a popup";
      auto* buy = find_control<BuyWaterControl>(*view.popup());
      ASSERT_NE(buy, nullptr) << "Buy Water";
      const std::wstring price = buy->price_line().spot().text();
      EXPECT_NE(price.find(L"coins per bucket"), std::wstring::npos)
          << "the price names the money: " << std::string(price.begin(), price.end());
      keep_frame(driver, frame_name("4_buy_water"));
      player.click(buy->buy_all_button(), 10);
      EXPECT_GT(water_held(*game), before);
      keep_frame(driver, frame_name("5_bought"));
      player.click(buy->exit_button(), 15);
      EXPECT_FALSE(view.is_popup_open());
      bought = true;
      continue;
    }
    ASSERT_TRUE(player.act()) << where();
  }
  EXPECT_TRUE(watered_by_picture) << where();
  EXPECT_TRUE(first_flower_seen) << where();
  EXPECT_TRUE(bought) << where();
  EXPECT_GE(player.deeds().days_ended, 2) << "day 2 played with the water bought; " << where();
  keep_frame(driver, frame_name("6_after_day2"));
  EXPECT_TRUE(driver.message_boxes().empty());
}

// The thirsty plant's hint holds the game till the plant gets water: a
// click on the plant's bloom, where the farm would pick it, waters it too.
TEST_P(HintRoadTest, UnderTheWaterHintAClickOnTheBloomWatersThePlant) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  bool watered = false;
  for (int i = 0; i < 8000 && !watered; ++i) {
    auto* hint = player.top_as<TutorialScreen>();
    if (hint == nullptr || hint->hint() != "water") {
      ASSERT_TRUE(player.act()) << player.top_type() << " after " << player.last_action();
      continue;
    }
    std::shared_ptr<Game> game = current_game();
    ASSERT_NE(game, nullptr);
    Vegetation* plant = game->hint_vegetation();
    ASSERT_NE(plant, nullptr);
    auto* blooms = dynamic_cast<ProductOnVegetation*>(plant->products());
    ASSERT_NE(blooms, nullptr);
    // The first thirst may come before the first bloom: the plant grows one
    // as it would a moment later.
    if (!blooms->has_products()) blooms->grow(std::string());
    ASSERT_TRUE(player.wait(10));
    // The middle of a bloom's picture, where a player aims.
    std::optional<math::Point2<int>> bloom;
    for (const std::shared_ptr<Product>& each : blooms->products())
      if (each) bloom = each->position();
    ASSERT_TRUE(bloom.has_value()) << plant->name() << " has no bloom";
    ASSERT_NE(plant->ridge(), nullptr);
    EXPECT_EQ(plant->cursor_kind_at(*bloom, *plant->ridge(), game->inventory_for(*plant)), cursor_gather_product)
        << "off the hint the farm picks there";
    keep_frame(driver, frame_name("bloom_1_water_hint"));
    const int water_before = water_held(*game);
    const std::size_t blooms_before = blooms->products().size();
    player.click_point(bloom->x(), bloom->y(), 10);
    EXPECT_FALSE(plant->is_thirsty()) << "a click on the bloom at " << bloom->x() << "," << bloom->y();
    EXPECT_EQ(water_held(*game), water_before - 1);
    EXPECT_EQ(blooms->products().size(), blooms_before) << "the click pours, it picks nothing";
    EXPECT_NE(player.top(), hint) << "the hint closed";
    keep_frame(driver, frame_name("bloom_2_watered"));
    watered = true;
  }
  EXPECT_TRUE(watered) << player.top_type() << " after " << player.last_action();
}

// Where a tutorial balloon's tail ends: the tail stands `tail` pixels in
// from the frame's side on the bottom edge, mirrored by the frame's flips.
math::Point2<int> balloon_tip(const tandel::Tooltip& balloon, int tail) {
  const math::Point2<int> at = balloon.absolute_position();
  const int w = balloon.dimensions().width();
  const int h = balloon.dimensions().height();
  return {balloon.is_flipped_horizontally() ? at.x() + tail : at.x() + w - tail,
          balloon.is_flipped_vertically() ? at.y() : at.y() + h};
}

// The farm shop's hint of the beds for sale comes when bed buying opens, not
// before, points its tail at a pale bed, and a bed bought after it brings it
// back no more.
TEST_P(HintRoadTest, TheBedHintComesWhenBedsGoOnSaleAndPointsAtAPaleBed) {
  GameDriver driver(road_options());
  ASSERT_EQ(driver.app().Is3DMode(), GetParam());
  ScriptedPlayer player(driver);
  const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
  // Every bed hint seen, with whether bed buying was open then.
  std::vector<bool> bed_hints;
  const TutorialScreen* noted = nullptr;
  const auto note = [&] {
    auto* hint = player.top_as<TutorialScreen>();
    if (hint == nullptr || hint->hint() != "new_ridge") noted = nullptr;
    if (hint == nullptr || hint == noted || hint->hint() != "new_ridge") return;
    noted = hint;
    std::shared_ptr<Game> game = current_game();
    bed_hints.push_back(game != nullptr && game->has_mark("shop_ridges"));
  };
  // The first day's shop, where beds are not for sale yet: the first plant
  // is bought there as the player does.
  for (int i = 0; i < 2000 && player.top_as<ShopScreenFarm>() == nullptr; ++i) {
    note();
    ASSERT_TRUE(player.act()) << where();
  }
  ShopScreenFarm* shop = nullptr;
  for (int i = 0; i < 60 && shop == nullptr; ++i) {
    note();
    auto* top = player.top_as<ShopScreenFarm>();
    if (top != nullptr && top->shop_view().first_vegetation_done() && i >= 20) shop = top;
    else if (player.top_as<TutorialScreen>() != nullptr || (top != nullptr && !top->shop_view().first_vegetation_done()))
      ASSERT_TRUE(player.act()) << where();
    else
      ASSERT_TRUE(player.wait(1)) << where();
  }
  ASSERT_NE(shop, nullptr) << where();
  EXPECT_TRUE(bed_hints.empty()) << "the bed hint before any bed is for sale";
  std::shared_ptr<Game> game = current_game();
  ASSERT_NE(game, nullptr);
  ASSERT_FALSE(game->has_mark("shop_ridges"));
  // Back in town the florist's first order is done: beds go on sale.
  player.click(shop->to_town_button(), 30);
  auto* town = player.top_as<TownScreen>();
  ASSERT_NE(town, nullptr) << where();
  driver.at(driver.tick() + 1, [&] {
    game->set_mark("shop_ridges");
    game->set_mark("shop_vegetation");
    game->add_money(500);
  });
  ASSERT_TRUE(player.wait(2));
  player.click(town->shop_screen_farm(), 30);
  // Hints queued before it come first, closed as a player does.
  TutorialScreen* hint = nullptr;
  for (int i = 0; i < 40 && hint == nullptr; ++i) {
    note();
    if (auto* top = player.top_as<TutorialScreen>(); top != nullptr && top->hint() == "new_ridge")
      hint = top;
    else if (top != nullptr)
      ASSERT_TRUE(player.act()) << where();
    else
      ASSERT_TRUE(player.wait(1)) << where();
  }
  ASSERT_NE(hint, nullptr) << "the bed hint when beds go on sale; " << where();
  ASSERT_TRUE(player.wait(10));
  std::shared_ptr<Farm> farm = game->current_farm();
  ASSERT_NE(farm, nullptr);
  // The tutorial's tail stands 20 pixels in from the balloon's side.
  const math::Point2<int> tip = balloon_tip(hint->balloon(), 20);
  ASSERT_FALSE(farm->uninstalled_ridges().empty());
  bool on_pale_bed = false;
  for (const std::shared_ptr<Ridge>& bed : farm->uninstalled_ridges()) {
    const Obstacle& picture = *bed->obstacle();
    if (picture.image() != nullptr && picture_covers(picture.image(), picture.position() + picture.image_offset(), tip))
      on_pale_bed = true;
  }
  EXPECT_TRUE(on_pale_bed) << "the bed hint's tail ends at " << tip.x() << "," << tip.y() << ", on no bed for sale";
  // Its balloon leaves the shop's offers in view.
  auto* opened = dynamic_cast<ShopScreenFarm*>(town->farm_shop());
  ASSERT_NE(opened, nullptr);
  RidgesShopItem* offers = opened->shop_view().ridges_item();
  ASSERT_NE(offers, nullptr);
  const math::Point2<int> corner = hint->balloon().absolute_position();
  const math::Dimensions2<int> size = hint->balloon().dimensions();
  for (const std::shared_ptr<ShopPanel>& panel : {offers->vegetation_panel(), offers->sell_panel(), offers->ridge_panel()}) {
    if (!panel || !panel->is_visible()) continue;
    const math::Point2<int> p = offers->offer_target(*panel);
    EXPECT_FALSE(corner.x() < p.x() + panel->width() && p.x() < corner.x() + size.width() &&
                 corner.y() < p.y() + panel->height() && p.y() < corner.y() + size.height())
        << "the bed hint's balloon covers the offer at " << p.x() << "," << p.y();
  }
  keep_frame(driver, frame_name("bed_1_hint"));
  ASSERT_NE(hint->content().close_button(), nullptr);
  player.click(*hint->content().close_button(), 20);
  ASSERT_EQ(player.top_type(), "ShopScreenFarm") << where();
  // A bed bought as a player does: a click on a pale bed, then Buy.
  const std::size_t beds = farm->ridges().size();
  // The shop rebuilt its items when the hint closed.
  ShopViewControl* view = &opened->shop_view();
  ASSERT_NE(view->ridges_item(), nullptr);
  const ShopRidgeNode* for_sale = nullptr;
  for (const auto& node : view->ridges_item()->nodes())
    if (!node->installed() && for_sale == nullptr) for_sale = node.get();
  ASSERT_NE(for_sale, nullptr);
  player.click_point(for_sale->anchor().x(), for_sale->anchor().y(), 20);
  ASSERT_NE(view->popup(), nullptr) << "a click on a pale bed opens its popup";
  auto* buy = find_control<BuyShopItemControl>(*view->popup());
  ASSERT_NE(buy, nullptr);
  player.click(buy->buy_button(), 30);
  EXPECT_EQ(farm->ridges().size(), beds + 1) << "the bed was bought";
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(player.wait(1));
    note();
  }
  keep_frame(driver, frame_name("bed_2_bought"));
  EXPECT_EQ(bed_hints, std::vector<bool>{true}) << "the bed hint once, when beds went on sale";
}

INSTANTIATE_TEST_SUITE_P(Modes, HintRoadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
