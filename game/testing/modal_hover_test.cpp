// What answers the pointer, in 3-D and in 2-D mode, played through the
// driver on the game's own data. In Glimmerdale's farm shop (the power-up
// offers on their panels and their faded previews on the fence) a tooltip
// names the control under the pointer, whichever neighbour the pointer slid
// from; a planted bed's Sell offer goes wherever the pointer leaves the bed
// for, however fast; the pointer's shape is the one of the control under it
// after every move and every screen or popup that opens or closes. And over
// every modal popup and dialog a player opens over the farm shop, the town,
// the bouquets and the map (one table): the control the pointer rested on
// is unlit, without its tooltip and with the dialog's shape in the frame it
// opens in; no control under it lights up, takes the hand or explains itself;
// its own buttons do; once it closes, the button under the still pointer
// lights again. Frames land in <build>/game/testing/power_ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <cstdint>
#include <vector>

#include "game/economy/power_up_shop_item.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/economy/shop_view.h"
#include "game/controls/stats_panel.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/water.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/medal_gained_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/sell_shop_vegetation.h"
#include "game/screens/town_screen.h"
#include "game/app/config_values.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "game/economy/medal.h"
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
#include "platform/headless/headless_window_backend.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/screen_system.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/widgets/basic_button.h"
#include "tandel/widgets/image_push_button.h"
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

// One move at the next tick, then that tick: a hand on its way.
void move_to(GameDriver& driver, const math::Point2<int>& at) {
  driver.move_at(driver.tick() + 1, at.x(), at.y());
  ASSERT_TRUE(driver.run_ticks(1));
}
// The pointer slides from `from` to `to` in that many moves, a tick each;
// `after_move` looks after each (its number from 1), and a fatal failure
// ends the slide.
void slide(GameDriver& driver, const math::Point2<int>& from, const math::Point2<int>& to, int moves,
           const std::function<void(int)>& after_move = {}) {
  for (int i = 1; i <= moves; ++i) {
    move_to(driver, {from.x() + (to.x() - from.x()) * i / moves, from.y() + (to.y() - from.y()) * i / moves});
    if (after_move) after_move(i);
    if (::testing::Test::HasFatalFailure()) return;
  }
}
// The last town's shop with a plant bought onto an empty bed, as the
// player does.
void open_shop_and_plant(GameDriver& driver, ScriptedPlayer& player, ShopScreenFarm*& shop,
                         PlantChoice& plant) {
  shop = open_last_town_shop(driver, player, 1);
  ASSERT_NE(shop, nullptr);
  ASSERT_NO_FATAL_FAILURE(open_plant_choice(shop->shop_view(), player, plant));
  ASSERT_NO_FATAL_FAILURE(buy_first_plant(player, plant));
}
// The pointer rests until a tooltip shows (at most twice the hover time).
std::wstring rest(GameDriver& driver) {
  for (int i = 0; i < 30 && shown_tooltip_text().empty(); ++i) EXPECT_TRUE(driver.run_ticks(1));
  return shown_tooltip_text();
}

class ShopHoverTest : public ShopModeTest {};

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

// The shape the layer's own controls ask for at the point: the deepest
// that asks for one, the arrow where none does.
CursorKind layer_shape(tandel::Control& layer, math::Point2<int> at) {
  CursorKind shape = cursor_normal;
  (void)find_control(layer, [&](tandel::Control& c) {
    if (shown_in_tree(c) && c.contains(at) && c.pointer_shape(at) != tandel::pointer_shape_none)
      shape = c.pointer_shape(at);
    return false;
  });
  return shape;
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

  // Escape leaves the shop for its town over the owl's button, resting with
  // its tooltip shown: the tooltip goes with the push.
  move_to(driver, {5, 5});
  move_to(driver, on_owl);
  ASSERT_EQ(shape_shown(driver), cursor_select);
  ASSERT_FALSE(rest(driver).empty());
  player.key(platform::vk::Escape, 10);
  tandel::BasicScreen* town = player.top();
  ASSERT_NE(dynamic_cast<TownScreen*>(town), nullptr) << "Escape leads to the town: " << player.top_type();
  ASSERT_NO_FATAL_FAILURE(faded_in(player, *town));
  EXPECT_TRUE(shown_tooltip_text().empty()) << "the shop's tooltip stays over the town";
  EXPECT_EQ(shape_shown(driver), layer_shape(town->control(), on_owl)) << "over the town";
}

