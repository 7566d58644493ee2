// The tutorial balloons a new player meets on the road of the first three
// days, played by the scripted player on the game's own data in 3-D and 2-D
// mode, by a player of the whole game, by one who never opens the bouquets
// screen and by one who opens it first on the second day; while a balloon shows, the road opens the seed popup and
// the game menu once. After every action, on the screen that takes the
// input: no balloon is drawn over a button, a shop offer, a popup, a sign,
// a sell cell (empty or not), an order's price tag, a heading of the stats
// panel or a flower of the bouquet basket, no offer over another offer or a
// sign; none is drawn above a modal screen (a hint, a dialogue, the game
// menu), and at most one shows outside modal screens. Every fifth update the
// frame drawn by areas matches a draw from scratch.
// Each new set of balloons is kept as a PNG in <build>/game/testing/balloons,
// to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/image.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/widgets/widget_manager.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/controls/sell_products_control.h"
#include "game/controls/shop_button_ctrl.h"
#include "game/controls/stats_panel.h"
#include "game/controls/storage_full_sign_control.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/bouquet_items.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/game_menu_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/screens/front_end_test_support.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/redraw_checked.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "platform/virtual_keys.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/spots/string_spot.h"
#include "tandel/widgets/basic_button.h"

namespace orvan::velmora::testing {
namespace {

constexpr const char* balloon_frame = "root/tutorial/baloon";
constexpr const char* popup_frame = "root/buy_shop_item_screen/rubber_back";

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool overlaps(const Box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  std::string str() const {
    std::ostringstream out;
    out << "(" << x << "," << y << " " << w << "x" << h << ")";
    return out.str();
  }
};

Box box_of(const tandel::Control& control) {
  const math::Point2<int> at = control.absolute_position();
  return {at.x(), at.y(), control.dimensions().width(), control.dimensions().height()};
}

// The balloon's body: the frame less the padding on the side its tail
// points out of, so a tail that ends on a control's edge is no cover.
Box body_of(const tandel::Tooltip& balloon) {
  Box box = box_of(balloon);
  const int top = balloon.padding_top() - balloon.border_top();
  const int bottom = balloon.padding_bottom() - balloon.border_bottom();
  if (top > bottom) {
    box.y += top - bottom;
    box.h -= top - bottom;
  } else {
    box.h -= bottom - top;
  }
  return box;
}

std::string text_of(const tandel::Tooltip& balloon) {
  const std::shared_ptr<tandel::Control> content = balloon.content();
  auto* text = dynamic_cast<tandel::StaticText*>(content.get());
  if (text == nullptr) return "?";
  const std::wstring& wide = text->text();
  return std::string(wide.begin(), wide.end()).substr(0, 48);
}

// A thing the player needs, where it is and its place in the drawing order.
struct Needed {
  std::string what;
  Box box;
  std::size_t order = 0;
  const tandel::Control* control = nullptr;
};

// A shown control in drawing order, with the screen it belongs to.
struct Drawn {
  tandel::Control* control = nullptr;
  const tandel::BasicScreen* screen = nullptr;
};

void collect(Quib::WidgetContainer& widget, const std::vector<tandel::BasicScreen*>& screens,
             const tandel::BasicScreen* owner, std::vector<Drawn>& out) {
  tandel::Control* control = tandel::control_of(&widget);
  if (control != nullptr) {
    if (!control->is_visible()) return;
    for (tandel::BasicScreen* screen : screens)
      if (&screen->control() == control) owner = screen;
    out.push_back({control, owner});
  }
  for (Quib::Widget* child : widget.widgets)
    if (child != nullptr) collect(*child, screens, owner, out);
}

// A road: the drawing mode and the player, who either plays the whole game
// (the bouquets screen on the first day) or only what the first day asks,
// then maybe opens the bouquets on the second, the box full of the first
// day's flowers.
struct Road {
  bool three_d;
  bool campaign;
  bool late_bouquets = false;
};

class BalloonRulesTest : public ::testing::TestWithParam<Road> {
 protected:
  BalloonRulesTest() { entry_parts() = program_entry_parts(); }
  ~BalloonRulesTest() override { entry_parts() = EntryParts(); }

