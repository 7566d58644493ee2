#pragma once
// The fixture of the first days' played roads: the real program's parts on
// the project's data from the main menu, in 3-D (true) or 2-D mode.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/screens/farm_shop_screen.h"
#include "game/screens/front_end_test_support.h"
#include "game/screens/town_screen.h"
#include "game/screens/tutorial_screen.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"
#include "game/testing/scripted_player.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora::testing {

class FirstDaysFixture : public ::testing::TestWithParam<bool> {
 protected:
  FirstDaysFixture() { entry_parts() = program_entry_parts(); }
  ~FirstDaysFixture() override { entry_parts() = EntryParts(); }

  std::string frame_name(const std::string& step) const {
    return std::string("first_days_") + (GetParam() ? "3d_" : "2d_") + step;
  }

  DriverOptions road_options() const {
    DriverOptions options;
    options.data = project_data_menu_first();
    options.user_files = {acceleration_option(GetParam())};
    // The loading screens' work is waited for, so a loaded machine sees the same ticks.
    options.wait_for_loading = true;
    return options;
  }

  // From the shop on top to the town and back, as the player clicks:
  // `in_town` runs at the town's next tick, and the shop's hints are read and
  // closed as a player does until `quiet` updates pass without one (at most
  // `most` updates). `shop` is then the shop on top.
  static void shop_again_through_town(GameDriver& driver, ScriptedPlayer& player,
                                      const std::function<void()>& in_town, int quiet, int most,
                                      ShopScreenFarm*& shop) {
    const auto where = [&] { return player.top_type() + " after " + player.last_action(); };
    shop = player.top_as<ShopScreenFarm>();
    ASSERT_NE(shop, nullptr) << where();
    player.click(shop->to_town_button(), 30);
    auto* town = player.top_as<TownScreen>();
    ASSERT_NE(town, nullptr) << where();
    driver.at(driver.tick() + 1, in_town);
    ASSERT_TRUE(player.wait(2));
    player.click(town->shop_screen_farm(), 30);
    for (int calm = 0, i = 0; i < most && calm < quiet; ++i) {
      if (player.top_as<TutorialScreen>() != nullptr) {
        calm = 0;
        ASSERT_TRUE(player.act()) << where();
      } else {
        ++calm;
        ASSERT_TRUE(player.wait(1));
      }
    }
    shop = player.top_as<ShopScreenFarm>();
    ASSERT_NE(shop, nullptr) << where();
  }
};

}  // namespace orvan::velmora::testing
