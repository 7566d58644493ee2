// What the farm shop shows for the pointer, in 3-D and in 2-D mode, played
// through the driver on the game's own data: in Glimmerdale's shop (the
// power-up offers on their panels and their faded previews on the fence)
// a tooltip names the control under the pointer, whichever neighbour the
// pointer slid from; a planted bed's Sell offer goes wherever the pointer
// leaves the bed for, however fast. Frames land in <build>/game/testing/power_ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/imagelib_png/png_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/economy/power_up_shop_item.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/economy/shop_view.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/testing/town_visit.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/ridge.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

const char* const hover_kinds[] = {"owl", "altar", "neptun", "horn", "clock"};

std::string plain(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring shown_tip() {
  const auto* shown = dynamic_cast<const tandel::TextTooltip*>(
      GameSession::instance()->app()->farm_screen_system().shown_tooltip().get());
  return shown != nullptr ? shown->text() : std::wstring();
}

bool shown_in_tree(const tandel::Control& control) {
  for (const tandel::Control* c = &control; c != nullptr; c = c->parent())
    if (!c->is_visible() || !c->is_enabled()) return false;
  return true;
}

void keep_look(const GameDriver& driver, const std::string& name) {
  const std::filesystem::path folder(VELMORA_SHOT_DIR);
  std::filesystem::create_directories(folder);
  std::vector<uint32_t> pixels = driver.frame();
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  (void)Quib::WritePngFile((folder / (name + ".png")).string(), pixels.data(), driver.frame_width(),
                           driver.frame_height());
}

math::Point2<int> middle_of(const tandel::Control& control) {
  const math::Point2<int> at = control.absolute_position();
  return {at.x() + control.dimensions().width() / 2, at.y() + control.dimensions().height() / 2};
}

// A control of the shop that explains itself, where the pointer rests on it.
struct Explained {
  std::string name;
  math::Point2<int> at;
  std::wstring says;
};

// Every control of the shop with a tooltip of its own, and every item of its
// view that speaks while pointed at (the power-ups' previews).
std::vector<Explained> explained_controls(ShopScreenFarm& shop) {
  std::vector<Explained> found;
  ShopViewControl& view = shop.shop_view();
  (void)find_control(shop.control(), [&](tandel::Control& c) {
    // The control's own tooltip, also where it offers it only while hovered.
    const auto* tip = dynamic_cast<const tandel::TextTooltip*>(c.tandel::Control::tooltip().get());
    if (tip != nullptr && shown_in_tree(c))
      found.push_back({"control at " + std::to_string(c.absolute_position().x()) + "," +
                           std::to_string(c.absolute_position().y()) + " (" +
                           plain(tip->text()).substr(0, 12) + ")",
                       middle_of(c), tip->text()});
    return false;
  });
  const math::Point2<int> origin = view.absolute_position();
  for (const auto& item : view.items()) {
    auto* offer = dynamic_cast<PowerUpShopItem*>(item.get());
    if (offer == nullptr || offer->hover_text().empty() || offer->preview() == nullptr) continue;
    const tandel::AnimationSpot& preview = *offer->preview();
    found.push_back({offer->kind() + " preview",
                     {origin.x() + preview.position().x() + preview.dimensions().width() / 2,
                      origin.y() + preview.position().y() + preview.dimensions().height() / 2},
                     offer->hover_text()});
  }
  return found;
}

class ShopHoverTest : public ::testing::TestWithParam<bool> {
 protected:
  ShopHoverTest() { entry_parts() = program_entry_parts(); }
  ~ShopHoverTest() override { entry_parts() = EntryParts(); }
  std::string mode() const { return GetParam() ? "3d" : "2d"; }

  // Glimmerdale's farm shop with every power-up's first level on offer.
  ShopScreenFarm* open_shop(GameDriver& driver, ScriptedPlayer& player) {
    std::vector<std::string> marks = {"shop_ridges", "shop_vegetation", "first_vegetation"};
    for (const char* kind : hover_kinds) marks.push_back(std::string("shop_") + kind + "_1");
    std::string failure;
    ShopScreenFarm* shop = open_farm_shop(driver, player, 5, marks, failure);
    EXPECT_NE(shop, nullptr) << failure;
    if (shop != nullptr) running_game()->set_money(100000);
    return shop;
  }

  // One move at the next tick, then that tick: a hand on its way.
  static void move_to(GameDriver& driver, const math::Point2<int>& at) {
    driver.move_at(driver.tick() + 1, at.x(), at.y());
    ASSERT_TRUE(driver.run_ticks(1));
  }
  // The pointer rests until a tooltip shows (at most twice the hover time).
  static std::wstring rest(GameDriver& driver) {
    for (int i = 0; i < 30 && shown_tip().empty(); ++i) EXPECT_TRUE(driver.run_ticks(1));
    return shown_tip();
  }
};

TEST_P(ShopHoverTest, ATooltipNamesTheControlUnderThePointerWhicheverNeighbourItCameFrom) {
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {acceleration_option(GetParam())};
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_shop(driver, player);
  ASSERT_NE(shop, nullptr);
  ASSERT_TRUE(player.wait(5));
  const std::vector<Explained> places = explained_controls(*shop);
  // Each power-up on its panel and on its preview at least.
  ASSERT_GE(places.size(), 10u);

  // Each place first alone: the probe point is on what it explains.
  for (const Explained& place : places) {
    move_to(driver, {5, 5});
    move_to(driver, place.at);
    EXPECT_EQ(plain(rest(driver)), plain(place.says)) << place.name;
  }

  // Neighbours: any two closer than a tooltip is wide, so that the box of
  // one stands over the other. The pointer slides from one to the other, a
  // few pixels a tick as a hand does.
  int pairs = 0;
  for (const Explained& from : places) {
    for (const Explained& to : places) {
      if (&from == &to || std::abs(from.at.x() - to.at.x()) > 300 ||
          std::abs(from.at.y() - to.at.y()) > 150)
        continue;
      SCOPED_TRACE(from.name + " to " + to.name);
      ++pairs;
      move_to(driver, {5, 5});
      move_to(driver, from.at);
      ASSERT_EQ(plain(rest(driver)), plain(from.says));
      const int dx = to.at.x() - from.at.x(), dy = to.at.y() - from.at.y();
      const int steps = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 12);
      for (int i = 1; i <= steps; ++i) {
        move_to(driver, {from.at.x() + dx * i / steps, from.at.y() + dy * i / steps});
        const std::wstring now = shown_tip();
        // On the way only the first one's, or none.
        EXPECT_TRUE(now.empty() || now == from.says) << "step " << i << ": " << plain(now);
      }
      // On the neighbour, before the pointer rests: the first one's is gone.
      EXPECT_NE(plain(shown_tip()), plain(from.says)) << "still shown on the neighbour";
      EXPECT_EQ(plain(rest(driver)), plain(to.says)) << "after a rest on the neighbour";
      if ((from.name == "altar preview" && to.name == "neptun preview") ||
          (from.name == "horn preview" && to.name == "neptun preview"))
        keep_look(driver, "tooltip_" + to.name.substr(0, to.name.find(' ')) + "_after_" +
                              from.name.substr(0, from.name.find(' ')) + "_" + mode());
    }
  }
  EXPECT_GE(pairs, 10);
}

