// What the farm shop shows for the pointer, in 3-D and in 2-D mode, played
// through the driver on the game's own data: in Glimmerdale's shop (the
// power-up offers on their panels and their faded previews on the fence)
// a tooltip names the control under the pointer, whichever neighbour the
// pointer slid from; a planted bed's Sell offer goes wherever the pointer
// leaves the bed for, however fast; the pointer's shape is the one of the
// control under it after every move and every screen or popup that opens
// or closes, a button under an open popup lights up for no pointer, and a
// tooltip goes with a screen or a popup opened over it. Frames land
// in <build>/game/testing/power_ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/economy/power_up_shop_item.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/economy/shop_view.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/message_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/shop_view_control.h"
#include "game/testing/game_driver.h"
#include "game/testing/scripted_player.h"
#include "game/testing/shop_setup.h"
#include "game/testing/town_visit.h"
#include "game/world/game.h"
#include "game/world/cursor_manager.h"
#include "game/world/ridge.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/widgets/basic_button.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {
namespace {

std::string plain(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool shown_in_tree(const tandel::Control& control) {
  for (const tandel::Control* c = &control; c != nullptr; c = c->parent())
    if (!c->is_visible() || !c->is_enabled()) return false;
  return true;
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

// The owl power-up's buy button on its panel, or null.
const tandel::StringButton* owl_buy_button(ShopViewControl& view) {
  const tandel::StringButton* button = nullptr;
  for (const auto& item : view.items())
    if (auto* offer = dynamic_cast<PowerUpShopItem*>(item.get());
        offer != nullptr && offer->kind() == "owl")
      button = shop_panel_button(view, *offer->panel());
  return button;
}

// The button of a bed's Sell offer where the offer stands now, or null.
const tandel::Control* sell_offer_button(ShopViewControl& view, const RidgesShopItem& ridges,
                                         const ShopPanel& sell) {
  const math::Point2<int> origin = view.absolute_position();
  const math::Point2<int> target = ridges.offer_target(sell);
  return find_control(view, [&](tandel::Control& c) {
    const math::Point2<int> p = c.absolute_position();
    return dynamic_cast<tandel::StringButton*>(&c) != nullptr && shown_in_tree(c) &&
           p.x() >= origin.x() + target.x() && p.y() >= origin.y() + target.y() &&
           p.x() < origin.x() + target.x() + sell.width() &&
           p.y() < origin.y() + target.y() + sell.height();
  });
}

// The moves of a hand from a bed down to its offer's button: 8 pixels of
// height a move.
int moves_down(const math::Point2<int>& from, const math::Point2<int>& to) {
  return std::max(1, std::abs(to.y() - from.y()) / 8);
}

class ShopHoverTest : public ShopModeTest {
 protected:
  // One move at the next tick, then that tick: a hand on its way.
  static void move_to(GameDriver& driver, const math::Point2<int>& at) {
    driver.move_at(driver.tick() + 1, at.x(), at.y());
    ASSERT_TRUE(driver.run_ticks(1));
  }
  // The pointer slides from `from` to `to` in that many moves, a tick each;
  // `after_move` looks after each (its number from 1), and a fatal failure
  // ends the slide.
  static void slide(GameDriver& driver, const math::Point2<int>& from, const math::Point2<int>& to,
                    int moves, const std::function<void(int)>& after_move = {}) {
    for (int i = 1; i <= moves; ++i) {
      move_to(driver, {from.x() + (to.x() - from.x()) * i / moves,
                       from.y() + (to.y() - from.y()) * i / moves});
      if (after_move) after_move(i);
      if (HasFatalFailure()) return;
    }
  }
  // The last town's shop with a plant bought onto an empty bed, as the
  // player does.
  static void open_shop_and_plant(GameDriver& driver, ScriptedPlayer& player, ShopScreenFarm*& shop,
                                  PlantChoice& plant) {
    shop = open_last_town_shop(driver, player, 1);
    ASSERT_NE(shop, nullptr);
    ASSERT_NO_FATAL_FAILURE(open_plant_choice(shop->shop_view(), player, plant));
    ASSERT_NO_FATAL_FAILURE(buy_first_plant(player, plant));
  }
  // The pointer rests until a tooltip shows (at most twice the hover time).
  static std::wstring rest(GameDriver& driver) {
    for (int i = 0; i < 30 && shown_tooltip_text().empty(); ++i) EXPECT_TRUE(driver.run_ticks(1));
    return shown_tooltip_text();
  }
};

TEST_P(ShopHoverTest, ATooltipNamesTheControlUnderThePointerWhicheverNeighbourItCameFrom) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_last_town_shop(driver, player, 1);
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
      const int moves = std::max(
          1, std::max(std::abs(to.at.x() - from.at.x()), std::abs(to.at.y() - from.at.y())) / 12);
      ASSERT_NO_FATAL_FAILURE(slide(driver, from.at, to.at, moves, [&](int i) {
        const std::wstring now = shown_tooltip_text();
        // On the way only the first one's, or none.
        EXPECT_TRUE(now.empty() || now == from.says) << "step " << i << ": " << plain(now);
      }));
      // On the neighbour, before the pointer rests: the first one's is gone.
      EXPECT_NE(plain(shown_tooltip_text()), plain(from.says)) << "still shown on the neighbour";
      EXPECT_EQ(plain(rest(driver)), plain(to.says)) << "after a rest on the neighbour";
      if ((from.name == "altar preview" && to.name == "neptun preview") ||
          (from.name == "horn preview" && to.name == "neptun preview"))
        keep_shot(driver, "tooltip_" + to.name.substr(0, to.name.find(' ')) + "_after_" +
                              from.name.substr(0, from.name.find(' ')) + "_" + mode());
    }
  }
  EXPECT_GE(pairs, 10);
}

