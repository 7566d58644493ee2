// The tutorial balloons a new player meets on the road of the first three
// days, played by the scripted player on the game's own data in 3-D and 2-D
// mode, by a player of the whole game and by one who never opens the
// bouquets screen. After every action: no balloon covers an enabled button, a shop
// offer or a flower of the bouquet basket on the screen that takes the
// input, none is drawn above a modal screen (a hint, a dialogue, the game
// menu), and at most one shows outside modal screens. Each new set of
// balloons is kept as a PNG in <build>/game/testing/balloons, to be looked at.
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
#include "game/controls/shop_button_ctrl.h"
#include "game/objects/bouquet_item.h"
#include "game/objects/bouquet_items.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/widgets/basic_button.h"

namespace orvan::velmora::testing {
namespace {

constexpr const char* balloon_frame = "root/tutorial/baloon";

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
// (the bouquets screen on the first day) or only what the first day asks.
struct Road {
  bool three_d;
  bool campaign;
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
      for (const Drawn& other : drawn) {
        if (other.screen != top || inside(other.control, &balloon)) continue;
        std::string what;
        if (auto* button = dynamic_cast<tandel::BasicButton*>(other.control); button != nullptr && button->is_enabled())
          what = "the button " + button->path();
        else if (dynamic_cast<ShopButtonCtrl*>(other.control) != nullptr)
          what = "a shop offer";
        if (!what.empty() && body.overlaps(box_of(*other.control)))
          fault(text + " " + body.str() + " covers " + what + " " + box_of(*other.control).str());
      }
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
                  GetParam().campaign ? "whole" : "plain", shots_++, moment.c_str());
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
  GameDriver driver(options);
  ASSERT_EQ(driver.app().Is3DMode(), GetParam().three_d);
  PlayerGoals goals;
  goals.campaign = GetParam().campaign;
  goals.farm_ticks = 300;
  ScriptedPlayer player(driver, goals);
  const auto done = [&] { return player.deeds().days_ended >= 3 && player.top_type() == "ShopScreenFarm"; };
  for (int i = 0; i < 6000 && !done(); ++i) {
    ASSERT_TRUE(player.act()) << player.last_action();
    std::string moment = player.top_type();
    if (std::shared_ptr<Game> game = GameSession::instance() ? GameSession::instance()->game() : nullptr)
      moment += "_day" + std::to_string(game->day());
    check(driver, moment);
  }
  EXPECT_TRUE(done()) << player.top_type() << " after " << player.last_action();
  EXPECT_GT(moments_with_balloons_, 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, BalloonRulesTest,
                         ::testing::Values(Road{true, true}, Road{true, false}, Road{false, true}, Road{false, false}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           return std::string(info.param.three_d ? "ThreeD" : "TwoD") +
                                  (info.param.campaign ? "WholeGame" : "FirstDayOnly");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