INSTANTIATE_TEST_SUITE_P(Modes, ShopHoverTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ThreeD" : "TwoD";
                         });


// --- every modal popup and dialog over the farm shop, the town, the bouquets and the map ---

enum class Host { shop, town, bouquets, map };

// The screen a dialog opens over, as the player reached it, and in the
// shop the bed a plant was bought onto.
struct Stage {
  GameDriver& driver;
  ScriptedPlayer& player;
  tandel::BasicScreen* host = nullptr;
  ShopScreenFarm* shop = nullptr;
  PlantChoice plant;
  // The host and mode, for the frames kept.
  std::string shot;
};

// What takes the pointer while a dialog is open: the top screen's modal
// popup, else a screen over the host; null while none is open.
tandel::Control* open_layer(const Stage& stage) {
  tandel::BasicScreen* top = stage.player.top();
  if (top == nullptr) return nullptr;
  if (tandel::Control* popup = top->modal_popup()) return popup;
  return top == stage.host ? nullptr : &top->control();
}

bool layer_explains(tandel::Control& layer, const tandel::Tooltip* shown) {
  return find_control(layer, [&](tandel::Control& c) {
           return shown_in_tree(c) && c.tandel::Control::tooltip().get() == shown;
         }) != nullptr;
}

math::Point2<int> pointer(GameDriver& driver) {
  return driver.app().farm_screen_system().input().position();
}

// A control of the host that answers the pointer: a button, one that asks
// for a shape, one that explains itself; or a point of the shop's field.
struct Probe {
  std::string name;
  const tandel::Control* control;
  math::Point2<int> at;
  VitalityToken alive = {};
};

std::vector<Probe> probes_of(const Stage& stage, const tandel::Control& layer) {
  std::vector<Probe> found;
  (void)find_control(stage.host->control(), [&](tandel::Control& c) {
    if (&c == &stage.host->control() || !shown_in_tree(c) || inside_of(c, layer)) return false;
    const math::Point2<int> at = middle_of(c);
    if (dynamic_cast<tandel::BasicButton*>(&c) != nullptr || c.pointer_shape(at) != tandel::pointer_shape_none ||
        c.tandel::Control::tooltip() != nullptr)
      found.push_back({c.path() + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()), &c, at,
                       c.vitality()});
    return false;
  });
  // The shop's offers are built again after a screen over it: the beds as they stand now.
  if (stage.shop != nullptr && stage.shop->shop_view().ridges_item() != nullptr) {
    const math::Point2<int> origin = stage.shop->shop_view().absolute_position();
    for (const auto& node : stage.shop->shop_view().ridges_item()->nodes())
      found.push_back({"bed at " + std::to_string(node->anchor().x()), nullptr,
                       {origin.x() + node->anchor().x(), origin.y() + node->anchor().y()}});
  }
  return found;
}

// The pointer comes from the window's corner onto the control and rests.
const tandel::Control* rest_on(const Stage& stage, const tandel::Control* control) {
  if (control == nullptr) return nullptr;
  move_to(stage.driver, {5, 5});
  move_to(stage.driver, middle_of(*control));
  (void)rest(stage.driver);
  return control;
}

ItemStatControl* panel_of(const Stage& stage) { return find_control<ItemStatControl>(stage.host->control()); }

// A control of the host that takes the hand and explains itself where the
// pointer rests on it (a button where it holds one, as an offer's panel),
// else its first button.
const tandel::Control* explained(const Stage& stage) {
  tandel::Control& root = stage.host->control();
  const auto button_in = [](tandel::Control& c) -> tandel::Control* {
    return find_control(c, [](tandel::Control& b) {
      return shown_in_tree(b) && dynamic_cast<tandel::BasicButton*>(&b) != nullptr;
    });
  };
  const tandel::Control* found = nullptr;
  (void)find_control(root, [&](tandel::Control& c) {
    if (!shown_in_tree(c) || c.tandel::Control::tooltip() == nullptr) return false;
    tandel::Control* target = button_in(c) != nullptr ? button_in(c) : &c;
    if (layer_shape(root, middle_of(*target)) != cursor_select) return false;
    found = target;
    return true;
  });
  return found != nullptr ? found : button_in(root);
}