  static std::filesystem::path shot_folder() {
    const std::filesystem::path folder(VELMORA_SHOT_DIR);
    std::filesystem::create_directories(folder);
    return folder;
  }

  // Checks the rules on the stack as it is now; each fault once.
  void check(GameDriver& driver, const std::string& moment) {
    GameSession* session = GameSession::instance();
    if (session == nullptr || session->app() == nullptr) return;
    FarmScreenSystem& system = session->app()->farm_screen_system();
    std::vector<tandel::BasicScreen*> screens;
    for (screens::Screen* screen : system.stack())
      if (auto* basic = dynamic_cast<tandel::BasicScreen*>(screen)) screens.push_back(basic);
    if (screens.empty() || system.widget_manager() == nullptr) return;
    std::vector<Drawn> drawn;
    collect(*system.widget_manager(), screens, nullptr, drawn);
    const tandel::BasicScreen* top = screens.back();

    // The screens drawn: from the topmost that is not modal (it covers the
    // window) up.
    std::size_t first_drawn = screens.size() - 1;
    while (first_drawn > 0 && screens[first_drawn]->is_modal()) --first_drawn;
    const auto stack_index = [&](const tandel::BasicScreen* screen) {
      return static_cast<std::size_t>(std::find(screens.begin(), screens.end(), screen) - screens.begin());
    };

    std::vector<std::size_t> balloons;
    for (std::size_t i = 0; i < drawn.size(); ++i)
      if (auto* tip = dynamic_cast<tandel::Tooltip*>(drawn[i].control);
          tip != nullptr && tip->frame_path() == balloon_frame && stack_index(drawn[i].screen) < screens.size() &&
          stack_index(drawn[i].screen) >= first_drawn)
        balloons.push_back(i);
    const auto fault = [&](const std::string& what) {
      if (faults_.insert(what).second) ADD_FAILURE() << what << " at " << moment;
    };
    const auto inside = [](const tandel::Control* control, const tandel::Control* ancestor) {
      for (; control != nullptr; control = control->parent())
        if (control == ancestor) return true;
      return false;
    };

    // What the player needs on the screen that takes the input, with its
    // place in the drawing order: a balloon drawn later is drawn over it.
    std::vector<Needed> needed;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const Drawn& other = drawn[i];
      if (other.screen != top) continue;
      std::string what;
      if (auto* button = dynamic_cast<tandel::BasicButton*>(other.control)) {
        // A button that takes no press (a place not open yet) needs no view.
        if (button->is_enabled()) what = "the button " + button->path();
      }
      else if (dynamic_cast<ShopButtonCtrl*>(other.control) != nullptr)
        what = "a shop offer";
      else if (dynamic_cast<StorageFullSignControl*>(other.control) != nullptr)
        what = "a sign";
      else if (dynamic_cast<SellProductsControl::Slot*>(other.control) != nullptr)
        what = "a sell cell";
      else if (auto* tip = dynamic_cast<tandel::Tooltip*>(other.control); tip != nullptr && tip->frame_path() == popup_frame)
        what = "a popup";
      else if (other.control == system.shown_popup())
        what = "a popup";
      if (!what.empty()) needed.push_back({what, box_of(*other.control), i, other.control});
      // The headings that say what the panel's counts are.
      if (auto* panel = dynamic_cast<ItemStatControl*>(other.control))
        for (const math::Rect2& title : panel->title_rects())
          needed.push_back({"a heading of the panel",
                            {title.first().x(), title.first().y(), title.second().x() - title.first().x(),
                             title.second().y() - title.first().y()},
                            i, nullptr});
    }
    if (auto* bouquets = dynamic_cast<const BouquetsScreen*>(top)) {
      // The tags are drawn with the screen's own picture, under its controls.
      std::size_t root = 0;
      while (root < drawn.size() && drawn[root].control != &top->control()) ++root;
      const math::Point2<int> origin = top->control().absolute_position();
      for (const auto& tag : bouquets->price_labels())
        if (tag)
          needed.push_back({"a price tag",
                            {origin.x() + tag->position().x(), origin.y() + tag->position().y(),
                             tag->dimensions().width(), tag->dimensions().height()},
                            root, nullptr});
    }
    // No offer is drawn over another offer or a sign.
    for (const Needed& offer : needed) {
      if (offer.what != "a shop offer") continue;
      for (const Needed& other : needed)
        if (other.order < offer.order && (other.what == "a shop offer" || other.what == "a sign") &&
            !inside(other.control, offer.control) && offer.box.overlaps(other.box))
          fault("a shop offer " + offer.box.str() + " covers " + other.what + " " + other.box.str());
    }