TEST_P(ShopHoverTest, ABedsSellOfferGoesWhereverThePointerLeavesTheBedFor) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = nullptr;
  PlantChoice plant;
  ASSERT_NO_FATAL_FAILURE(open_shop_and_plant(driver, player, shop, plant));
  ShopViewControl& view = shop->shop_view();
  RidgesShopItem* ridges = plant.ridges;
  const std::shared_ptr<ShopRidgeNode>& bed = plant.bed;

  const math::Point2<int> origin = view.absolute_position();
  const math::Point2<int> on_bed(origin.x() + bed->anchor().x(), origin.y() + bed->anchor().y());
  const ShopPanel& sell = *ridges->sell_panel();
  // Where the pointer goes: onto controls over the view that take it, off
  // the picture into a band of a scaled full screen.
  const tandel::StringButton* owl_button = owl_buy_button(view);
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
        const tandel::Control* button = sell_offer_button(view, *ridges, sell);
        ASSERT_NE(button, nullptr);
        const math::Point2<int> on_button = middle_of(*button);
        ASSERT_NO_FATAL_FAILURE(
            slide(driver, on_bed, on_button, moves_down(on_bed, on_button), [&](int i) {
              ASSERT_TRUE(sell.is_visible()) << "step " << i << " of the way to the offer's button";
            }));
      }
      // In one jump, as a quick hand moves.
      move_to(driver, way.at);
      ASSERT_TRUE(player.wait(2));
      EXPECT_FALSE(sell.is_visible()) << "the Sell offer stays after the pointer left";
      if (!from_offer && std::string(way.name) == "owl_button")
        keep_shot(driver, "sell_offer_left_" + mode());
    }
  }
}

// The pointer's shape shown now, as the system cursor's id and the custom
// cursor's picture both show it.
CursorKind shape_shown(GameDriver& driver) {
  CursorManager& kinds = *driver.app().cursor_manager().kinds();
  const CursorKind kind = kinds.cursor_kind();
  EXPECT_EQ(driver.app().GetCursorId(), cursor_kind_framework_id(kind)) << "the system cursor";
  if (kinds.is_enabled()) {
    EXPECT_EQ(kinds.current(), kinds.find(cursor_kind_name(kind))) << "the custom cursor's picture";
  }
  return kind;
}

// The hand over a shown button of the top screen at the point, else the arrow.
CursorKind button_or_arrow(tandel::Control& screen, math::Point2<int> at) {
  const tandel::Control* button = find_control(screen, [&](tandel::Control& c) {
    return dynamic_cast<tandel::BasicButton*>(&c) != nullptr && shown_in_tree(c) && c.contains(at);
  });
  return button != nullptr ? cursor_select : cursor_normal;
}

// Until the screen has faded in and its controls answer.
void faded_in(ScriptedPlayer& player, const tandel::BasicScreen& screen) {
  for (int i = 0; i < 60 && screen.push_effect() != nullptr; ++i) ASSERT_TRUE(player.wait(1));
  ASSERT_EQ(screen.push_effect(), nullptr);
  ASSERT_TRUE(player.wait(1));
}

bool inside_of(const tandel::Control& control, const tandel::Control& ancestor) {
  for (const tandel::Control* c = &control; c != nullptr; c = c->parent())
    if (c == &ancestor) return true;
  return false;
}