// A press where the pointer rests, on the control it rests on.
void press_here(Stage& stage, const tandel::Control&) {
  const math::Point2<int> at = pointer(stage.driver);
  stage.driver.click_at(stage.driver.tick() + 1, at.x(), at.y());
  ASSERT_TRUE(stage.driver.run_ticks(1));
}

struct Dialog {
  std::string name;
  std::vector<Host> hosts;
  // Brings the pointer onto a control of the host that the dialog covers
  // and gives it; the dialog then opens under it.
  std::function<const tandel::Control*(Stage&)> rest;
  std::function<void(Stage&, const tandel::Control&)> open;
  // Closes it under a still pointer by this key, else by a click on the control.
  int close_key = 0;
  std::function<const tandel::Control*(Stage&, tandel::Control& layer)> close_button = {};
  // Until the dialog's own controls are all shown.
  std::function<bool(Stage&, tandel::Control& layer)> ready = {};
};

const tandel::Control* popup_cancel(Stage& stage, tandel::Control&) {
  tandel::Tooltip* popup = stage.shop->shop_view().popup();
  if (popup == nullptr) return nullptr;
  if (auto* buy = dynamic_cast<BuyShopItemControl*>(popup->content().get())) return &buy->cancel_button();
  if (auto* sell = dynamic_cast<SellShopVegetation*>(popup->content().get())) return &sell->cancel_button();
  return nullptr;
}

const std::vector<Dialog>& dialogs() {
  using H = Host;
  static const std::vector<Dialog> table = {
      {"buy popup", {H::shop},
       [](Stage& s) { return rest_on(s, owl_buy_button(s.shop->shop_view())); },
       press_here, 0, popup_cancel},
      {"sell popup", {H::shop},
       [](Stage& s) -> const tandel::Control* {
         ShopViewControl& view = s.shop->shop_view();
         RidgesShopItem* ridges = view.ridges_item();
         std::shared_ptr<ShopRidgeNode> bed;
         for (const auto& node : ridges->nodes())
           if (node->ridge() != nullptr && node->ridge()->vegetation() != nullptr) bed = node;
         if (bed == nullptr) return nullptr;
         const math::Point2<int> origin = view.absolute_position();
         const math::Point2<int> on_bed(origin.x() + bed->anchor().x(), origin.y() + bed->anchor().y());
         move_to(s.driver, {5, 5});
         move_to(s.driver, on_bed);
         EXPECT_TRUE(s.player.wait(3));
         const tandel::Control* button = sell_offer_button(view, *ridges, *ridges->sell_panel());
         if (button == nullptr) return nullptr;
         slide(s.driver, on_bed, middle_of(*button), moves_down(on_bed, middle_of(*button)));
         return button;
       },
       press_here, 0, popup_cancel},
      {"game menu by its button", {H::shop, H::town, H::bouquets},
       [](Stage& s) { return rest_on(s, &panel_of(s)->menu_button()); },
       press_here, platform::vk::Escape},
      {"game menu by Escape", {H::town, H::map},
       [](Stage& s) { return rest_on(s, explained(s)); },
       [](Stage& s, const tandel::Control&) { s.player.key(platform::vk::Escape, 0); }, platform::vk::Escape},
      {"quest log", {H::shop, H::town, H::bouquets},
       [](Stage& s) { return rest_on(s, &panel_of(s)->quest_button()); },
       press_here, platform::vk::Escape},
      {"skills", {H::shop, H::town, H::bouquets},
       [](Stage& s) { return rest_on(s, &panel_of(s)->view_button()); },
       press_here, platform::vk::Escape},
      {"notice", {H::shop, H::town, H::bouquets, H::map},
       [](Stage& s) { return rest_on(s, explained(s)); },
       [](Stage&, const tandel::Control&) {
         GameSession::instance()->add_notice(
             {"write_settings", "/nowhere/config_user.cfg.xml", "No space left on device"});
       },
       platform::vk::Escape},
      {"medal", {H::shop, H::town, H::bouquets, H::map},
       [](Stage& s) { return rest_on(s, explained(s)); },
       [](Stage&, const tandel::Control&) {
         const std::shared_ptr<User>& user = GameSession::instance()->user();
         ASSERT_TRUE(user && !user->medals().empty());
         running_game()->queue_medal(user->medals().front()->name());
       },
       0,
       [](Stage& s, tandel::Control&) -> const tandel::Control* {
         auto* medal = s.player.top_as<GainMedalScreen>();
         return medal != nullptr ? &medal->back() : nullptr;
       },
       [](Stage& s, tandel::Control&) {
         auto* medal = s.player.top_as<GainMedalScreen>();
         return medal != nullptr && medal->back().is_visible();
       }},
      {"bouquets", {H::shop},
       [](Stage& s) { return rest_on(s, explained(s)); },
       [](Stage& s, const tandel::Control&) { s.shop->shop_view().show_bouquets_screen(); },
       platform::vk::Escape},
      {"quest dialog", {H::town},
       [](Stage& s) -> const tandel::Control* {
         auto& town = static_cast<TownScreen&>(*s.host);
         const tandel::Control* giver = town.talker();
         if (giver == nullptr || !shown_in_tree(*giver))
           for (const auto& holder : town.holders())
             if (shown_in_tree(*holder)) giver = holder.get();
         return rest_on(s, giver);
       },
       press_here, 0,
       [](Stage& s, tandel::Control&) -> const tandel::Control* {
         // Its pages in turn, then its last answer.
         auto* dialog = s.player.top_as<QuestDialogScreen>();
         if (dialog == nullptr) return nullptr;
         QuestDialogScreen::DialogPage* page = &dialog->page();
         while (page->child() != nullptr) page = page->child();
         if (shown_in_tree(page->next_button())) return &page->next_button();
         const tandel::Control* answer = nullptr;
         for (const auto& button : page->buttons())
           if (shown_in_tree(*button)) answer = button.get();
         return answer;
       }},
      {"start warning", {H::shop},
       [](Stage& s) {
         set_option_game_warnings(true);
         const Water water(running_game()->current_location());
         InventoryManager& held = running_game()->inventory_for(water);
         held.take(water, held.count_of(water));
         return rest_on(s, &s.shop->start_day_button());
       },
       press_here, platform::vk::Escape},
  };
  return table;
}