    std::string seen;
    int outside_modals = 0;
    for (std::size_t b : balloons) {
      const auto& balloon = static_cast<const tandel::Tooltip&>(*drawn[b].control);
      const std::string text = "\"" + text_of(balloon) + "\"";
      seen += text;
      if (!drawn[b].screen->is_modal()) ++outside_modals;
      // Drawn after the root of a modal screen that stands above its own.
      for (std::size_t i = 0; i < b; ++i) {
        const tandel::BasicScreen* modal = drawn[i].screen;
        if (modal == nullptr || &modal->control() != drawn[i].control || !modal->is_modal()) continue;
        if (stack_index(drawn[b].screen) < stack_index(modal))
          fault(text + " is drawn above the modal " + modal->control().path());
      }
      if (drawn[b].screen != top) continue;
      const Box body = body_of(balloon);
      for (const Needed& other : needed)
        if (other.order < b && !inside(other.control, &balloon) && body.overlaps(other.box))
          fault(text + " " + body.str() + " covers " + other.what + " " + other.box.str());
      if (auto* bouquets = dynamic_cast<const BouquetsScreen*>(top)) {
        const math::Point2<int> origin = bouquets->input_handler().absolute_position();
        for (const BouquetItemPtr& item : bouquets->basket().loose_items()) {
          Quib::Image* picture = item->image();
          if (picture == nullptr) continue;
          const Box flower{origin.x() + item->position().x() - picture->GetWidth() / 2,
                           origin.y() + item->position().y() - picture->GetHeight() / 2, picture->GetWidth(),
                           picture->GetHeight()};
          if (body.overlaps(flower)) fault(text + " " + body.str() + " covers a flower of the basket " + flower.str());
        }
      }
    }
    if (outside_modals > 1) fault(std::to_string(outside_modals) + " balloons at once: " + seen);
    if (!seen.empty()) ++moments_with_balloons_;
    if (!seen.empty() && shot_.insert(moment + seen).second) keep(driver, moment);
  }

  void keep(const GameDriver& driver, const std::string& moment) {
    std::vector<uint32_t> pixels = driver.frame();
    if (pixels.empty()) return;
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    char name[160];
    std::snprintf(name, sizeof name, "%s_%s_%02d_%s.png", GetParam().three_d ? "3d" : "2d",
                  GetParam().campaign ? "whole" : GetParam().late_bouquets ? "late" : "plain", shots_++,
                  moment.c_str());
    std::string file(name);
    std::replace(file.begin(), file.end(), ' ', '_');
    (void)Quib::WritePngFile((shot_folder() / file).string(), pixels.data(), driver.frame_width(),
                             driver.frame_height());
  }

