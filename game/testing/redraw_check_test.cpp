// The driver's redraw check on a screen where a control changes what it
// draws without marking it: the difference is told, naming that control.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/graphics.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/redraw_check.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace orvan::velmora::testing {
namespace {

// A layer over the whole window that draws one small spot, as the field's
// texts and bars are drawn: its new colour comes without a mark.
class SpotLayer : public tandel::Control {
 public:
  explicit SpotLayer(tandel::Control& parent) : tandel::Control(parent, "") {
    set_position({0, 0});
    set_dimensions({800, 600});
  }
  void draw(Quib::Graphics& g) override {
    g.SetColor(colour);
    g.FillRect(100, 100, 20, 20);
  }
  Quib::Color colour{0, 0, 255, 255};
};

// A control that draws nothing, over the spot unless placed elsewhere.
class EmptyBox : public tandel::Control {
 public:
  explicit EmptyBox(tandel::Control& parent, math::Point2<int> at = {50, 50}, int side = 200)
      : tandel::Control(parent, "") {
    set_position(at);
    set_dimensions({side, side});
  }
};

// A red screen with the layer, and the empty box over it when asked.
class SpotScreen : public tandel::BasicScreen {
 public:
  SpotScreen(App& app, bool with_box) : tandel::BasicScreen(app.farm_screen_system(), "root/spot") {
    control().set_dimensions({800, 600});
    layer = std::make_unique<SpotLayer>(control());
    if (with_box) box = std::make_unique<EmptyBox>(control());
    far = std::make_unique<EmptyBox>(control(), math::Point2<int>{600, 400}, 20);
  }
  void draw_overlay(Quib::Graphics& g) override {
    g.SetColor(Quib::Color(255, 0, 0, 255));
    g.FillRect(0, 0, 800, 600);
  }
  std::unique_ptr<SpotLayer> layer;
  std::unique_ptr<EmptyBox> box;
  std::unique_ptr<EmptyBox> far;  // away from the spot
};

class RedrawCheckTest : public ::testing::TestWithParam<bool> {
 protected:
  RedrawCheckTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = [this](App& app, bool) {
      auto made = std::make_shared<SpotScreen>(app, GetParam());
      screen = made;
      return made;
    };
  }
  ~RedrawCheckTest() override { entry_parts() = EntryParts(); }

  std::weak_ptr<SpotScreen> screen;
};

TEST_P(RedrawCheckTest, AChangeLeftUnmarkedIsToldWithTheControlThatDrawsIt) {
  std::vector<std::string> told;
  DriverOptions options;
  options.check_redraws_every = 1;
  options.redraw_difference = [&told](const std::string& difference) { told.push_back(difference); };
  GameDriver game(options);
  // The pointer in the window: the cursor's layer over everything is there.
  game.move_at(2, 400, 400);
  game.at(6, [this] { screen.lock()->layer->colour = Quib::Color(0, 255, 0, 255); });
  ASSERT_TRUE(game.run_to_tick(8));
  ASSERT_TRUE(game.app().farm_screen_system().cursor_control_attached());
  ASSERT_EQ(told.size(), 1u) << (told.empty() ? "" : told.back());
  EXPECT_NE(told[0].find("tick 6: 400 pixels drawn by areas differ from a draw from scratch in "
                         "(100, 100)-(119, 119)"),
            std::string::npos)
      << told[0];
  EXPECT_NE(told[0].find("not marked there: orvan::velmora::testing::(anonymous namespace)::SpotLayer at "
                         "(0, 0) 800x600;"),
            std::string::npos)
      << told[0];
}

// Checked every tenth tick, a tick where a control moves far from the spot
// is checked at once; a change of 16 steps in one channel, less than a
// player can miss beside its old colour, is a difference in either mode.
TEST_P(RedrawCheckTest, ATickWhereAControlMovesIsCheckedAndASmallStepIsADifference) {
  for (bool three_d : {true, false}) {
    std::vector<std::string> told;
    DriverOptions options;
    options.user_files = {{"config/config_user.cfg.xml",
                           std::string("<?xml version=\"1.0\"?>\n<root><options acceleration=\"") +
                               (three_d ? "true" : "false") + "\"/></root>\n"}};
    options.check_redraws_every = 10;
    options.redraw_difference = [&told](const std::string& difference) { told.push_back(difference); };
    GameDriver game(options);
    ASSERT_EQ(game.app().Is3DMode(), three_d);
    game.at(13, [this] {
      SpotScreen& spot = *screen.lock();
      spot.layer->colour = Quib::Color(0, 16, 255, 255);
      spot.far->set_position({640, 420});
    });
    ASSERT_TRUE(game.run_to_tick(15));
    ASSERT_EQ(told.size(), 1u) << (three_d ? "3-D" : "2-D") << " checks " << game.redraw_check()->checks();
    EXPECT_NE(told[0].find("tick 13: 400 pixels drawn by areas differ"), std::string::npos) << told[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Over, RedrawCheckTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("AnEmptyBox") : std::string("NothingElse");
                         });

}  // namespace
}  // namespace orvan::velmora::testing