// The screen under the dialogs, reached as a player reaches it.
void reach(Stage& stage, Host host) {
  GameDriver& driver = stage.driver;
  ScriptedPlayer& player = stage.player;
  std::string failure;
  switch (host) {
    case Host::shop:
      ASSERT_NO_FATAL_FAILURE(open_shop_and_plant(driver, player, stage.shop, stage.plant));
      stage.host = stage.shop;
      break;
    case Host::town:
    case Host::map: {
      TownScreen* town = enter_town(driver, player, 1, {}, failure);
      ASSERT_NE(town, nullptr) << failure;
      stage.host = town;
      if (host == Host::town) break;
      player.click(town->to_global_map(), 30);
      for (int i = 0; i < 200 && player.top_as<GlobalMapScreen>() == nullptr; ++i) ASSERT_TRUE(player.wait(1));
      stage.host = player.top_as<GlobalMapScreen>();
      ASSERT_NE(stage.host, nullptr) << player.top_type();
      break;
    }
    case Host::bouquets: {
      ShopScreenFarm* shop = open_test_shop(driver, player, 1, power_up_marks(0));
      ASSERT_NE(shop, nullptr);
      running_game()->current_farm()->ensure_bouquet_orders();
      shop->shop_view().show_bouquets_screen();
      for (int i = 0; i < 60 && player.top_as<BouquetsScreen>() == nullptr; ++i) ASSERT_TRUE(player.wait(1));
      stage.host = player.top_as<BouquetsScreen>();
      ASSERT_NE(stage.host, nullptr) << player.top_type();
      break;
    }
  }
  ASSERT_NO_FATAL_FAILURE(faded_in(player, *stage.host));
  ASSERT_TRUE(player.wait(5));
}