  std::set<std::string> faults_;
  std::set<std::string> shot_;
  int shots_ = 0;
  int moments_with_balloons_ = 0;
};

TEST_P(BalloonRulesTest, NoBalloonCoversWhatThePlayerNeedsOnTheFirstThreeDays) {
  DriverOptions options;
  options.data = project_data_menu_first();
  options.user_files = {acceleration_option(GetParam().three_d)};
  GameDriver driver(redraw_checked(options, 5));
  ASSERT_EQ(driver.app().Is3DMode(), GetParam().three_d);
  PlayerGoals goals;
  goals.campaign = GetParam().campaign;
  goals.farm_ticks = 300;
  ScriptedPlayer player(driver, goals);
  const auto done = [&] { return player.deeds().days_ended >= 3 && player.top_type() == "ShopScreenFarm"; };
  const auto moment_now = [&] {
    std::string moment = player.top_type();
    if (std::shared_ptr<Game> game = GameSession::instance() ? GameSession::instance()->game() : nullptr)
      moment += "_day" + std::to_string(game->day());
    return moment;
  };
  bool opened_seeds = false;
  bool opened_menu = false;
  bool opened_bouquets = false;
  for (int i = 0; i < 6000 && !done(); ++i) {
    ASSERT_TRUE(player.act()) << player.last_action();
    const int before = moments_with_balloons_;
    check(driver, moment_now());
    // A balloon shows: the seed popup of a bed and the game menu come over
    // it. On the farm shop, the one that asks to start the day, let come.
    if (auto* shop = player.top_as<ShopScreenFarm>();
        shop != nullptr && !opened_seeds && shop->shop_view().first_vegetation_done()) {
      for (int t = 0; t < 400 && shop->start_day_balloon() == nullptr; ++t) ASSERT_TRUE(player.wait(1));
      check(driver, moment_now() + "_start_day");
      ShopViewControl& view = shop->shop_view();
      RidgesShopItem* ridges = view.ridges_item();
      std::shared_ptr<ShopRidgeNode> bed;
      if (ridges != nullptr)
        for (const auto& node : ridges->nodes())
          if (node->installed() && node->ridge() != nullptr && (!bed || node->ridge()->vegetation() == nullptr))
            bed = node;
      if (bed && view.vegetation_balloon() == nullptr) ridges->on_vegetation_button(bed);
      ASSERT_TRUE(player.wait(10));
      if (view.vegetation_balloon() != nullptr) {
        opened_seeds = true;
        check(driver, moment_now() + "_seed_popup");
        view.close_vegetation_balloon();
        ASSERT_TRUE(player.wait(10));
      }
    }
    if (GetParam().late_bouquets && !opened_bouquets && player.deeds().days_ended >= 1) {
      if (auto* shop = player.top_as<ShopScreenFarm>()) {
        opened_bouquets = true;
        shop->shop_view().show_bouquets_screen();
        ASSERT_TRUE(player.wait(10));
        check(driver, moment_now() + "_late");
      }
    }
    if (!opened_menu && moments_with_balloons_ != before && player.open_game_menu()) {
      opened_menu = true;
      check(driver, moment_now() + "_menu");
      player.key(platform::vk::Escape, 20);
    }
  }
  EXPECT_TRUE(done()) << player.top_type() << " after " << player.last_action();
  EXPECT_GT(moments_with_balloons_, 0);
  EXPECT_TRUE(opened_seeds) << "no balloon showed on the farm shop";
  EXPECT_TRUE(opened_menu) << "no balloon showed where the game menu opens";
  EXPECT_EQ(opened_bouquets, GetParam().late_bouquets);
}

INSTANTIATE_TEST_SUITE_P(Roads, BalloonRulesTest,
                         ::testing::Values(Road{true, true}, Road{true, false}, Road{true, false, true},
                                           Road{false, true}, Road{false, false}, Road{false, false, true}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           return std::string(info.param.three_d ? "ThreeD" : "TwoD") +
                                  (info.param.campaign        ? "WholeGame"
                                   : info.param.late_bouquets ? "FirstDayThenBouquets"
                                                              : "FirstDayOnly");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