TEST_P(ShopHoverTest, ABedsSellOfferGoesWhereverThePointerLeavesTheBedFor) {
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {acceleration_option(GetParam())};
  GameDriver driver(options);
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_shop(driver, player);
  ASSERT_NE(shop, nullptr);
  ShopViewControl& view = shop->shop_view();
  RidgesShopItem* ridges = view.ridges_item();
  ASSERT_NE(ridges, nullptr);

  // A plant bought onto an empty bed, as the player does.
  std::shared_ptr<ShopRidgeNode> bed;
  for (const auto& node : ridges->nodes())
    if (node->installed() && node->ridge() != nullptr && node->ridge()->vegetation() == nullptr)
      bed = node;
  ASSERT_NE(bed, nullptr);
  ridges->on_vegetation_button(bed);
  ASSERT_TRUE(player.wait(20));
  ASSERT_NE(view.vegetation_balloon(), nullptr);
  auto* choice = dynamic_cast<BuyVegetationControl*>(view.vegetation_balloon()->content().get());
  ASSERT_NE(choice, nullptr);
  const math::Point2<int> choice_at = choice->absolute_position();
  player.click_point(choice_at.x() + choice->entries().front().position.x() + 5,
                     choice_at.y() + choice->dimensions().height() - 5, 20);
  ASSERT_NE(bed->ridge()->vegetation(), nullptr) << "a plant bought";

  const math::Point2<int> origin = view.absolute_position();
  const math::Point2<int> on_bed(origin.x() + bed->anchor().x(), origin.y() + bed->anchor().y());
  const ShopPanel& sell = *ridges->sell_panel();
  // Where the pointer goes: onto controls over the view that take it, off
  // the picture into a band of a scaled full screen.
  const tandel::StringButton* owl_button = nullptr;
  for (const auto& item : view.items())
    if (auto* offer = dynamic_cast<PowerUpShopItem*>(item.get());
        offer != nullptr && offer->kind() == "owl") {
      const ShopPanel& panel = *offer->panel();
      const int x = origin.x() + panel.position().x(), y = origin.y() + panel.position().y();
      owl_button = dynamic_cast<tandel::StringButton*>(find_control(view, [&](tandel::Control& c) {
        const math::Point2<int> p = c.absolute_position();
        return dynamic_cast<tandel::StringButton*>(&c) != nullptr && c.is_visible() && p.x() >= x &&
               p.y() >= y && p.x() < x + panel.width() && p.y() < y + panel.height();
      }));
    }
  ASSERT_NE(owl_button, nullptr);
  const struct {
    const char* name;
    math::Point2<int> at;
  } ways[] = {
      {"owl_button", middle_of(*owl_button)},
      {"start_day_button", middle_of(shop->start_day_button())},
      {"band_left", {-40, on_bed.y()}},
      {"below_picture", {on_bed.x(), 640}},
  };
  for (const auto& way : ways) {
    for (const bool from_offer : {false, true}) {
      SCOPED_TRACE(std::string(way.name) +
                   (from_offer ? " from the bed's Sell offer" : " from the bed"));
      move_to(driver, {5, 5});
      move_to(driver, on_bed);
      ASSERT_TRUE(player.wait(3));
      ASSERT_TRUE(sell.is_visible()) << "the Sell offer shows on the planted bed";
      ASSERT_EQ(ridges->offer_bed(sell), bed->ridge());
      if (from_offer) {
        // Down to its button: the offer stays for the pointer on its way.
        const math::Point2<int> target = ridges->offer_target(sell);
        const tandel::Control* button = find_control(view, [&](tandel::Control& c) {
          const math::Point2<int> p = c.absolute_position();
          return dynamic_cast<tandel::StringButton*>(&c) != nullptr && shown_in_tree(c) &&
                 p.x() >= origin.x() + target.x() && p.y() >= origin.y() + target.y() &&
                 p.x() < origin.x() + target.x() + sell.width() &&
                 p.y() < origin.y() + target.y() + sell.height();
        });
        ASSERT_NE(button, nullptr);
        const math::Point2<int> on_button = middle_of(*button);
        const int steps = std::max(1, std::abs(on_button.y() - on_bed.y()) / 8);
        for (int i = 1; i <= steps; ++i) {
          move_to(driver, {on_bed.x() + (on_button.x() - on_bed.x()) * i / steps,
                           on_bed.y() + (on_button.y() - on_bed.y()) * i / steps});
          ASSERT_TRUE(sell.is_visible()) << "step " << i << " of the way to the offer's button";
        }
      }
      // In one jump, as a quick hand moves.
      move_to(driver, way.at);
      ASSERT_TRUE(player.wait(2));
      EXPECT_FALSE(sell.is_visible()) << "the Sell offer stays after the pointer left";
      if (!from_offer && std::string(way.name) == "owl_button")
        keep_look(driver, "sell_offer_left_" + mode());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ShopHoverTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