// (a) it opens over a control the pointer rests on: in the frame it first
// shows, that control is unlit, its tooltip gone and the shape the
// dialog's; (b) every control of the host answers no pointer while it is
// open; (c) its own buttons light up with the hand; (d) it closes under a
// still pointer and the control there lights again without a move.
void check_dialog(Stage& stage, const Dialog& dialog) {
  GameDriver& driver = stage.driver;
  ScriptedPlayer& player = stage.player;
  tandel::BasicScreen& host = *stage.host;
  ASSERT_EQ(player.top(), &host) << player.top_type();
  const tandel::Control* rested = dialog.rest(stage);
  ASSERT_NE(rested, nullptr) << "nothing to rest on";
  const auto* rested_button = dynamic_cast<const tandel::BasicButton*>(rested);
  if (rested_button != nullptr) {
    ASSERT_TRUE(rested_button->is_hovered()) << rested->path();
  }
  ASSERT_NE(shape_shown(driver), cursor_normal) << rested->path();
  if (rested->tandel::Control::tooltip() != nullptr) {
    ASSERT_FALSE(shown_tooltip_text().empty()) << rested->path();
  }

  const std::string rested_path = rested->path();
  const VitalityToken rested_alive = rested->vitality();
  dialog.open(stage, *rested);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  tandel::Control* layer = open_layer(stage);
  for (int i = 0; i < 200 && layer == nullptr; ++i) {
    ASSERT_TRUE(driver.run_ticks(1));
    layer = open_layer(stage);
  }
  ASSERT_NE(layer, nullptr) << "it opened";
  {
    SCOPED_TRACE("(a) the frame it opened in, over " + rested_path);
    // One that went with the opening (offers built again) is lit no more.
    if (rested_button != nullptr && rested_alive.alive()) {
      EXPECT_FALSE(rested_button->is_hovered()) << "still lit";
    }
    EXPECT_EQ(plain(shown_tooltip_text()), "") << "a tooltip stays";
    EXPECT_EQ(shape_shown(driver), layer_shape(*layer, pointer(driver)));
  }
  if (tandel::BasicScreen* top = player.top(); top != &host) {
    ASSERT_NO_FATAL_FAILURE(faded_in(player, *top));
  }
  ASSERT_TRUE(player.wait(20));
  for (int i = 0; i < 300 && dialog.ready && !dialog.ready(stage, *layer); ++i) ASSERT_TRUE(player.wait(1));
  layer = open_layer(stage);
  ASSERT_NE(layer, nullptr) << "it stays open";

  const std::vector<Probe> probes = probes_of(stage, *layer);
  const Probe* under = nullptr;
  for (const Probe& probe : probes) {
    SCOPED_TRACE("(b) under it, " + probe.name);
    move_to(driver, probe.at);
    EXPECT_EQ(shape_shown(driver), layer_shape(*layer, probe.at));
    if (probe.control != nullptr && !probe.alive.alive()) continue;
    const auto* button = dynamic_cast<const tandel::BasicButton*>(probe.control);
    if (button != nullptr) {
      EXPECT_FALSE(button->is_hovered()) << "it lights up";
    }
    if (probe.control != nullptr && probe.control->tandel::Control::tooltip() != nullptr) {
      (void)rest(driver);
      const tandel::Tooltip* shown = GameSession::instance()->app()->farm_screen_system().shown_tooltip().get();
      EXPECT_TRUE(shown == nullptr || layer_explains(*layer, shown)) << "it explains itself";
    }
    if (under == nullptr && button != nullptr && layer_shape(*layer, probe.at) == cursor_normal) under = &probe;
  }
  std::vector<const tandel::BasicButton*> own;
  (void)find_control(*layer, [&](tandel::Control& c) {
    if (auto* b = dynamic_cast<tandel::BasicButton*>(&c); b != nullptr && shown_in_tree(c)) own.push_back(b);
    return false;
  });
  EXPECT_FALSE(own.empty()) << "the dialog's own buttons";
  for (const tandel::BasicButton* button : own) {
    SCOPED_TRACE("(c) its own " + button->path());
    move_to(driver, middle_of(*button));
    EXPECT_TRUE(button->is_hovered()) << "unlit";
    EXPECT_EQ(shape_shown(driver), cursor_select);
  }

  // The frame kept shows the pointer on a covered button, where one is.
  if (under != nullptr) {
    move_to(driver, {5, 5});
    move_to(driver, under->at);
    ASSERT_TRUE(driver.run_ticks(1));
  }
  std::string shot = "modal_" + stage.shot + "_" + dialog.name;
  std::replace(shot.begin(), shot.end(), ' ', '_');
  keep_shot(driver, shot);
  if (dialog.close_key != 0) {
    ASSERT_NE(under, nullptr) << "a covered button to close the dialog over";
    player.key(dialog.close_key, 0);
  } else {
    // A dialog of pages closes on its last.
    for (int i = 0; i < 10 && open_layer(stage) != nullptr; ++i) {
      const tandel::Control* close = dialog.close_button(stage, *layer);
      ASSERT_NE(close, nullptr);
      player.click(*close, tandel::ScreenSystem::double_press_steps() + 2);
    }
  }
  for (int i = 0; i < 200 && (player.top() != &host || host.modal_popup() != nullptr); ++i)
    ASSERT_TRUE(player.wait(1));
  ASSERT_EQ(player.top(), &host) << "it closed: " << player.top_type();
  ASSERT_EQ(host.modal_popup(), nullptr) << "it closed";
  ASSERT_TRUE(player.wait(2));
  SCOPED_TRACE("(d) after it closed");
  const math::Point2<int> at = pointer(driver);
  EXPECT_EQ(shape_shown(driver), layer_shape(host.control(), at));
  // The button there now (offers built again after a screen over them are new ones).
  const auto* lit = dynamic_cast<const tandel::BasicButton*>(find_control(host.control(), [&](tandel::Control& c) {
    return dynamic_cast<tandel::BasicButton*>(&c) != nullptr && shown_in_tree(c) && c.contains(at);
  }));
  if (dialog.close_key != 0) {
    ASSERT_NE(lit, nullptr) << "no button under " << under->name;
    EXPECT_EQ(shape_shown(driver), cursor_select) << under->name;
  }
  if (lit != nullptr) {
    EXPECT_TRUE(lit->is_hovered()) << lit->path() << " stays unlit under the pointer";
  }
  move_to(driver, {5, 5});
  // A person looks at the screen again before the next press: not a double press.
  ASSERT_TRUE(player.wait(tandel::ScreenSystem::double_press_steps() + 2));
}