TEST_P(ShopHoverTest, ThePointersShapeIsTheOneOfTheControlUnderItAfterEveryMovePushAndPop) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = nullptr;
  PlantChoice plant;
  ASSERT_NO_FATAL_FAILURE(open_shop_and_plant(driver, player, shop, plant));
  ShopViewControl& view = shop->shop_view();
  ASSERT_TRUE(player.wait(5));
  const math::Point2<int> origin = view.absolute_position();
  const auto on_node = [&](const ShopRidgeNode& node) {
    return math::Point2<int>(origin.x() + node.anchor().x(), origin.y() + node.anchor().y());
  };
  const auto shape_at = [&](math::Point2<int> at) {
    move_to(driver, at);
    return shape_shown(driver);
  };

  // Each bed with the shape a pointer coming from the window's corner finds.
  struct Bed {
    math::Point2<int> at;
    CursorKind kind;
  };
  std::vector<Bed> beds;
  for (const auto& node : plant.ridges->nodes()) {
    move_to(driver, {5, 5});
    beds.push_back({on_node(*node), shape_at(on_node(*node))});
  }
  const math::Point2<int> on_planted = on_node(*plant.bed);
  move_to(driver, {5, 5});
  ASSERT_EQ(shape_at(on_planted), cursor_sell) << "a planted bed sells";

  // Every button of the screen beside the view: Start the Day, To Town, the others.
  std::vector<const tandel::Control*> buttons;
  (void)find_control(shop->control(), [&](tandel::Control& c) {
    if (dynamic_cast<tandel::BasicButton*>(&c) != nullptr && shown_in_tree(c) && !inside_of(c, view))
      buttons.push_back(&c);
    return false;
  });
  const auto has = [&](const tandel::Control& c) {
    return std::find(buttons.begin(), buttons.end(), &c) != buttons.end();
  };
  ASSERT_TRUE(has(shop->start_day_button()) && has(shop->to_town_button()));

  for (const Bed& bed : beds) {
    for (const tandel::Control* button : buttons) {
      SCOPED_TRACE("bed at " + std::to_string(bed.at.x()) + "," + std::to_string(bed.at.y()) +
                   " and " + button->path());
      EXPECT_EQ(shape_at(bed.at), bed.kind);
      EXPECT_EQ(shape_at(middle_of(*button)), cursor_select) << "onto the button";
      EXPECT_EQ(shape_at(bed.at), bed.kind) << "back on the bed";
    }
  }

  // From the planted bed's Sell offer straight onto Start the Day and To Town.
  const ShopPanel& sell = *plant.ridges->sell_panel();
  for (const tandel::Control* target : {static_cast<tandel::Control*>(&shop->start_day_button()),
                                        static_cast<tandel::Control*>(&shop->to_town_button())}) {
    SCOPED_TRACE("from the Sell offer onto " + target->path());
    move_to(driver, {5, 5});
    ASSERT_EQ(shape_at(on_planted), cursor_sell);
    ASSERT_TRUE(player.wait(3));
    ASSERT_TRUE(sell.is_visible());
    const tandel::Control* offer_button = sell_offer_button(view, *plant.ridges, sell);
    ASSERT_NE(offer_button, nullptr);
    const math::Point2<int> on_offer = middle_of(*offer_button);
    ASSERT_NO_FATAL_FAILURE(slide(driver, on_planted, on_offer, moves_down(on_planted, on_offer)));
    EXPECT_EQ(shape_shown(driver), cursor_select) << "on the offer's button";
    EXPECT_EQ(shape_at(middle_of(*target)), cursor_select);
    if (target == &shop->start_day_button()) keep_shot(driver, "pointer_on_start_day_after_sell_" + mode());
  }

  // The buy popup opens under a still pointer that rests with a tooltip
  // shown: the tooltip goes, the shape is the popup's.
  const tandel::StringButton* owl_button = owl_buy_button(view);
  ASSERT_NE(owl_button, nullptr);
  const math::Point2<int> on_owl = middle_of(*owl_button);
  move_to(driver, {5, 5});
  move_to(driver, on_owl);
  ASSERT_FALSE(rest(driver).empty()) << "the owl's button explains itself";
  player.click(*owl_button, 1);
  ASSERT_TRUE(view.is_popup_open());
  EXPECT_TRUE(shown_tooltip_text().empty()) << "the tooltip stays over the popup";
  ASSERT_TRUE(player.wait(20));
  auto* popup = dynamic_cast<BuyShopItemControl*>(view.popup()->content().get());
  ASSERT_NE(popup, nullptr);
  if (view.popup()->contains(on_owl)) {
    EXPECT_EQ(shape_shown(driver), button_or_arrow(*view.popup(), on_owl)) << "as the popup opened";
  } else {
    EXPECT_FALSE(owl_button->is_hovered()) << "the owl's button stays lit as the popup opened";
  }
  // Under the popup the screen's other buttons answer no pointer: unlit,
  // with the arrow and without a tooltip.
  for (const tandel::Control* button : buttons) {
    const math::Point2<int> on_button = middle_of(*button);
    if (view.popup()->contains(on_button)) continue;
    SCOPED_TRACE("under the popup, " + button->path());
    EXPECT_EQ(shape_at(on_button), cursor_normal);
    EXPECT_FALSE(dynamic_cast<const tandel::BasicButton&>(*button).is_hovered()) << "it lights up";
    EXPECT_TRUE(rest(driver).empty()) << "it explains itself";
  }
  const math::Point2<int> frame_corner(view.popup()->absolute_position().x() + 6,
                                       view.popup()->absolute_position().y() + 6);
  EXPECT_EQ(shape_at(frame_corner), cursor_normal) << "on the popup's frame";
  EXPECT_EQ(shape_at(on_planted),
            view.popup()->contains(on_planted) ? button_or_arrow(*view.popup(), on_planted) : cursor_normal)
      << "a bed beside an open popup sells nothing";
  const math::Point2<int> on_cancel = middle_of(popup->cancel_button());
  EXPECT_EQ(shape_at(on_cancel), cursor_select) << "on the popup's cancel button";
  player.click(popup->cancel_button(), 20);
  ASSERT_FALSE(view.is_popup_open());
  // Closed under a still pointer: the shape of what is there now, as a
  // pointer coming to it finds.
  const CursorKind after_close = shape_shown(driver);
  move_to(driver, {5, 5});
  EXPECT_EQ(shape_at(on_cancel), after_close) << "after the popup closed";

  // A notice opens by itself over the pointer on the planted bed, with a
  // tooltip shown; it closes by its button.
  move_to(driver, {5, 5});
  ASSERT_EQ(shape_at(on_planted), cursor_sell);
  GameSession* session = GameSession::instance();
  session->add_notice({"write_settings", "/nowhere/config_user.cfg.xml", "No space left on device"});
  for (int i = 0; i < 10 && player.top_as<MessageScreen>() == nullptr; ++i) ASSERT_TRUE(player.wait(1));
  auto* notice = player.top_as<MessageScreen>();
  ASSERT_NE(notice, nullptr);
  ASSERT_NO_FATAL_FAILURE(faded_in(player, *notice));
  EXPECT_EQ(shape_shown(driver), button_or_arrow(notice->control(), on_planted))
      << "the covered bed's coin stays over the notice";
  const math::Point2<int> on_ok = middle_of(notice->ok());
  EXPECT_EQ(shape_at(on_ok), cursor_select);
  keep_shot(driver, "pointer_on_notice_" + mode());
  player.click(notice->ok(), 10);
  ASSERT_EQ(player.top_as<ShopScreenFarm>(), shop) << player.top_type();
  const CursorKind after_notice = shape_shown(driver);
  move_to(driver, {5, 5});
  EXPECT_EQ(shape_at(on_ok), after_notice) << "after the notice closed";

  // With the system cursor the same: from the Sell offer's bed onto Start the Day.
  driver.app().cursor_manager().set_custom_cursor(false);
  move_to(driver, {5, 5});
  EXPECT_EQ(shape_at(on_planted), cursor_sell);
  EXPECT_EQ(shape_at(middle_of(shop->start_day_button())), cursor_select);
  EXPECT_EQ(shape_at(on_planted), cursor_sell);
  driver.app().cursor_manager().set_custom_cursor(true);

  // The game menu opened by Escape over the owl's button, resting with its
  // tooltip shown: the tooltip goes with the push.
  move_to(driver, {5, 5});
  move_to(driver, on_owl);
  ASSERT_EQ(shape_shown(driver), cursor_select);
  ASSERT_FALSE(rest(driver).empty());
  player.key(platform::vk::Escape, 10);
  tandel::BasicScreen* menu = player.top();
  ASSERT_NE(menu, shop) << "Escape opens the game menu";
  ASSERT_NO_FATAL_FAILURE(faded_in(player, *menu));
  EXPECT_TRUE(shown_tooltip_text().empty()) << "the shop's tooltip stays over the menu";
  EXPECT_EQ(shape_shown(driver), button_or_arrow(menu->control(), on_owl)) << "under the menu";
}

INSTANTIATE_TEST_SUITE_P(Modes, ShopHoverTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });

}  // namespace
}  // namespace orvan::velmora::testing
