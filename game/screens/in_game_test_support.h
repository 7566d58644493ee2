#pragma once
// A running game for the tests of the screens shown during play: the real
// program on the project's data with the main menu first, a session with a
// profile and a new adventure, and a plain screen standing in for the game's
// screens under the one a test opens.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/app/resource_manager.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tandel/controls/screen_control.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/testing/redraw_checked.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace orvan::velmora::testing {

// The screen the tested screens open over, looking like a farm day: the
// first farm's field and the stats panel's strip.
class PlayHostScreen : public tandel::BasicScreen {
 public:
  explicit PlayHostScreen(App& app) : tandel::BasicScreen(app.farm_screen_system(), std::string()) {
    control().set_dimensions({800, 600});
    ResourceManager& images = ResourceManager::instance();
    if (auto* root = dynamic_cast<tandel::ScreenControl*>(&control()))
      root->set_background_image(images.get_image("common", "data/game/farms/location_1"));
    panel_ = images.get_image("common", "data/game/stats/stat_back");
  }
  void draw_overlay(Quib::Graphics& g) override {
    if (panel_ != nullptr) g.DrawImage(panel_, 0, 600 - panel_->GetHeight());
  }
  void update() override {
    tandel::BasicScreen::update();
    if (on_update) on_update(*this);
  }
  std::function<void(PlayHostScreen&)> on_update;

 private:
  Quib::MemoryImage* panel_ = nullptr;
};

class InGameTest : public ::testing::Test {
 protected:
  InGameTest() {
    entry_parts() = EntryParts();
    entry_parts().make_first_screen = make_front_end_screen;
    entry_parts().make_session = [](App& app) -> std::shared_ptr<void> {
      auto session = std::make_shared<GameSession>(&app, profiles_folder());
      SessionScreens screens = session->screens();
      screens.screen_system = [](GameSession& s) -> tandel::ScreenSystem* {
        return &s.app()->farm_screen_system();
      };
      screens.message = [](GameSession& s, const std::string& text_path)
          -> std::shared_ptr<tandel::BasicScreen> {
        return std::make_shared<MessageScreen>(*s.app(), MessageScreen::ok_button, text_path);
      };
      session->set_screens(std::move(screens));
      return session;
    };
    options.data = project_data_menu_first();
    // The profile is there before the main menu, which then asks for none.
    options.after_start_up = [](App&) {
      GameSession::instance()->set_user(std::make_shared<User>("Ann", "ann"));
    };
    // Every frame drawn by areas equals one drawn from scratch.
    options = redraw_checked(options);
  }
  ~InGameTest() override {
    // Screens die before the program they were pushed on.
    opened.reset();
    host.reset();
    game.reset();
    driver_.reset();
    entry_parts() = EntryParts();
  }

  // Boots, makes the profile and its new game, and pushes the host at tick 3.
  GameDriver& start() {
    driver_ = std::make_unique<GameDriver>(options);
    GameDriver& driver = *driver_;
    EXPECT_TRUE(driver.run_to_tick(2));
    session = GameSession::instance();
    session->saved_slots()->new_game("adventure");
    game = session->game();
    driver.at(3, [this] {
      host = std::make_shared<PlayHostScreen>(*session->app());
      session->app()->farm_screen_system().push_screen(*host);
    });
    EXPECT_TRUE(driver.run_to_tick(4));
    return driver;
  }
  // Pushes the screen modally over the host at the next tick and lets its
  // fade finish.
  void open(std::shared_ptr<tandel::BasicScreen> screen, int ticks = 12) {
    opened = std::move(screen);
    const uint64_t at = driver_->tick() + 1;
    driver_->at(at, [this] { session->app()->farm_screen_system().push_modal_screen(*opened); });
    ASSERT_TRUE(driver_->run_to_tick(at + ticks));
  }
  std::string top() const { return driver_->stack().back().type; }
  static math::Point2<int> centre(const tandel::Control& control) {
    const math::Point2<int> at = control.absolute_position();
    const math::Dimensions2<int> size = control.dimensions();
    return {at.x() + size.width() / 2, at.y() + size.height() / 2};
  }
  void click(uint64_t tick, const tandel::Control& control) {
    const math::Point2<int> at = centre(control);
    driver_->click_at(tick, at.x(), at.y());
  }

  DriverOptions options;
  std::unique_ptr<GameDriver> driver_;
  GameSession* session = nullptr;
  std::shared_ptr<Game> game;
  std::shared_ptr<PlayHostScreen> host;
  std::shared_ptr<tandel::BasicScreen> opened;
};

}  // namespace orvan::velmora::testing