using ModeAndHost = std::tuple<bool, Host>;
class CoveredControlsTest : public ShopFixture<ModeAndHost> {};

std::string mode_and_host_name(const ::testing::TestParamInfo<ModeAndHost>& info) {
  static const char* const names[] = {"Shop", "Town", "Bouquets", "Map"};
  return std::string(names[static_cast<int>(std::get<1>(info.param))]) +
         (std::get<0>(info.param) ? "ThreeD" : "TwoD");
}


TEST_P(CoveredControlsTest, NothingUnderAModalPopupOrDialogAnswersThePointer) {
  const auto [three_d, host] = GetParam();
  GameDriver driver(shop_options(three_d));
  ScriptedPlayer player(driver);
  Stage stage{driver, player, nullptr, nullptr, {},
              mode_and_host_name(::testing::TestParamInfo<ModeAndHost>(GetParam(), 0))};
  ASSERT_NO_FATAL_FAILURE(reach(stage, host));
  int rows = 0;
  for (const Dialog& dialog : dialogs()) {
    if (std::find(dialog.hosts.begin(), dialog.hosts.end(), host) == dialog.hosts.end()) continue;
    SCOPED_TRACE(dialog.name);
    ++rows;
    ASSERT_NO_FATAL_FAILURE(check_dialog(stage, dialog));
  }
  EXPECT_GE(rows, 3);
}


// Escape pressed twice over the shop's buy or sell popup: the first closes
// it, which changes what is on top as its opening did, so a second within
// the double-press time is one with the first and does not leave the shop;
// one past that time does.
class PopupEscapeTest : public ShopFixture<bool> {};

TEST_P(PopupEscapeTest, EscapeTwiceOnAPopupClosesItAndActsOnce) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  Stage stage{driver, player, nullptr, nullptr, {}, GetParam() ? "ShopThreeD" : "ShopTwoD"};
  ASSERT_NO_FATAL_FAILURE(reach(stage, Host::shop));
  const uint64_t step = driver.app().update_step_ms();
  const uint64_t double_press = tandel::ScreenSystem::double_press_steps();
  struct Taps {
    const char* popup;
    uint64_t apart_ms;
    bool shop_left;
  };
  // The last row leaves the shop.
  const Taps rows[] = {{"buy popup", 80, false},  {"buy popup", 300, false},  {"buy popup", 450, false},
                       {"sell popup", 80, false}, {"sell popup", 300, false}, {"sell popup", 450, false},
                       {"buy popup", 650, true}};
  for (const Taps& taps : rows) {
    const Dialog* dialog = nullptr;
    for (const Dialog& each : dialogs())
      if (each.name == taps.popup) dialog = &each;
    ASSERT_NE(dialog, nullptr);
    SCOPED_TRACE(dialog->name + ", " + std::to_string(taps.apart_ms) + " ms apart");
    ASSERT_EQ(player.top(), stage.shop) << player.top_type();
    const tandel::Control* rested = dialog->rest(stage);
    ASSERT_NE(rested, nullptr);
    dialog->open(stage, *rested);
    for (int i = 0; i < 100 && stage.shop->modal_popup() == nullptr; ++i) ASSERT_TRUE(driver.run_ticks(1));
    ASSERT_NE(stage.shop->modal_popup(), nullptr) << "it opened";
    // A person looks at the popup before pressing.
    ASSERT_TRUE(player.wait(double_press + 2));
    const uint64_t apart = (taps.apart_ms + step / 2) / step;
    const uint64_t first = driver.tick() + 1;
    for (const uint64_t at : {first, first + apart}) {
      driver.at(at, [&driver] { driver.windows().InjectKey(platform::vk::Escape, true); });
      driver.at(at + 2, [&driver] { driver.windows().InjectKey(platform::vk::Escape, false); });
    }
    ASSERT_TRUE(driver.run_to_tick(first + apart + 40));
    // A shop left is gone: only its address is compared.
    const bool left = player.top() != stage.shop;
    EXPECT_EQ(left, taps.shop_left) << player.top_type();
    if (left) break;
    EXPECT_EQ(stage.shop->modal_popup(), nullptr) << "the first closed it";
    ASSERT_TRUE(player.wait(double_press + 2));
  }
}

// A press beside the open plant choice, on nothing else that takes it, buys
// nothing and closes nothing: a word where it fell says what the choice
// waits for, and goes once the pointer leaves it. A press on a plant of the
// choice still buys it.
TEST_P(PopupEscapeTest, APressBesideThePlantChoiceSaysWhatItWaitsFor) {
  GameDriver driver(shop_options(GetParam()));
  ScriptedPlayer player(driver);
  ShopScreenFarm* shop = open_last_town_shop(driver, player, 1);
  ASSERT_NE(shop, nullptr);
  PlantChoice plant;
  ASSERT_NO_FATAL_FAILURE(open_plant_choice(shop->shop_view(), player, plant));
  ASSERT_TRUE(player.wait(tandel::ScreenSystem::double_press_steps() + 2));
  // A point of the shop's view with no control of its own: only the view's
  // picture (its sky, its ground) lies there.
  const tandel::Control& frame = *shop->shop_view().vegetation_balloon();
  math::Point2<int> beside(-1, -1);
  for (int y = 20; y < 560 && beside.x() < 0; y += 20)
    for (int x = 20; x < 780 && beside.x() < 0; x += 20) {
      const math::Point2<int> at(x, y);
      if (frame.contains(at)) continue;
      const tandel::Control* over = find_control(shop->control(), [&](tandel::Control& c) {
        return &c != &shop->shop_view() && c.parent() != nullptr && c.is_visible() && c.contains(at);
      });
      if (over == nullptr) beside = at;
    }
  ASSERT_GE(beside.x(), 0) << "no bare point beside the choice";
  player.click_point(beside.x(), beside.y(), 5);
  EXPECT_EQ(plain(shown_tooltip_text()), "Choose a plant for the bed, or press Escape.");
  EXPECT_NE(shop->shop_view().vegetation_balloon(), nullptr) << "the choice closed";
  EXPECT_EQ(plant.bed->ridge()->vegetation(), nullptr) << "a plant bought";
  move_to(driver, {frame.absolute_position().x() + 4, frame.absolute_position().y() + 4});
  EXPECT_EQ(plain(shown_tooltip_text()), "") << "the word stays after the pointer left it";
  ASSERT_TRUE(player.wait(tandel::ScreenSystem::double_press_steps() + 2));
  ASSERT_NO_FATAL_FAILURE(buy_first_plant(player, plant));
}

INSTANTIATE_TEST_SUITE_P(Modes, PopupEscapeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThreeD" : "TwoD");
                         });

INSTANTIATE_TEST_SUITE_P(Modes, CoveredControlsTest,
                         ::testing::Combine(::testing::Values(true, false),
                                            ::testing::Values(Host::shop, Host::town, Host::bouquets,
                                                              Host::map)),
                         mode_and_host_name);
}  // namespace
}  // namespace orvan::velmora::testing
